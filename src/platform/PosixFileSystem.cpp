#include "platform/FileSystem.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tally {
namespace {

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// lstat() on "link/" follows the link, so the link test looks at the path without its
// trailing separators.
std::string withoutTrailingSeparators(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

bool nameIsHidden(const std::string& path) {
    const std::string trimmed = withoutTrailingSeparators(path);
    const std::size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
}

}  // namespace

bool PosixFileSystem::exists(const std::string& path) {
    // access(F_OK) succeeds exactly when stat() would (the same lookup, links followed)
    // but leaves out reading and copying the attributes, a tenth of the cost of a check
    // run. The program is never set-user-ID, so real and effective IDs are the same.
    return !hasNul(path) && ::access(path.c_str(), F_OK) == 0;
}

bool PosixFileSystem::isDirectory(const std::string& path) {
    struct stat st;
    return !hasNul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PosixFileSystem::attributes(const std::string& path) {
    if (hasNul(path)) throw systemError(ENOENT);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw systemError(errno);
    int value = 0;
    if (!(st.st_mode & S_IWUSR)) value |= attr::ReadOnly;
    if (nameIsHidden(path)) value |= attr::Hidden;
    value |= S_ISDIR(st.st_mode) ? attr::Directory : attr::Archive;
    struct stat lst;
    if (::lstat(withoutTrailingSeparators(path).c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
        value |= attr::ReparsePoint;
    return value;
}

bool PosixFileSystem::isRoot(const std::string& path) {
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

std::vector<FolderEntry> PosixFileSystem::listFolder(const std::string& folder) {
    if (hasNul(folder)) throw systemError(ENOENT);
    // The entries straight from getdents64(): opendir() would add an fstat() to every folder
    // that a walk enters. O_NONBLOCK, as opendir() has it, in case the path has become a
    // FIFO since it was asked about.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw systemError(errno);
    std::vector<FolderEntry> entries;
    alignas(dirent64) char buffer[32768];
    int failure = 0;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            FolderEntry entry{name, d->d_type == DT_DIR, d->d_type == DT_LNK};
            if (d->d_type == DT_UNKNOWN) {
                struct stat lst;
                if (::fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.isLink = S_ISLNK(lst.st_mode);
                    entry.isDirectory = S_ISDIR(lst.st_mode);
                }
            }
            if (entry.isLink) {
                struct stat st;
                entry.isDirectory = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            entries.push_back(std::move(entry));
        }
    }
    ::close(fd);
    if (failure != 0) throw systemError(failure);
    return entries;
}

bool PosixFileSystem::isOpenableFile(const std::string& path) {
    if (hasNul(path)) return false;
    // O_PATH opens without reading, so a FIFO or a device never blocks here.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool openable = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return openable;
}

std::vector<std::string> PosixFileSystem::openableFiles(const std::string& folder,
                                                        const std::vector<FolderEntry>& listing,
                                                        int skipAttributes) {
    const std::string base = folder.empty() || folder.back() != '/' ? folder + '/' : folder;
    // Whether the folder lets its entries be looked up (search permission) is the same for
    // every entry, so the first plain entry that is asked answers for all the others.
    enum class Reach { Unknown, Yes, No } reach = Reach::Unknown;
    std::vector<std::string> names;
    std::string path;
    for (const FolderEntry& entry : listing) {
        if (entry.isDirectory || hasNul(entry.name) || base.size() + entry.name.size() >= PATH_MAX)
            continue;
        path.assign(base).append(entry.name);
        struct stat st;  // what stat() of the path gives, once haveStat is set
        bool haveStat = false;
        if (entry.isLink) {
            // Opening follows the link: a dangling one or one to a folder is no file.
            if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            haveStat = true;
        } else {
            if (reach == Reach::Unknown) {
                if (::lstat(path.c_str(), &st) == 0) {
                    reach = Reach::Yes;
                    haveStat = true;
                    if (S_ISDIR(st.st_mode)) continue;  // replaced by a folder since the listing
                } else if (errno == EACCES) {
                    reach = Reach::No;
                } else {
                    continue;  // gone since the listing: this one cannot be opened
                }
            }
            if (reach == Reach::No) continue;
        }

        if (skipAttributes >= 0) {
            // Everything but the read-only bit follows from the name and the type; only when
            // that much matches does the value need the file's mode.
            int value = attr::Archive | (entry.isLink ? attr::ReparsePoint : 0) |
                        (nameIsHidden(entry.name) ? attr::Hidden : 0);
            if ((skipAttributes & ~attr::ReadOnly) == value) {
                if (!haveStat && ::stat(path.c_str(), &st) != 0) throw systemError(errno);
                if (!(st.st_mode & S_IWUSR)) value |= attr::ReadOnly;
                if (value == skipAttributes) continue;
            }
        }
        names.push_back(entry.name);
    }
    return names;
}

std::unique_ptr<InputFile> PosixFileSystem::openForReading(const std::string& path) {
    if (hasNul(path)) throw systemError(ENOENT);
    // O_NONBLOCK so that a FIFO without a writer cannot hang the window at open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw systemError(errno);
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    if (err != 0) {
        ::close(fd);
        throw systemError(err);
    }
    if (!S_ISREG(st.st_mode)) {
        // A FIFO, socket or device is no list file, and no errno says so plainly.
        ::close(fd);
        throw RuntimeError(errnum::PathFileAccess, "Not a regular file");
    }
    // O_NONBLOCK stays: it changes nothing for a file on disk, and a regular file whose
    // reads would wait for ever (/proc/kmsg) fails its read instead.
    return std::make_unique<FdInputFile>(fd);
}

}  // namespace tally
