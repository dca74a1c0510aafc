// The file system as the program asks it: existence, attributes, listings, list files
// and results files; the one way every command reaches it. Paths are byte strings used as they are; a path holding a NUL byte
// names nothing.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <condition_variable>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tally {

class FolderHandle;

/// Attribute bits in the values the program compares.
namespace attr {
inline constexpr int ReadOnly = 1;     ///< no owner write bit
inline constexpr int Hidden = 2;       ///< the name begins with "." (not "." or "..")
inline constexpr int System = 4;       ///< never set on this platform
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;     ///< every entry that is not a directory
inline constexpr int ReparsePoint = 1024;  ///< the path itself is a symbolic link
}  // namespace attr

/// What a file system said about one path: it is there, it is not, or it could not tell.
/// Only the kernel's word about the name is a "no" (no such entry, not a folder on the way,
/// too long, too many links, access refused); a file system that did not answer (EIO,
/// ENOTCONN, ESTALE, ...) leaves the question open, with the error number that says why.
/// A refused lookup (EACCES, EPERM) is a "no" that remembers the refusal: the kernel would
/// not say what lies there, which one caller lists as missing and another cannot call "no"
/// (asUnknownIfRefused).
class Presence {
public:
    constexpr Presence() = default;
    static constexpr Presence present() { return Presence(kPresent); }
    static constexpr Presence absent() { return Presence(kAbsent); }
    static constexpr Presence of(bool there) { return there ? present() : absent(); }
    /// The answer of a lookup that failed with `error`: a "no", or a "could not tell".
    static Presence failed(int error) {
        if (IsRefusal(error)) return Presence(kAbsent, error);
        return IsAnswerAboutName(error) ? absent() : Presence(error);
    }

    bool isPresent() const { return value_ == kPresent; }
    /// False when the file system could not tell; error() then says why.
    bool isKnown() const { return value_ <= kAbsent; }
    int error() const { return isKnown() ? 0 : value_; }
    /// The error number of a "no" that was a refused lookup (EACCES, EPERM); else 0.
    int refusal() const { return refused_; }
    /// This answer, with a refused lookup taken as "could not tell" instead of "no".
    Presence asUnknownIfRefused() const { return refused_ ? Presence(refused_) : *this; }
    bool operator==(const Presence&) const = default;

    /// The error numbers of a lookup the kernel refused to make for this process.
    static bool IsRefusal(int error);

    /// The error numbers that answer "no" about a name, as opposed to a file system that
    /// failed to answer.
    static bool IsAnswerAboutName(int error);

private:
    static constexpr int kPresent = -1;
    static constexpr int kAbsent = 0;
    constexpr explicit Presence(int value, int refused = 0) : value_(value), refused_(refused) {}
    int value_ = kAbsent;  // or the error number of an open question
    int refused_ = 0;      // with kAbsent: the refusal's error number
};

/// One entry of a folder listing. `isDirectory` follows a symbolic link; `isLink` says the
/// entry itself is one, so a walk can list it without entering it. An entry whose type, or
/// whose link's target, the file system could not tell carries the error number that says
/// why: the caller reports it by its own path and takes the rest of the folder.
struct FolderEntry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
    int error = 0;
};

/// A name of a listing that a question about it left open, with the error number.
struct UnansweredName {
    std::string name;
    int error = 0;
};

/// Folders that one batch of tests has opened, or found are not there, by their text, so
/// that the batch's paths in the same folders, or below them, are looked up from there.
/// Any other failure to open a folder is not kept: the paths in it are asked by path.
/// Shared by the batch's threads and dropped with it: no later question is answered from
/// what was found before.
class OpenFolders {
public:
    struct Entry {
        std::shared_ptr<FolderHandle> open;  ///< null when it is not there
        int failure = 0;                     ///< why not: ENOENT or ENOTDIR
    };
    bool find(std::string_view folder, Entry& entry) const {
        const std::lock_guard lock(mutex_);
        const auto it = folders_.find(folder);
        if (it == folders_.end()) return false;
        entry = it->second;
        return true;
    }
    /// find(), or else the right to open `folder`: false and `entry` filled when it is
    /// known; true when the caller is to open it and then keep() or pass() it. Threads
    /// that want a folder another is opening wait for that answer, so that many at once
    /// open it once.
    bool claim(std::string_view folder, Entry& entry);
    /// Keeps what was found; an open folder only when it holds a slot of the descriptor
    /// budget (FolderHandle::budgeted), else the claim is passed.
    void keep(std::string_view folder, Entry entry);
    /// Gives up a claim without keeping anything: the next to want the folder opens it.
    void pass(std::string_view folder);
    /// Lets go of the folders kept open (those found not there stay known): the process
    /// ran out of descriptors, and each one closes as soon as no question uses it. The
    /// paths in them are then asked otherwise, with the same answers.
    void letGoOfOpen();
    /// Lets go of every folder, and of the descriptors they held in the budget.
    void clear();
    ~OpenFolders() { clear(); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> folders_;
    std::unordered_set<std::string, TextHash, std::equal_to<>> opening_;
};

/// What FileSystem::listFolder is asked.
struct ListingRequest {
    /// The folder's path; names in the answer are relative to it.
    std::string path;
    /// When not null, the folder is the entry `name` of this folder held open, and is
    /// opened relative to it: one lookup instead of one per component of its path.
    const FolderHandle* parent = nullptr;
    std::string name;
    /// The folder was found by a listing (a walk's descent): it is opened without following
    /// a symbolic link, so that a folder swapped for a link since is never entered.
    bool descent = false;
    /// Also the files a file intake takes: entries that pass the open probe (they can be
    /// opened, and are no folder), less those whose attribute value is exactly
    /// `skipAttributes` (-1 skips none). Without it only folder entries are answered.
    bool withFiles = false;
    int skipAttributes = -1;
    /// Hand the folder back open (FolderListing::open) while the budget has room for it.
    bool keepOpen = false;
};

/// A folder's listing, in the system's order, without "." and "..".
struct FolderListing {
    std::vector<FolderEntry> entries;
    /// With ListingRequest::withFiles: the names that passed the probe.
    std::vector<std::string> files;
    /// With ListingRequest::withFiles: names the probe could not tell about.
    std::vector<UnansweredName> unansweredFiles;
    /// With ListingRequest::withFiles: the files left out for their attribute value, and
    /// those whose path would be too long for the system, so that a caller can tell them.
    std::vector<std::string> skippedFiles;
    std::vector<std::string> tooLongFiles;
    /// With ListingRequest::withFiles: names the listing gave that the probe then found
    /// gone. A share that went away in between answers so for all of them; the caller
    /// confirms the "no" (FileSystem::confirmNo) before it lets them go in silence.
    std::vector<std::string> goneFiles;
    /// The folder, still open, when asked to keep it.
    std::shared_ptr<FolderHandle> open;
    /// A descent found a symbolic link to a folder where the folder was: nothing listed.
    bool isLink = false;
};

/// A file open for reading. read() returns 0 at the end and raises RuntimeError on failure.
class InputFile {
public:
    virtual ~InputFile() = default;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

/// A file being written in place of another: nothing is visible at the path until
/// commit() succeeds, so a failed write leaves any earlier file exactly as it was.
/// Destroying it uncommitted discards what was written.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void write(const char* data, std::size_t size) = 0;
    virtual void commit() = 0;
    /// What the save found and set right, for the user, one line each: after commit(),
    /// what an earlier save of the file that was stopped half-way had left.
    virtual std::vector<std::string> notices() const { return {}; }
};

/// The questions the commands ask of a file system, and a few traits of it. Every question
/// may be asked from several threads at once where allowsConcurrentTests() says so.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The path names something (stat() would succeed), or with `folder` a directory,
    /// links followed unless the file system is set to take them as themselves (see
    /// PosixFileSystem::setLinks); "could not tell" where the file system did not answer.
    /// Never raises for a path.
    virtual Presence presence(const std::string& path, bool folder) = 0;
    /// The attribute value (attr:: bits); raises RuntimeError when it cannot be read.
    virtual int attributes(const std::string& path) = 0;
    /// The folder's entries, and what else the request asks. Raises RuntimeError when the
    /// folder cannot be opened or read; an entry the file system could not tell about is
    /// answered with its error, never fails the rest.
    virtual FolderListing listFolder(const ListingRequest& request) = 0;
    /// presence(paths[k], folders) for paths[0..count), which all lie in `folder`: each
    /// path is `folder`, "/" and a name (which may end in "/"). Nothing is raised for a
    /// path. The folder may be opened once, from a folder above it in `kept` where there is
    /// one, and each name looked up in it, with the answers the whole paths would give.
    virtual void testInFolder(bool folders, const std::string& folder, const std::string* paths,
                              std::size_t count, Presence* answers, OpenFolders& kept) = 0;
    /// A share that goes away takes its mount with it: from then on the kernel truly
    /// answers "no" for every path below its mount point, a folder that answered a moment
    /// before included. So a "no" about a path on a share this file system has seen answer
    /// counts only once the share is found still answering. shareOf() says which share a
    /// path lies on, by its text alone (0: none, so a local path costs nothing);
    /// confirmShare() asks that share's witness (a folder seen answering on it) once more:
    /// 0 when it still answers as the same folder, else the error number that says why the
    /// "no"s from the share since its last good confirmation do not stand (ENOTCONN where
    /// the witness is gone or another folder now shows through). One question each.
    virtual std::size_t shareOf(const std::string& /*path*/) { return 0; }
    virtual int confirmShare(std::size_t /*share*/) { return 0; }
    /// No share seen yet: no "no" needs confirming.
    virtual bool knowsShares() const { return false; }
    /// From now on knows the shares `other` has seen, and tells it of those seen here: the
    /// file systems of one run, so that a share a walk saw is known to the check after it.
    virtual void shareWitnessesWith(FileSystem& /*other*/) {}
    /// 0 when a "no" about `path` stands; else why it is "could not tell".
    int confirmNo(const std::string& path) {
        const std::size_t share = knowsShares() ? shareOf(path) : 0;
        return share ? confirmShare(share) : 0;
    }

    /// False when nothing here can carry the system attribute (4), so that a test for a
    /// value that includes it is known to fail without reading any attributes.
    virtual bool maySetSystemAttribute() const = 0;
    /// The questions above may be asked from several threads at once.
    virtual bool allowsConcurrentTests() const = 0;
    /// How many questions to keep in flight at once about paths on the file system that
    /// holds `path`; 1 asks them one after another on the caller's thread.
    virtual unsigned questionsInFlight(const std::string& path) = 0;
    /// The file system that holds `path` answers over a network or through a user-space
    /// daemon, where every lookup is a round trip: there the questions about a batch's
    /// paths are asked folder by folder (testInFolder), however many are in flight.
    virtual bool answersOverTheWire(const std::string& path) = 0;

    /// Raises RuntimeError when the file cannot be opened.
    virtual std::unique_ptr<InputFile> openForReading(const std::string& path) = 0;
    /// Writes the file wherever the shell's ">" could, links followed by the kernel, and
    /// keeps what the file is to its users (its other names, owner, group and mode).
    /// Raises RuntimeError when the file cannot be written so, or not without putting its
    /// old content at risk (a file to be rewritten in place that cannot be read).
    virtual std::unique_ptr<OutputFile> replaceFile(const std::string& path) = 0;
};

/// The path names the root folder ("/", however many separators).
bool IsRootPath(const std::string& path);

}  // namespace tally
