#include "platform/FileSystem.h"

#include "platform/FdFiles.h"
#include "platform/QuestionPool.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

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

Presence PosixFileSystem::presence(const std::string& path, bool folder) {
    if (hasNul(path)) return Presence::absent();
    if (folder) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return Presence::failed(errno);
        return Presence::of(S_ISDIR(st.st_mode));
    }
    return ::access(path.c_str(), F_OK) == 0 ? Presence::present() : Presence::failed(errno);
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

namespace {

std::atomic<int> questionsInFlightSetting{0};

// File systems whose every question waits for a server or a user-space daemon: there many
// questions in flight hide the round trips. Local file systems answer from memory or from
// a disk the kernel already queues for, and more threads than cores only add switching.
bool AnswersOverTheWire(unsigned long type) {
    switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE: sshfs, rclone, s3fs, virtiofs, gvfs ...
    case 0x01021997:  // 9p
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
    case 0x01161970:  // GFS2
    case 0x7461636F:  // OCFS2
    case 0x13661366:  // OrangeFS
    case 0x786F4256:  // VirtualBox shared folders
        return true;
    default:
        return false;
    }
}

unsigned InFlightFor(bool overTheWire) {
    const int set = questionsInFlightSetting.load(std::memory_order_relaxed);
    if (set > 0) return static_cast<unsigned>(set);
    return overTheWire ? PosixFileSystem::kRemoteQuestionsInFlight : UsableCores();
}

// Questions within one folder are spread over threads only where each waits for a round
// trip; on a local disk the walk already keeps every core busy with whole folders.
unsigned InFlightWithin(int folderFd) {
    struct statfs info;
    const bool overTheWire = ::fstatfs(folderFd, &info) == 0 &&
                             AnswersOverTheWire(static_cast<unsigned long>(info.f_type));
    const unsigned width = InFlightFor(overTheWire);
    return width > UsableCores() ? width : 1;
}

// Asks each(k) for k in 0..count-1: on several threads when there are enough of them
// to be worth it on this file system.
void AskEach(int folderFd, std::size_t count, const std::function<void(std::size_t)>& each) {
    constexpr std::size_t kSpreadFrom = 8;
    const unsigned width = count >= kSpreadFrom ? InFlightWithin(folderFd) : 1;
    if (width < 2) {
        for (std::size_t k = 0; k < count; ++k) each(k);
        return;
    }
    Spread().run(count, width, each);
}

// The entries of the open folder straight from getdents64(): opendir() would add an
// fstat() to every folder that a walk enters. Entries whose type the listing leaves open,
// and links, are asked about relative to the folder. Returns 0 or the error number.
int ReadEntries(int fd, std::vector<FolderEntry>& entries) {
    alignas(dirent64) char buffer[32768];
    int failure = 0;
    std::vector<unsigned char> types;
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
            entries.push_back(FolderEntry{name, d->d_type == DT_DIR, d->d_type == DT_LNK});
            types.push_back(d->d_type);
        }
    }
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (types[k] == DT_UNKNOWN || types[k] == DT_LNK) asked.push_back(k);
    // An entry gone since the listing, or a link that leads nowhere, is no folder; an
    // entry the file system could not tell about fails the listing, so that no folder is
    // left out in silence.
    std::vector<int> unanswered(asked.size(), 0);
    AskEach(fd, asked.size(), [&](std::size_t i) {
        FolderEntry& entry = entries[asked[i]];
        const auto failed = [&] {
            if (!Presence::IsAnswerAboutName(errno)) unanswered[i] = errno;
        };
        if (types[asked[i]] == DT_UNKNOWN) {
            struct stat lst;
            if (::fstatat(fd, entry.name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isLink = S_ISLNK(lst.st_mode);
                entry.isDirectory = S_ISDIR(lst.st_mode);
            } else {
                failed();
            }
        }
        if (entry.isLink) {
            struct stat st;
            if (::fstatat(fd, entry.name.c_str(), &st, 0) == 0) entry.isDirectory = S_ISDIR(st.st_mode);
            else failed();
        }
    });
    for (const int error : unanswered)
        if (failure == 0 && error != 0) failure = error;
    return failure;
}

int OpenFolderForListing(const std::string& folder) {
    if (hasNul(folder)) throw systemError(ENOENT);
    // O_NONBLOCK, as opendir() has it, in case the path has become a FIFO since it was
    // asked about.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw systemError(errno);
    return fd;
}

class PosixOpenFolder : public OpenFolder {
public:
    explicit PosixOpenFolder(int fd) : fd(fd) {}
    const Descriptor fd;
};

// What openableFiles() answers, every question asked relative to the open folder `fd`,
// whose path is `base` (ending with "/"). A path too long for the system cannot be opened
// by its path, so it is no file here either, although the open folder could reach it.
std::vector<std::string> OpenableFilesAt(int fd, const std::string& base,
                                         const std::vector<FolderEntry>& listing,
                                         int skipAttributes) {
    enum class Outcome : unsigned char { Ask, Skip, Take, Fail };
    struct Probe {
        Outcome outcome = Outcome::Ask;
        bool haveStat = false;
        int error = 0;
        struct stat st;  // what stat() of the path gives, once haveStat is set
    };
    std::vector<Probe> probes(listing.size());
    for (std::size_t k = 0; k < listing.size(); ++k) {
        const FolderEntry& entry = listing[k];
        if (entry.isDirectory || hasNul(entry.name) || base.size() + entry.name.size() >= PATH_MAX)
            probes[k].outcome = Outcome::Skip;
    }
    // Whether the folder lets its entries be looked up (search permission) is the same for
    // every entry, so the first plain entry that is asked answers for all the others.
    bool reachable = true;
    for (std::size_t k = 0; k < listing.size(); ++k) {
        Probe& probe = probes[k];
        if (probe.outcome != Outcome::Ask || listing[k].isLink) continue;
        if (::fstatat(fd, listing[k].name.c_str(), &probe.st, AT_SYMLINK_NOFOLLOW) == 0) {
            probe.haveStat = true;
            if (S_ISDIR(probe.st.st_mode)) probe.outcome = Outcome::Skip;  // a folder by now
            break;
        }
        if (!Presence::IsAnswerAboutName(errno)) {
            probe.outcome = Outcome::Fail;  // the file system did not answer
            probe.error = errno;
            break;
        }
        probe.outcome = Outcome::Skip;  // gone since the listing: this one cannot be opened
        if (errno == EACCES) {
            reachable = false;
            break;
        }
    }

    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < listing.size(); ++k) {
        Probe& probe = probes[k];
        if (probe.outcome != Outcome::Ask) continue;
        if (!reachable && !listing[k].isLink) {
            probe.outcome = Outcome::Skip;
            continue;
        }
        asked.push_back(k);
    }
    AskEach(fd, asked.size(), [&](std::size_t i) {
        const FolderEntry& entry = listing[asked[i]];
        Probe& probe = probes[asked[i]];
        probe.outcome = Outcome::Take;
        if (entry.isLink) {
            // Opening follows the link: a dangling one or one to a folder is no file.
            if (::fstatat(fd, entry.name.c_str(), &probe.st, 0) != 0) {
                probe.outcome = Presence::IsAnswerAboutName(errno) ? Outcome::Skip : Outcome::Fail;
                probe.error = errno;
                return;
            }
            if (S_ISDIR(probe.st.st_mode)) {
                probe.outcome = Outcome::Skip;
                return;
            }
            probe.haveStat = true;
        }
        if (skipAttributes < 0) return;
        // Everything but the read-only bit follows from the name and the type; only when
        // that much matches does the value need the file's mode.
        int value = attr::Archive | (entry.isLink ? attr::ReparsePoint : 0) |
                    (nameIsHidden(entry.name) ? attr::Hidden : 0);
        if ((skipAttributes & ~attr::ReadOnly) != value) return;
        if (!probe.haveStat && ::fstatat(fd, entry.name.c_str(), &probe.st, 0) != 0) {
            probe.outcome = Outcome::Fail;
            probe.error = errno;
            return;
        }
        if (!(probe.st.st_mode & S_IWUSR)) value |= attr::ReadOnly;
        if (value == skipAttributes) probe.outcome = Outcome::Skip;
    });

    std::vector<std::string> names;
    for (std::size_t k = 0; k < listing.size(); ++k) {
        if (probes[k].outcome == Outcome::Fail) throw systemError(probes[k].error);
        if (probes[k].outcome == Outcome::Take) names.push_back(listing[k].name);
    }
    return names;
}

std::string WithSeparator(const std::string& folder) {
    return folder.empty() || folder.back() != '/' ? folder + '/' : folder;
}

}  // namespace

void PosixFileSystem::setQuestionsInFlight(int n) {
    questionsInFlightSetting.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

namespace {

// Whether the file system of the nearest folder up the path that answers is a share: a
// path that does not exist lies where its existing part lies. Only the text is cut; the
// kernel resolves.
bool OverTheWire(const std::string& path) {
    std::string where = hasNul(path) || path.empty() ? std::string(".") : path;
    for (;;) {
        struct statfs info;
        if (::statfs(where.c_str(), &info) == 0) return AnswersOverTheWire(static_cast<unsigned long>(info.f_type));
        if (where == "/" || where == ".") return false;
        while (where.size() > 1 && where.back() == '/') where.pop_back();
        const std::size_t slash = where.rfind('/');
        if (slash == std::string::npos) where.assign(1, '.');
        else where.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace

unsigned PosixFileSystem::questionsInFlight(const std::string& path) {
    const int set = questionsInFlightSetting.load(std::memory_order_relaxed);
    if (set > 0) return static_cast<unsigned>(set);
    return InFlightFor(OverTheWire(path));
}

bool PosixFileSystem::answersOverTheWire(const std::string& path) { return OverTheWire(path); }

std::vector<FolderEntry> PosixFileSystem::listFolder(const std::string& folder) {
    const Descriptor fd{OpenFolderForListing(folder)};
    std::vector<FolderEntry> entries;
    if (const int failure = ReadEntries(fd.get(), entries)) throw systemError(failure);
    return entries;
}

FolderContents PosixFileSystem::listFolderWithFiles(const std::string& folder, int skipAttributes) {
    const Descriptor fd{OpenFolderForListing(folder)};
    FolderContents contents;
    if (const int failure = ReadEntries(fd.get(), contents.entries)) throw systemError(failure);
    try {
        contents.files = OpenableFilesAt(fd.get(), WithSeparator(folder), contents.entries, skipAttributes);
    } catch (...) {
        contents.filesFailure = std::current_exception();
    }
    return contents;
}

FolderContents PosixFileSystem::listSubfolder(const std::string& folder, const OpenFolder* parent,
                                              const std::string& name, int skipAttributes, bool keepOpen) {
    int fd = -1;
    const auto* open = dynamic_cast<const PosixOpenFolder*>(parent);
    if (open && !hasNul(name)) {
        // The same flags as by the path; the kernel looks up one name in the open parent.
        fd = ::openat(open->fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) throw systemError(errno);
    } else {
        fd = OpenFolderForListing(folder);
    }
    Descriptor closer{fd};
    FolderContents contents;
    if (const int failure = ReadEntries(fd, contents.entries)) throw systemError(failure);
    if (skipAttributes >= -1) {
        try {
            contents.files = OpenableFilesAt(fd, WithSeparator(folder), contents.entries, skipAttributes);
        } catch (...) {
            contents.filesFailure = std::current_exception();
        }
    }
    if (keepOpen) {
        contents.open = std::make_shared<PosixOpenFolder>(fd);
        closer.release();
    }
    return contents;
}

namespace {

struct KeptFolder {
    std::shared_ptr<PosixOpenFolder> open;  // null: see failure
    int failure = 0;  // ENOENT or ENOTDIR: not there; anything else: ask by the whole path
};

// `folder` opened O_PATH, component by component from the nearest folder above it that
// `kept` holds, keeping each one opened on the way. No link is followed on the way
// (openat2's RESOLVE_NO_SYMLINKS): a path through a link is asked whole, so the kernel
// counts its links as it does for the whole path. Only the text is cut at its "/"; the
// kernel resolves every name, ".." included. Only "not there" is kept as a failure: a
// file system that did not answer is asked again.
KeptFolder OpenKeptFolder(PosixFileSystem& fs, const std::string& folder, OpenFolders& kept) {
    if (folder.size() >= PATH_MAX) return {nullptr, ENAMETOOLONG};
    if (OpenFolders::Entry known; kept.find(folder, known))
        return {std::static_pointer_cast<PosixOpenFolder>(known.open), known.failure};
    // The nearest folder up the text that is kept. "" stands for "/" in an absolute path,
    // and a relative path starts from the current folder.
    const bool absolute = folder.empty() || folder.front() == '/';
    std::shared_ptr<PosixOpenFolder> from;
    std::size_t done = 0;  // the text up to here is `from`
    for (std::size_t end = folder.size(); end > 0 && !from;) {
        const std::size_t slash = folder.rfind('/', end - 1);
        if (slash == std::string::npos) break;
        if (OpenFolders::Entry known; kept.find(std::string_view(folder).substr(0, slash), known)) {
            if (!known.open) return {nullptr, known.failure};
            from = std::static_pointer_cast<PosixOpenFolder>(known.open);
            done = slash;
        }
        end = slash;
    }
    if (!from && absolute) {
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return {nullptr, errno};
        from = std::make_shared<PosixOpenFolder>(fd);
        kept.keep("", {from, 0});
    }
    while (done < folder.size()) {
        std::size_t begin = folder.find_first_not_of('/', done);
        if (begin == std::string::npos) break;
        std::size_t end = folder.find('/', begin);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(begin, end - begin);
        const int fd = fs.openFolderFollowingNoLinks(from ? from->fd.get() : AT_FDCWD, name.c_str());
        if (fd < 0) {
            const int failure = errno;
            if (failure == ENOENT || failure == ENOTDIR) kept.keep(std::string_view(folder).substr(0, end), {nullptr, failure});
            return {nullptr, failure};
        }
        from = std::make_shared<PosixOpenFolder>(fd);
        kept.keep(std::string_view(folder).substr(0, end), {from, 0});
        done = end;
    }
    return {from, 0};
}

}  // namespace

int PosixFileSystem::openFolderFollowingNoLinks(int at, const char* name) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
#else
    errno = ENOSYS;
    return -1;
#endif
}

void PosixFileSystem::testInFolder(bool folders, const std::string& folder,
                                   const std::string* paths, std::size_t count, Presence* answers,
                                   OpenFolders& kept) {
    const KeptFolder at = hasNul(folder) ? KeptFolder{nullptr, ENOENT} : OpenKeptFolder(*this, folder, kept);
    if (!at.open) {
        // Only a folder that is not there answers for the paths in it; anything else (a
        // link on the way, a file system that did not answer, no descriptors left) leaves
        // each path to be asked whole.
        if (at.failure == ENOENT || at.failure == ENOTDIR) std::fill_n(answers, count, Presence::absent());
        else for (std::size_t k = 0; k < count; ++k) answers[k] = presence(paths[k], folders);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& path = paths[k];
        // A path too long for the system is refused by it as a whole.
        if (hasNul(path) || path.size() >= PATH_MAX) {
            answers[k] = presence(path, folders);
            continue;
        }
        // The name keeps any trailing "/", which asks for a folder as it does in the path.
        const char* const name = path.c_str() + folder.size() + 1;
        struct stat st;
        const bool answered = folders ? ::fstatat(at.open->fd.get(), name, &st, 0) == 0
                                      : ::faccessat(at.open->fd.get(), name, F_OK, 0) == 0;
        answers[k] = !answered ? Presence::failed(errno) : Presence::of(!folders || S_ISDIR(st.st_mode));
    }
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
    if (hasNul(folder)) return {};
    // O_PATH: the folder need not be readable for its entries to be looked up.
    const Descriptor fd{::open(WithSeparator(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (fd.get() < 0) return {};  // nothing in it can be reached any more
    return OpenableFilesAt(fd.get(), WithSeparator(folder), listing, skipAttributes);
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
