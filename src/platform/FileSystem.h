// The file system as the program asks it: existence, attributes, listings, list files
// and results files. Paths are byte strings used as they are; a path holding a NUL byte
// names nothing.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tally {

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
class Presence {
public:
    constexpr Presence() = default;
    static constexpr Presence present() { return Presence(kPresent); }
    static constexpr Presence absent() { return Presence(kAbsent); }
    static constexpr Presence of(bool there) { return there ? present() : absent(); }
    /// The answer of a lookup that failed with `error`: a "no", or a "could not tell".
    static Presence failed(int error) { return IsAnswerAboutName(error) ? absent() : Presence(error); }

    bool isPresent() const { return value_ == kPresent; }
    /// False when the file system could not tell; error() then says why.
    bool isKnown() const { return value_ <= kAbsent; }
    int error() const { return isKnown() ? 0 : value_; }
    bool operator==(const Presence&) const = default;

    /// The error numbers that answer "no" about a name, as opposed to a file system that
    /// failed to answer.
    static bool IsAnswerAboutName(int error);

private:
    static constexpr int kPresent = -1;
    static constexpr int kAbsent = 0;
    constexpr explicit Presence(int value) : value_(value) {}
    int value_ = kAbsent;  // or the error number of an open question
};

/// One entry of a folder listing. `isDirectory` follows a symbolic link; `isLink` says the
/// entry itself is one, so a walk can list it without entering it.
struct FolderEntry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
};

/// A folder a file system keeps open for a caller, so that the folders in it can be
/// opened relative to it (FileSystem::listSubfolder). Closed when the last owner lets go.
class OpenFolder {
public:
    virtual ~OpenFolder() = default;
};

/// Folders that one batch of tests has opened, or found are not there, by their text, so
/// that the batch's paths in the same folders, or below them, are looked up from there.
/// Any other failure to open a folder is not kept: the paths in it are asked by path.
/// Shared by the batch's threads and dropped with it: no later question is answered from
/// what was found before.
class OpenFolders {
public:
    struct Entry {
        std::shared_ptr<OpenFolder> open;  ///< null when it is not there
        int failure = 0;                   ///< why not: ENOENT or ENOTDIR
    };
    bool find(std::string_view folder, Entry& entry) const {
        const std::lock_guard lock(mutex_);
        const auto it = folders_.find(folder);
        if (it == folders_.end()) return false;
        entry = it->second;
        return true;
    }
    /// An open folder is kept while fewer than kMost are: each holds a descriptor.
    void keep(std::string_view folder, Entry entry) {
        const std::lock_guard lock(mutex_);
        if (entry.open && opened_ >= kMost) return;
        const bool open = entry.open != nullptr;
        if (folders_.emplace(std::string(folder), std::move(entry)).second && open) ++opened_;
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        folders_.clear();
        opened_ = 0;
    }
    static constexpr std::size_t kMost = 256;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> folders_;
    std::size_t opened_ = 0;
};

/// One folder's listing with the files a file intake takes from it (see
/// FileSystem::listFolderWithFiles).
struct FolderContents {
    std::vector<FolderEntry> entries;
    std::vector<std::string> files;
    /// Set when finding the files failed: what openableFiles() would have raised.
    std::exception_ptr filesFailure;
    /// The folder still open, when listSubfolder() was asked to keep it.
    std::shared_ptr<OpenFolder> open;
};

/// Asks listSubfolder() for the entries only, no files.
inline constexpr int kNoFiles = -2;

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
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The path names something (stat() would succeed): a file, a folder or anything else,
    /// links followed.
    virtual bool exists(const std::string& path) = 0;
    /// stat() succeeds and names a directory, links followed.
    virtual bool isDirectory(const std::string& path) = 0;
    /// exists(), or isDirectory() with `folder`, in three kinds of answer: "could not
    /// tell" where the file system did not answer. Never raises. This default knows only
    /// yes and no, and any failure is a no.
    virtual Presence presence(const std::string& path, bool folder);
    /// The attribute value (attr:: bits); raises RuntimeError when it cannot be read.
    virtual int attributes(const std::string& path) = 0;
    /// The path names the root folder ("/", however many separators).
    virtual bool isRoot(const std::string& path) = 0;
    /// The entries of a folder in the system's order, without "." and "..";
    /// raises RuntimeError (70 refused, 76 not found) when it cannot be listed.
    virtual std::vector<FolderEntry> listFolder(const std::string& folder) = 0;
    /// The path names something that can be opened and is not a directory. Never blocks,
    /// also on a FIFO or a device.
    virtual bool isOpenableFile(const std::string& path) = 0;

    /// The names of the entries of `listing`, what listFolder(folder) found, that
    /// isOpenableFile() accepts, in their order, less those whose attributes() value is
    /// exactly `skipAttributes` (-1 skips none). This default asks both of every entry;
    /// raises RuntimeError as attributes() does.
    virtual std::vector<std::string> openableFiles(const std::string& folder,
                                                   const std::vector<FolderEntry>& listing,
                                                   int skipAttributes);
    /// listFolder(folder) and openableFiles(folder, entries, skipAttributes) in one, so that
    /// a file system can ask every question about an entry relative to the folder it has
    /// open. Raises RuntimeError as listFolder() does; a failure in finding the files is
    /// kept in `filesFailure` instead, with the files found before it.
    virtual FolderContents listFolderWithFiles(const std::string& folder, int skipAttributes);
    /// For a walk: listFolderWithFiles(folder, skipAttributes), or with kNoFiles
    /// listFolder(folder) alone, where `folder` is the entry `name` of `parent` (when not
    /// null) as a listSubfolder() call with `keepOpen` handed it back: the folder is then
    /// opened relative to its parent, one lookup instead of one per component of its path.
    /// With `keepOpen` the folder may come back open in FolderContents::open. This default
    /// keeps nothing and asks by the path.
    virtual FolderContents listSubfolder(const std::string& folder, const OpenFolder* parent,
                                         const std::string& name, int skipAttributes, bool keepOpen);
    /// presence(paths[k], folders) for paths[0..count), which all lie in `folder`: each
    /// path is `folder`, "/" and a name (which may end in "/"). Nothing is raised. A file
    /// system may open the folder once, from a folder above it in `kept` where there is
    /// one, and look up each name in it: one lookup instead of one per component of each
    /// path, with the answers the whole paths would give. This default asks by the paths.
    virtual void testInFolder(bool folders, const std::string& folder, const std::string* paths,
                              std::size_t count, Presence* answers, OpenFolders& kept);
    /// False when nothing here can carry the system attribute (4), so that a test for a
    /// value that includes it is known to fail without reading any attributes.
    virtual bool maySetSystemAttribute() const { return true; }

    /// Raises RuntimeError when the file cannot be opened.
    virtual std::unique_ptr<InputFile> openForReading(const std::string& path) = 0;
    /// Writes the file wherever the shell's ">" could, links followed by the kernel, and
    /// keeps what the file is to its users (its other names, owner, group and mode).
    /// Raises RuntimeError when the file cannot be written so, or not without putting its
    /// old content at risk (a file to be rewritten in place that cannot be read).
    virtual std::unique_ptr<OutputFile> replaceFile(const std::string& path) = 0;

    /// Every question above (exists, isDirectory, attributes, isRoot, listFolder,
    /// isOpenableFile, openableFiles, listFolderWithFiles, listSubfolder) may be asked from several
    /// threads at once, so that a check run or a walk keeps many in flight. A file system
    /// that overrides any of them answers for itself here.
    virtual bool allowsConcurrentTests() const { return false; }
    /// How many questions to keep in flight at once about paths on the file system that
    /// holds `path`; 1 asks them one after another on the caller's thread. This default:
    /// one per core when concurrent questions are allowed.
    virtual unsigned questionsInFlight(const std::string& path);
    /// The file system that holds `path` answers over a network or through a user-space
    /// daemon, where every lookup is a round trip: there the questions about a batch's
    /// paths are asked folder by folder (testInFolder), however many are in flight.
    virtual bool answersOverTheWire(const std::string&) { return false; }
};

/// The real file system through POSIX calls.
class PosixFileSystem : public FileSystem {
public:
    bool exists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    Presence presence(const std::string& path, bool folder) override;
    int attributes(const std::string& path) override;
    bool isRoot(const std::string& path) override;
    std::vector<FolderEntry> listFolder(const std::string& folder) override;
    bool isOpenableFile(const std::string& path) override;
    /// From the listing's types, with a stat only for links, for entries whose name and
    /// type cannot rule out `skipAttributes`, and once per folder to learn whether its
    /// entries can be reached at all.
    std::vector<std::string> openableFiles(const std::string& folder,
                                           const std::vector<FolderEntry>& listing,
                                           int skipAttributes) override;
    /// Opens the folder once, without following a link anywhere on its path, and asks
    /// faccessat()/fstatat() of each name in it; by the paths when the folder cannot be
    /// opened so, or when a path is too long to be asked whole.
    void testInFolder(bool folders, const std::string& folder, const std::string* paths,
                      std::size_t count, Presence* answers, OpenFolders& kept) override;
    bool maySetSystemAttribute() const override { return false; }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override;
    bool allowsConcurrentTests() const override { return true; }
    FolderContents listFolderWithFiles(const std::string& folder, int skipAttributes) override;
    FolderContents listSubfolder(const std::string& folder, const OpenFolder* parent,
                                 const std::string& name, int skipAttributes, bool keepOpen) override;
    /// The count set by setQuestionsInFlight(), or else the automatic choice: one per core
    /// on a local file system, where questions cost processor time; kRemoteQuestionsInFlight
    /// on a network or FUSE file system, where each one waits for a round trip.
    unsigned questionsInFlight(const std::string& path) override;
    bool answersOverTheWire(const std::string& path) override;

    /// Opens `name` (one name or a path) in the open folder `at`, or in the current folder
    /// with AT_FDCWD, O_PATH and as a folder, following no symbolic link on the way:
    /// openat2() with RESOLVE_NO_SYMLINKS. -1 with errno on failure, ENOSYS where the
    /// kernel cannot open so. The folders that testInFolder() keeps are opened here.
    virtual int openFolderFollowingNoLinks(int at, const char* name);

    /// n questions in flight on every file system; 0 restores the automatic choice.
    static void setQuestionsInFlight(int n);
    static constexpr unsigned kRemoteQuestionsInFlight = 64;
};

/// Removes the temporary files of replacements still under way, for a program that ends
/// at once in the middle of a save: the files they were to replace stay as they were.
/// Any thread may call it; while a file is being rewritten in place it waits until the
/// file holds its old or its new content.
void DiscardUnfinishedReplacements();

}  // namespace tally
