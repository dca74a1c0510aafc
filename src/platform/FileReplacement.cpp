// Saving over a file without ever leaving it half-written, and without changing what the
// file is to its users.
//
// The new content always goes to a temporary file first. Where a rename keeps everything
// about the file (the name is no link and the file's only name, it is the user's own, and
// the folder lets the user make a file of the same owner, group and mode beside it), the
// temporary file is renamed over it. Everywhere else the file is rewritten in place, as
// the shell's ">" would, but only once the new content is complete and synced and a copy
// of the old content is synced too; a rewrite that fails puts the old content back.
//
// Paths go to the kernel as they are: a link is followed only by opening the name, so the
// kernel's rules for links (protected_symlinks in shared sticky folders) hold here too.
#include "platform/FileSystem.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tally {
namespace {

// The temporary files under way, as folder descriptor and name, so that a program ending
// at once can remove them. Never destroyed: a signal may ask for them while the program
// is ending.
struct Unfinished {
    // Held while a file is rewritten in place: removing temporary files then waits until
    // the file holds either its old content or its new one.
    std::mutex rewriting;
    std::mutex files;
    std::vector<std::pair<int, std::string>> temps;
};

Unfinished& unfinished() {
    static Unfinished* const registry = new Unfinished;
    return *registry;
}

// An open folder, with the name it was opened by for messages.
struct Folder {
    std::shared_ptr<Descriptor> fd;
    std::string path;
};

Folder OpenFolderByPath(const std::string& path) {
    // O_PATH: making and renaming files in it needs no read permission on the folder.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw systemError(errno);
    return {std::make_shared<Descriptor>(fd), path};
}

// The folder for temporary files of the user's own: $TMPDIR, else /tmp.
Folder OpenTemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return OpenFolderByPath(tmp && tmp[0] == '/' ? tmp : "/tmp");
}

std::string RandomSuffix() {
    static std::atomic<unsigned long> counter{0};
    unsigned long value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter +
                static_cast<unsigned long>(::time(nullptr));
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i, value /= sizeof kLetters - 1)
        suffix += kLetters[value % (sizeof kLetters - 1)];
    return suffix;
}

// A hidden file of the program's own in a folder, removed again unless kept.
class TempFile {
public:
    // Made with `mode` (the umask and the folder's default ACL apply); errno is set and
    // nullptr answered when the folder does not let the user make it.
    static std::unique_ptr<TempFile> create(const Folder& folder, mode_t mode) {
        Unfinished& u = unfinished();
        // Made and listed under one lock, so that no removal of the unfinished files can
        // fall between the two.
        const std::lock_guard lock(u.files);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".tally-save-" + RandomSuffix();
            const int fd = ::openat(folder.fd->get(), name.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                u.temps.emplace_back(folder.fd->get(), name);
                return std::unique_ptr<TempFile>(new TempFile(folder, std::move(name), fd));
            }
            if (errno != EEXIST) return nullptr;
        }
        errno = EEXIST;
        return nullptr;
    }

    ~TempFile() {
        fd_.close();
        Unfinished& u = unfinished();
        const std::lock_guard lock(u.files);
        if (!kept_) ::unlinkat(folder_.fd->get(), name_.c_str(), 0);
        forgetLocked();
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    int folderFd() const { return folder_.fd->get(); }
    const Folder& folder() const { return folder_; }
    std::string path() const {
        const std::string& f = folder_.path;
        return f.empty() || f.back() == '/' ? f + name_ : f + '/' + name_;
    }
    // Syncs and closes it; raises RuntimeError when the content may not be on disk.
    void finish() {
        if (::fsync(fd_.get()) != 0) throw systemError(errno);
        if (const int err = fd_.close()) throw systemError(err);
    }
    // Renames it to `target` in its folder; it is no longer the program's own.
    void renameTo(const std::string& target, bool mayReplace) {
        Unfinished& u = unfinished();
        const std::lock_guard lock(u.files);
        const int dir = folder_.fd->get();
        int done = ::renameat2(dir, name_.c_str(), dir, target.c_str(),
                               mayReplace ? 0 : RENAME_NOREPLACE);
        // Some file systems cannot promise "no replace"; the name was free when asked.
        if (done != 0 && !mayReplace && (errno == EINVAL || errno == ENOSYS))
            done = ::renameat(dir, name_.c_str(), dir, target.c_str());
        if (done != 0) throw systemError(errno);
        kept_ = true;
        forgetLocked();
    }
    // Leaves it where it is, for the user to find.
    void keep() {
        Unfinished& u = unfinished();
        const std::lock_guard lock(u.files);
        kept_ = true;
        forgetLocked();
    }

private:
    TempFile(Folder folder, std::string name, int fd)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(fd) {}

    void forgetLocked() {
        auto& temps = unfinished().temps;
        for (auto it = temps.begin(); it != temps.end(); ++it) {
            if (it->first == folder_.fd->get() && it->second == name_) {
                temps.erase(it);
                break;
            }
        }
    }

    Folder folder_;
    std::string name_;
    Descriptor fd_;
    bool kept_ = false;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names of a file's extended attributes (ACLs, labels, capabilities, the user's own),
// sorted; a new file would carry only those its folder gives every file.
std::vector<std::string> AttributeNames(int fd) {
    std::vector<std::string> names;
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0) return names;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return names;  // grew meanwhile: ask again
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the whole content of `from` over the start of `to` and cuts `to` to its size,
// then syncs `to`.
void CopyContent(int from, int to) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.get(), kPiece, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw systemError(errno);
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.get() + done,
                                         static_cast<std::size_t>(got - done), offset + done);
            if (put < 0) {
                if (errno == EINTR) continue;
                throw systemError(errno);
            }
            done += put;
        }
        offset += got;
    }
    if (::ftruncate(to, offset) != 0 || ::fsync(to) != 0) throw systemError(errno);
}

// Writes the new content beside the file and renames it over the file, or to the new name.
class RenamingOutputFile : public OutputFile {
public:
    RenamingOutputFile(std::unique_ptr<TempFile> temp, std::string name, bool replacing)
        : temp_(std::move(temp)), name_(std::move(name)), replacing_(replacing) {}
    void write(const char* data, std::size_t size) override { WriteAll(temp_->fd(), data, size); }
    void commit() override {
        temp_->finish();
        temp_->renameTo(name_, replacing_);
        // The rename itself on disk, where the folder can be opened for it.
        const int dir = ::openat(temp_->folderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::unique_ptr<TempFile> temp_;
    std::string name_;
    bool replacing_;
};

// Writes the new content to a temporary file and, once it is complete, rewrites the file
// itself with it, the old content kept aside until the file holds the new one.
class RewritingOutputFile : public OutputFile {
public:
    // `target` is open for reading and writing the file, or unset for a link that reaches
    // nothing yet: the file is then made through the link at commit.
    RewritingOutputFile(std::unique_ptr<TempFile> content, std::string path, int target)
        : content_(std::move(content)), path_(std::move(path)), target_(target) {}
    void write(const char* data, std::size_t size) override {
        WriteAll(content_->fd(), data, size);
    }
    void commit() override {
        if (::fsync(content_->fd()) != 0) throw systemError(errno);
        const std::lock_guard rewriting(unfinished().rewriting);
        if (target_.get() < 0) openThroughLink();
        // The old content, safe on disk before the file is touched. It goes beside the new
        // content, in a folder known to take the program's files.
        const std::unique_ptr<TempFile> old = TempFile::create(content_->folder(), 0600);
        if (!old) throw systemError(errno);
        CopyContent(target_.get(), old->fd());
        try {
            CopyContent(content_->fd(), target_.get());
        } catch (const RuntimeError& failure) {
            try {
                CopyContent(old->fd(), target_.get());
            } catch (const RuntimeError&) {
                old->keep();
                throw RuntimeError(failure.number(), failure.description() +
                                                         "; the earlier content is kept in " +
                                                         old->path());
            }
            throw;
        }
        if (const int err = target_.close()) throw systemError(err);
    }

private:
    void openThroughLink() {
        // The kernel follows the link and makes the file it names, as ">" would.
        const int fd =
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) throw systemError(errno);
        target_.reset(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0) throw systemError(errno);
        if (!S_ISREG(st.st_mode))
            throw RuntimeError(errnum::PathFileAccess, "The file changed while it was being saved");
    }

    std::unique_ptr<TempFile> content_;
    std::string path_;
    Descriptor target_;
};

// A device or a FIFO is written where it is: it keeps no content that a failed save could
// spoil, and renaming a file over it would put a plain file where the device node was
// (as root, over /dev/null for everyone).
class InPlaceOutputFile : public OutputFile {
public:
    explicit InPlaceOutputFile(int fd) : fd_(fd) {}
    void write(const char* data, std::size_t size) override { WriteAll(fd_.get(), data, size); }
    void commit() override {
        if (const int err = fd_.close()) throw systemError(err);
    }

private:
    Descriptor fd_;
};

// The folder part of a path and its last name: "a/b" gives "a" and "b", "b" gives "."
// and "b".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A temporary file beside the file that can be renamed over it without changing anything
// about it but its content; nullptr where a rename would change more.
std::unique_ptr<TempFile> TwinFor(const Folder& folder, const std::string& name, int fd,
                                  const struct stat& st) {
    struct stat named;
    // The name itself is the file (no link, no other file since it was opened), its only
    // name, the user's own.
    if (::fstatat(folder.fd->get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || !SameFile(named, st) || st.st_nlink != 1 ||
        st.st_uid != ::geteuid())
        return nullptr;
    // The folder lets the user make a file of the same owner, group, mode and kinds of
    // extended attributes.
    std::unique_ptr<TempFile> twin = TempFile::create(folder, 0600);
    if (!twin) return nullptr;
    struct stat made;
    if (::fstat(twin->fd(), &made) != 0) return nullptr;
    if (made.st_gid != st.st_gid && ::fchown(twin->fd(), static_cast<uid_t>(-1), st.st_gid) != 0)
        return nullptr;
    if (::fchmod(twin->fd(), st.st_mode & 07777) != 0 || ::fstat(twin->fd(), &made) != 0)
        return nullptr;
    if (made.st_uid != st.st_uid || made.st_gid != st.st_gid ||
        (made.st_mode & 07777) != (st.st_mode & 07777) ||
        AttributeNames(twin->fd()) != AttributeNames(fd))
        return nullptr;
    return twin;
}

// A temporary file of the user's own for new content that is copied into its file later:
// beside the file where the folder allows it, else in the user's temporary folder.
std::unique_ptr<TempFile> ContentFileFor(const Folder& folder) {
    if (auto beside = TempFile::create(folder, 0600)) return beside;
    std::unique_ptr<TempFile> elsewhere = TempFile::create(OpenTemporaryFolder(), 0600);
    if (!elsewhere) throw systemError(errno);
    return elsewhere;
}

}  // namespace

std::unique_ptr<OutputFile> PosixFileSystem::replaceFile(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw systemError(ENOENT);
    // Opening for writing asks the kernel what ">" would find: the file, through any link,
    // with the user's rights and the kernel's rules for links. Nothing is truncated yet.
    Descriptor target(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (target.get() < 0) {
        const int err = errno;
        if (err != ENOENT) throw systemError(err);
        // Nothing there yet. "name/", "." and ".." could only be folders.
        const auto [folderPath, name] = SplitPath(path);
        if (path.empty()) throw systemError(ENOENT);
        if (name.empty() || name == "." || name == "..") throw systemError(EISDIR);
        const Folder folder = OpenFolderByPath(folderPath);
        struct stat link;
        if (::fstatat(folder.fd->get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            // A link to nothing: the file it names is made through it at commit.
            return std::make_unique<RewritingOutputFile>(ContentFileFor(folder), path, -1);
        }
        // A new file gets what ">" would give it: 0666 less the umask or the folder's
        // default ACL. Where the folder refuses it, ">" would fail the same way.
        std::unique_ptr<TempFile> fresh = TempFile::create(folder, 0666);
        if (!fresh) throw systemError(errno);
        return std::make_unique<RenamingOutputFile>(std::move(fresh), name, false);
    }

    struct stat st;
    if (::fstat(target.get(), &st) != 0) throw systemError(errno);
    if (!S_ISREG(st.st_mode)) {
        ::fcntl(target.get(), F_SETFL, ::fcntl(target.get(), F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<InPlaceOutputFile>(target.release());
    }
    const auto [folderPath, name] = SplitPath(path);
    const Folder folder = OpenFolderByPath(folderPath);
    if (std::unique_ptr<TempFile> twin = TwinFor(folder, name, target.get(), st))
        return std::make_unique<RenamingOutputFile>(std::move(twin), name, true);

    // Rewritten in place: the old content must be read to be kept, so a file the user may
    // write but not read is refused here, before anything is touched.
    Descriptor both(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (both.get() < 0) {
        const int err = errno;
        if (err != EACCES) throw systemError(err);
        throw RuntimeError(errnum::PermissionDenied,
                           "Permission denied: the file cannot be read, so it cannot be "
                           "replaced safely");
    }
    struct stat again;
    if (::fstat(both.get(), &again) != 0) throw systemError(errno);
    if (!SameFile(again, st))
        throw RuntimeError(errnum::PathFileAccess, "The file changed while it was being saved");
    std::unique_ptr<TempFile> content = ContentFileFor(folder);
    return std::make_unique<RewritingOutputFile>(std::move(content), path, both.release());
}

void DiscardUnfinishedReplacements() {
    Unfinished& u = unfinished();
    const std::lock_guard rewriting(u.rewriting);
    const std::lock_guard lock(u.files);
    for (const auto& [folder, name] : u.temps) ::unlinkat(folder, name.c_str(), 0);
    u.temps.clear();
}

}  // namespace tally
