// The file system of this machine: every question asked through the system calls of a
// SystemCalls, relative to an open folder wherever a folder is at hand.
#pragma once

#include "platform/FileSystem.h"
#include "platform/SystemCalls.h"

namespace tally {

class PosixFileSystem : public FileSystem {
public:
    /// Asks `calls`: the kernel's, or a test's that answers some of them with errors.
    explicit PosixFileSystem(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}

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
};

}  // namespace tally
