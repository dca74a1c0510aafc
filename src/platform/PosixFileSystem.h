// The file system of this machine: every question asked through the system calls of a
// SystemCalls, relative to an open folder wherever a folder is at hand.
#pragma once

#include "platform/FileSystem.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tally {

/// The shares a file system has seen answer, each with the folder that witnesses it: so
/// that a "no" from a share that has since gone away is never taken for "does not exist".
/// Shared by the file systems of one run (PosixFileSystem::shareWitnessesWith), so that a
/// share the walk saw is known to the check that follows it.
class ShareWitnesses {
public:
    struct Share {
        /// The topmost folder on the way to the witness that is on a share too, by the
        /// text asked: its mount point, or as near to it as the text goes. Every path
        /// below it, by text, is taken to lie on the share.
        std::string root;
        /// A folder seen answering on the share, and what it was.
        std::string witness;
        unsigned long long device = 0, inode = 0;
    };
    bool any() const { return any_.load(std::memory_order_acquire); }
    /// Which share `path` lies below by its text: 1-based, 0 none.
    std::size_t find(std::string_view path) const;
    void add(Share share);
    Share get(std::size_t share) const;
    void reseat(std::size_t share, Share now);

private:
    mutable std::mutex mutex_;
    std::vector<Share> shares_;
    std::atomic<bool> any_{false};
};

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
    /// A share is seen where answersOverTheWire() finds one: the folder found on it is its
    /// witness, and the folders above it that are on a share too are its extent.
    std::size_t shareOf(const std::string& path) override;
    /// Asks the witness again by its path (stat()), and compares device and inode. Only
    /// when that fails is the share's topmost folder asked whether it is a share still:
    /// the witness alone went (the share answers), or the share was mounted again (the
    /// "no"s of the gap do not stand; the witness is taken anew).
    int confirmShare(std::size_t share) override;
    /// Whether `path` (followed as the presence question follows it) lies on the share's
    /// device: one stat(), asked only where a folder of the share did not answer.
    bool answersFromShare(const std::string& path, std::size_t share);
    bool knowsShares() const override { return shares_->any(); }
    void shareWitnessesWith(FileSystem& other) override {
        if (const auto* posix = dynamic_cast<const PosixFileSystem*>(&other)) shares_ = posix->shares_;
    }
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
    /// statfs() of `where`, relative to the base folder.
    int typeOf(const std::string& where, unsigned long& type);
    /// Takes note of the share that `where`, a path on it that answers, lies on.
    void noteShare(const std::string& where);

    SystemCalls& calls_;
    std::shared_ptr<ShareWitnesses> shares_ = std::make_shared<ShareWitnesses>();
    int base_ = AT_FDCWD;
    Links links_ = Links::Follow;
};

}  // namespace tally
