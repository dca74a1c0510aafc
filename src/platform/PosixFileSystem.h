// The file system of this machine: every question asked through the system calls of a
// SystemCalls, relative to an open folder wherever a folder is at hand.
#pragma once

#include "platform/FileSystem.h"
#include "platform/SystemCalls.h"

#include <fcntl.h>

namespace tally {

class PosixFileSystem : public FileSystem {
public:
    /// Asks `calls`: the kernel's, or a test's that answers some of them with errors.
    explicit PosixFileSystem(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}

    /// How the last name of a path is taken where it is a symbolic link.
    enum class Links {
        Follow,    ///< as stat() and test -e see it: the link's target answers
        AsItself,  ///< as lstat(), find -P and test -L see it: the link itself is there, and
                   ///< is no folder (a trailing "/" still has the kernel follow it)
    };
    /// The presence questions (presence(), testInFolder()) take a final link as `links` says.
    void setLinks(Links links) { links_ = links; }
    /// Relative paths of every question but openForReading() and replaceFile() are asked
    /// relative to the folder open as `folder` (which stays the caller's, open while this
    /// is used) instead of the current folder; AT_FDCWD restores that.
    void setBase(int folder) { base_ = folder; }
    int base() const { return base_; }
    Links links() const { return links_; }

    Presence presence(const std::string& path, bool folder) override;
    int attributes(const std::string& path) override;
    /// Reads the folder with getdents64(); asks fstatat() only of the entries whose type
    /// the listing leaves open and of links, and, for files, probes each entry relative to
    /// the folder.
    FolderListing listFolder(const ListingRequest& request) override;
    /// Opens the folder once, following no symbolic link on the way (openat2 with
    /// RESOLVE_NO_SYMLINKS), and asks faccessat()/fstatat() of each name in it; by the
    /// paths when the folder cannot be opened so, or when a path is too long to be asked
    /// whole.
    void testInFolder(bool folders, const std::string& folder, const std::string* paths,
                      std::size_t count, Presence* answers, OpenFolders& kept) override;
    /// Asks the witness again by its path (stat()), and compares device and inode.
    int confirmAnswers(OpenFolders& kept) override;
    bool maySetSystemAttribute() const override { return false; }
    bool allowsConcurrentTests() const override { return true; }
    /// The count set by setQuestionsInFlight(), or else the automatic choice: one per core
    /// on a local file system, where questions cost processor time; kRemoteQuestionsInFlight
    /// on a network or FUSE file system, where each one waits for a round trip.
    unsigned questionsInFlight(const std::string& path) override;
    bool answersOverTheWire(const std::string& path) override;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override;

    /// n questions in flight on every file system; 0 restores the automatic choice.
    static void setQuestionsInFlight(int n);
    static constexpr unsigned kRemoteQuestionsInFlight = 64;

protected:
    SystemCalls& systemCalls() const { return calls_; }

private:
    SystemCalls& calls_;
    int base_ = AT_FDCWD;
    Links links_ = Links::Follow;
};

}  // namespace tally
