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
// The copy of the old content is no temporary file: the program may be killed (SIGKILL,
// power loss) while the file is half rewritten, and then the copy is the one whole old
// content there is. It stands beside the file as NAME.tally-backup (or, where a file of the
// user's has that name, NAME.tally-backup-XXXXXXXX), or, where the folder takes no file of
// the user's, in the user's state folder, which tmp cleaning leaves alone. A record written
// with it, .NAME.tally-backup-record, names the file it belongs to and what it holds: the
// next save of the file finds the copy by that record, never by its name, and puts it back
// before anything else.
//
// The temporary files are .NAME.tally-save-XXXXXXXX: hidden, named after their file and
// never ending in its extension, so that one left by a kill is not taken for a result. A
// save holds a lock on each for as long as it lives; the next save to the name removes
// those whose lock it can take, which only a killed save's are.
//
// Paths go to the kernel as they are: a link is followed only by opening the name, so the
// kernel's rules for links (protected_symlinks in shared sticky folders) hold here too.
#include "platform/FileReplacement.h"

#include "platform/FdFiles.h"
#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tally {
namespace {

// The temporary files under way, so that a program ending at once can remove them. Never
// destroyed: a signal may ask for them while the program is ending.
class TempFile;
struct Unfinished {
    // Held while a file is rewritten in place: removing temporary files then waits until
    // the file holds either its old content or its new one.
    std::mutex rewriting;
    std::mutex files;
    std::vector<const TempFile*> temps;
    // Set once the program is ending: no save may begin.
    bool ended = false;
};

Unfinished& unfinished() {
    static Unfinished* const registry = new Unfinished;
    return *registry;
}

// One of the locks above. A thread holding one is never stopped by a signal: the cleaning
// of a program that is ending runs on a thread of its own, outside any handler.
using SaveLock = std::lock_guard<std::mutex>;

// An open folder, with the name it was opened by for messages.
struct Folder {
    std::shared_ptr<const Descriptor> fd;
    std::string path;
    int get() const { return fd->get(); }
    std::string pathOf(const std::string& name) const {
        if (path == ".") return name;
        return path.empty() || path.back() == '/' ? path + name : path + '/' + name;
    }
};

// Opens the folder, or shares the descriptor of a save under way that opened the same
// path and finds the same folder there: three outputs written at once into one folder
// then hold one descriptor of it, not three, which leaves their commits room under a
// low open-file limit.
Folder OpenFolderByPath(const std::string& path) {
    // Never destroyed: a save may still be under way while the program ends.
    struct Shared {
        std::mutex mutex;
        std::vector<std::pair<std::string, std::weak_ptr<const Descriptor>>> folders;
    };
    static Shared* const open = new Shared;
    auto& [mutex, shared] = *open;
    {
        const std::lock_guard lock(mutex);
        std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
        struct stat named, held;
        for (const auto& [openedAs, weak] : shared) {
            if (openedAs != path) continue;
            const std::shared_ptr<const Descriptor> fd = weak.lock();
            if (fd && ::stat(path.c_str(), &named) == 0 && ::fstat(fd->get(), &held) == 0 &&
                named.st_dev == held.st_dev && named.st_ino == held.st_ino)
                return {fd, path};
        }
    }
    // O_PATH: making and renaming files in it needs no read permission on the folder.
    Descriptor opened(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) throw systemError(errno);
    auto fd = std::make_shared<const Descriptor>(std::move(opened));
    const std::lock_guard lock(mutex);
    shared.emplace_back(path, fd);
    return {fd, path};
}

// A rename or removal in the folder, on disk, where the folder can be opened for it.
void SyncFolder(const Folder& folder) {
    const Descriptor dir(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// The folder for temporary files of the user's own: $TMPDIR, else /tmp.
Folder OpenTemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return OpenFolderByPath(tmp && tmp[0] == '/' ? tmp : "/tmp");
}

// The folder for copies of old content where a file's own folder takes none:
// $XDG_STATE_HOME/lorvane-tally-desk/backups, else ~/.local/state/lorvane-tally-desk/backups,
// which tmp cleaning leaves alone. Made (0700) when `make` is set; nullopt when there is
// none, with errno set.
std::optional<Folder> OpenStateFolder(bool make) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string path;
    std::size_t made = 0;  // the part of the path that must be there already
    if (state && state[0] == '/') {
        path = state;
    } else if (home && home[0] == '/') {
        path = home;
        made = path.size();
        path += "/.local/state";
    } else {
        errno = ENOENT;
        return std::nullopt;
    }
    path += "/lorvane-tally-desk/backups";
    if (make) {
        for (std::size_t slash = path.find('/', made + 1);; slash = path.find('/', slash + 1)) {
            const std::string part = path.substr(0, slash);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
            if (slash == std::string::npos) break;
        }
    }
    Descriptor fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    return Folder{std::make_shared<const Descriptor>(std::move(fd)), path};
}

// `name` shortened, where it must be, so that `room` more bytes fit beside it in one file
// name; never in the middle of a UTF-8 character.
std::string Fitting(const std::string& name, std::size_t room) {
    const std::size_t most = NAME_MAX > room ? NAME_MAX - room : 0;
    if (name.size() <= most) return name;
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

constexpr char kTempMiddle[] = ".tally-save-";
constexpr std::size_t kSuffixSize = 8;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix() {
    static std::atomic<unsigned long> counter{0};
    unsigned long value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter +
                static_cast<unsigned long>(::time(nullptr));
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixSize; ++i, value /= sizeof kLetters - 1)
        suffix += kLetters[value % (sizeof kLetters - 1)];
    return suffix;
}

// ".BASE.tally-save-" where BASE is `name`, shortened so that the suffix fits.
std::string TempPrefixFor(const std::string& name) {
    return "." + Fitting(name, 1 + (sizeof kTempMiddle - 1) + kSuffixSize) + kTempMiddle;
}

// ".NAME.tally-save-XXXXXXXX": a person can tell whose it is, and no result ends so.
std::string TempNameFor(const std::string& name) { return TempPrefixFor(name) + RandomSuffix(); }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file of the user's own, not a link: what another user put there is never taken for one
// of the program's.
bool IsOwnFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Takes the lock a save holds on its temporary file for as long as it lives, without
// waiting: true when no living save holds it.
bool TakeSaveLock(int fd) {
    int done;
    while ((done = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return done == 0;
}

// A hidden file of the program's own in a folder, named after the file it is for and
// removed again unless kept.
class TempFile {
public:
    // Made with `mode` (the umask and the folder's default ACL apply); nullptr with the
    // reason in `error` when the folder does not let the user make it.
    static std::unique_ptr<TempFile> create(const Folder& folder, const std::string& forName,
                                            mode_t mode, int& error) {
        Unfinished& u = unfinished();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::unique_ptr<TempFile> temp(new TempFile(folder, TempNameFor(forName)));
            // Made and listed under one lock, so that no removal of the unfinished files can
            // fall between the two; the list has room before the file is made.
            const SaveLock lock(u.files);
            if (u.ended) {
                error = ECANCELED;
                return nullptr;
            }
            u.temps.reserve(u.temps.size() + 1);
            temp->fd_.reset(::openat(folder.get(), temp->name_.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (temp->fd_.get() < 0) {
                if (errno != EEXIST) {
                    error = errno;
                    return nullptr;
                }
                continue;
            }
            // Locked for as long as this save lives: the next save to the name removes the
            // file only when it can take the lock, that is when this save was killed. Where
            // the file system has no locks, no save removes it.
            if (!TakeSaveLock(temp->fd_.get()) && errno == EWOULDBLOCK) continue;
            // Another save took the file for a killed one between its making and its lock,
            // and removed it: the name may be anyone's by now.
            struct stat made, named;
            if (::fstat(temp->fd_.get(), &made) != 0 ||
                ::fstatat(folder.get(), temp->name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                !SameFile(made, named))
                continue;
            temp->identity_ = made;
            u.temps.push_back(temp.get());
            temp->listed_ = true;
            return temp;
        }
        error = EEXIST;
        return nullptr;
    }

    ~TempFile() {
        Unfinished& u = unfinished();
        {
            const SaveLock lock(u.files);
            if (listed_) {
                ::unlinkat(folder_.get(), name_.c_str(), 0);
                forgetLocked();
            }
        }
        fd_.close();  // its lock last: the name is never free while it is still ours
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_.get(); }
    int folderFd() const { return folder_.get(); }
    const std::string& name() const { return name_; }
    const Folder& folder() const { return folder_; }
    // Syncs and closes it; raises RuntimeError when the content may not be on disk. Its lock
    // stays, with a second descriptor of it, until it is renamed: another save meanwhile
    // must not take it for a killed save's file.
    void finish() {
        if (::fsync(fd_.get()) != 0) throw systemError(errno);
        Descriptor lockKeeper(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (lockKeeper.get() < 0) throw systemError(errno);
        if (const int err = fd_.close()) throw systemError(err);
        fd_ = std::move(lockKeeper);
    }
    // Renames it to `target` in its folder; it is no longer the program's own.
    void renameTo(const std::string& target, bool mayReplace) {
        Unfinished& u = unfinished();
        const SaveLock lock(u.files);
        if (!listed_) throw systemError(ECANCELED);  // removed: the program is ending
        const int dir = folder_.get();
        int done = ::renameat2(dir, name_.c_str(), dir, target.c_str(),
                               mayReplace ? 0 : RENAME_NOREPLACE);
        // Some file systems cannot promise "no replace"; the name was free when asked.
        if (done != 0 && !mayReplace && (errno == EINVAL || errno == ENOSYS))
            done = ::renameat(dir, name_.c_str(), dir, target.c_str());
        if (done != 0) throw systemError(errno);
        forgetLocked();
        fd_.close();  // the file is finished; its lock goes, as the file is no longer ours
    }

    // Whether `st` is one of this program's files still under way. A lock alone does not
    // tell that within one program: where the file system turns flock into record locks
    // (NFS), the program's own lock never refuses it, and a close would drop it.
    static bool isOwnUnderWay(const struct stat& st) {
        Unfinished& u = unfinished();
        const SaveLock lock(u.files);
        return std::any_of(u.temps.begin(), u.temps.end(), [&](const TempFile* temp) {
            return SameFile(temp->identity_, st);
        });
    }

    // The files still listed, removed at once; their owners find them gone.
    static void discardAllLocked() {
        Unfinished& u = unfinished();
        for (const TempFile* temp : u.temps) {
            ::unlinkat(temp->folder_.get(), temp->name_.c_str(), 0);
            const_cast<TempFile*>(temp)->listed_ = false;
        }
        u.temps.clear();
    }

private:
    TempFile(Folder folder, std::string name)
        : folder_(std::move(folder)), name_(std::move(name)) {}

    void forgetLocked() {
        auto& temps = unfinished().temps;
        temps.erase(std::remove(temps.begin(), temps.end(), this), temps.end());
        listed_ = false;
    }

    Folder folder_;
    std::string name_;
    Descriptor fd_;
    struct stat identity_ {};
    bool listed_ = false;
};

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

// The one buffer of a rewrite's copies, made before the file is touched: putting the old
// content back never waits on memory that may not be there.
class CopyBuffer {
public:
    static constexpr std::size_t kSize = std::size_t{1} << 20;
    CopyBuffer() : data_(std::make_unique_for_overwrite<char[]>(kSize)) {}
    char* get() const { return data_.get(); }

private:
    std::unique_ptr<char[]> data_;
};

// The sum the record of a copy holds of its content: FNV-1a, 64 bits, enough to tell a
// copy that was changed after it was made.
class ContentSum {
public:
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            sum_ ^= static_cast<unsigned char>(data[i]);
            sum_ *= 0x100000001b3ull;
        }
    }
    std::uint64_t value() const { return sum_; }

private:
    std::uint64_t sum_ = 0xcbf29ce484222325ull;
};

// Copies the whole content of `from` over the start of `to` and cuts `to` to its size,
// then syncs `to`. `stage` is reached once the first piece is written. Adds what it copies
// to `sum` when given one.
void CopyContent(int from, int to, const CopyBuffer& buffer, ReplacementStage stage,
                 ContentSum* sum = nullptr) {
    if (::lseek(to, 0, SEEK_SET) != 0) throw systemError(errno);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.get(), CopyBuffer::kSize, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw systemError(errno);
        }
        if (got == 0) break;
        if (sum) sum->add(buffer.get(), static_cast<std::size_t>(got));
        WriteWholeOrRaise(to, buffer.get(), static_cast<std::size_t>(got));
        if (offset == 0) ReplacementStageReached(stage);
        offset += got;
    }
    if (::ftruncate(to, offset) != 0 || ::fsync(to) != 0) throw systemError(errno);
}

// The sum of the whole content of `fd` and its size; nullopt when it cannot be read.
std::optional<std::pair<std::uint64_t, off_t>> SumOf(int fd, const CopyBuffer& buffer) {
    ContentSum sum;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.get(), CopyBuffer::kSize, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return std::make_pair(sum.value(), offset);
        sum.add(buffer.get(), static_cast<std::size_t>(got));
        offset += got;
    }
}

// Saves of one file by this program never overlap, across processes: the copy of the old
// content one of them keeps is never taken by another for one left by a stopped save. A
// file locked by anyone else is refused rather than waited for, which could be for ever;
// where the file system has no such locks, saves go on without.
void LockForRewrite(int fd) {
    int done;
    while ((done = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (done != 0 && errno == EWOULDBLOCK)
        throw RuntimeError(errnum::FileAlreadyOpen,
                           "The file is locked by another program, perhaps by another save of "
                           "it; it was left as it was");
}

// Removes what saves of `base` left in `folder` when they were killed before they were
// done: each .BASE.tally-save-XXXXXXXX of the user's whose lock can be taken, as a save
// holds that lock for as long as it lives. Says so in `notices`, one line each.
void RemoveKilledSavesFiles(const Folder& folder, const std::string& base,
                            std::vector<std::string>& notices) {
    const std::string prefix = TempPrefixFor(base);
    std::vector<std::string> names;
    {
        Descriptor listing(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (listing.get() < 0) return;  // a folder the user may not list keeps what it holds
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing.get()), ::closedir);
        if (!dir) return;
        listing.release();
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.size() == prefix.size() + kSuffixSize && name.starts_with(prefix) &&
                name.find_first_not_of(kLetters, prefix.size()) == std::string_view::npos)
                names.emplace_back(name);
        }
    }
    for (const std::string& name : names) {
        struct stat st, named;
        if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !IsOwnFile(st) || TempFile::isOwnUnderWay(st))
            continue;
        const Descriptor fd(::openat(folder.get(), name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !IsOwnFile(st) ||
            TempFile::isOwnUnderWay(st) || !TakeSaveLock(fd.get()))
            continue;
        // Still the file locked: a living save may have put a new one under the name.
        if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(named, st) || ::unlinkat(folder.get(), name.c_str(), 0) != 0)
            continue;
        notices.push_back("A save that was stopped before it was done left " +
                          folder.pathOf(name) + "; it was removed");
    }
}

// Where the old content of a file rewritten in place is kept until the file holds the new,
// and the record that makes it the program's. A place is a folder and a base name: beside
// the file, the file's name; in the state folder, NAME.DEV-INO, the file's identity telling
// apart files of one name in different folders.
//
// The copy is made in a temporary file of the program's (.BASE.tally-save-XXXXXXXX, locked
// while it is written, so that one cut short goes like any killed save's file), its record
// is written, and only then is it renamed to BASE.tally-backup, or, where that name is
// someone else's, BASE.tally-backup-XXXXXXXX. The record, .BASE.tally-backup-record, is
// what makes the copy the program's, never its name; it holds:
//
//     lorvane-tally-desk backup 1
//     file DEV INO            the file whose old content it is
//     copy DEV INO SIZE SUM   the copy: its identity, size and FNV-1a 64 sum (hex)
//     name NAME               the copy's name in the folder, to the end of the record
//
// A copy that the record does not describe exactly is the user's and is left alone.
struct BackupPlace {
    static constexpr char kWhole[] = ".tally-backup";
    static constexpr char kRecord[] = ".tally-backup-record";
    // The longest name made of the base: the record's, or the copy's under another name.
    static constexpr std::size_t kRoom = sizeof kWhole + kSuffixSize + 1;

    Folder folder;
    std::string base;
    std::string whole() const { return base + kWhole; }
    std::string record() const { return "." + base + kRecord; }
};

std::optional<BackupPlace> BesideTheFile(const Folder& folder, const std::string& name) {
    if (name.size() + BackupPlace::kRoom > NAME_MAX) return std::nullopt;
    return BackupPlace{folder, name};
}

std::optional<BackupPlace> InStateFolder(const std::string& name, const struct stat& st,
                                         bool make) {
    std::optional<Folder> state = OpenStateFolder(make);
    if (!state) return std::nullopt;
    const std::string identity =
        "." + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    return BackupPlace{std::move(*state),
                       Fitting(name, identity.size() + BackupPlace::kRoom) + identity};
}

struct BackupRecord {
    static constexpr char kHeading[] = "lorvane-tally-desk backup 1\n";
    static constexpr std::size_t kMostBytes = 4096;

    dev_t fileDev = 0;
    ino_t fileIno = 0;
    dev_t copyDev = 0;
    ino_t copyIno = 0;
    off_t size = 0;
    std::uint64_t sum = 0;
    std::string name;

    std::string text() const {
        char numbers[200];
        std::snprintf(numbers, sizeof numbers, "file %llu %llu\ncopy %llu %llu %lld %016llx\n",
                      static_cast<unsigned long long>(fileDev),
                      static_cast<unsigned long long>(fileIno),
                      static_cast<unsigned long long>(copyDev),
                      static_cast<unsigned long long>(copyIno), static_cast<long long>(size),
                      static_cast<unsigned long long>(sum));
        return kHeading + std::string(numbers) + "name " + name;
    }

    // The record `text` holds; nullopt when it is none of the program's.
    static std::optional<BackupRecord> parse(const std::string& text) {
        if (!text.starts_with(kHeading)) return std::nullopt;
        unsigned long long fd = 0, fi = 0, cd = 0, ci = 0, sum = 0;
        long long size = 0;
        int used = 0;
        const char* numbers = text.c_str() + sizeof kHeading - 1;
        if (std::sscanf(numbers, "file %llu %llu\ncopy %llu %llu %lld %16llx\nname %n", &fd, &fi,
                        &cd, &ci, &size, &sum, &used) != 6 ||
            used == 0)
            return std::nullopt;
        BackupRecord record;
        record.fileDev = static_cast<dev_t>(fd);
        record.fileIno = static_cast<ino_t>(fi);
        record.copyDev = static_cast<dev_t>(cd);
        record.copyIno = static_cast<ino_t>(ci);
        record.size = static_cast<off_t>(size);
        record.sum = sum;
        record.name = text.substr(static_cast<std::size_t>(numbers - text.c_str()) +
                                  static_cast<std::size_t>(used));
        if (record.name.empty() || record.name.find('/') != std::string::npos ||
            record.name.find('\0') != std::string::npos || record.name == "." ||
            record.name == "..")
            return std::nullopt;
        return record;
    }

    // The record kept in `place`; nullopt when there is none of the program's there.
    static std::optional<BackupRecord> readFrom(const BackupPlace& place) {
        const Descriptor fd(::openat(place.folder.get(), place.record().c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !IsOwnFile(st) ||
            st.st_size > static_cast<off_t>(kMostBytes))
            return std::nullopt;
        std::string text(kMostBytes + 1, '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t put = ::read(fd.get(), text.data() + got, text.size() - got);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            got += static_cast<std::size_t>(put);
        }
        text.resize(got);
        return parse(text);
    }
};

// Looks for what a save of the file that was stopped (SIGKILL, power loss) left in `place`
// and sets it right: a copy of the old content that its record describes is put back into
// `target` (the file may be half rewritten), or, with no target (the file has just been
// replaced whole), removed; then the record goes. Only a record of this very file counts,
// and only the copy it describes: anything else is left as it is. Answers what was done,
// one line each, for the user; raises RuntimeError, the copy kept, when it cannot be put
// back.
void SetRightStoppedSave(const BackupPlace& place, const struct stat& file,
                         const std::string& path, int target, const CopyBuffer& buffer,
                         std::vector<std::string>& notices) {
    const std::optional<BackupRecord> record = BackupRecord::readFrom(place);
    // Only a record of this very file, naming a copy apart from it under a name of the
    // program's copies.
    if (!record || record->fileDev != file.st_dev || record->fileIno != file.st_ino ||
        (record->copyDev == file.st_dev && record->copyIno == file.st_ino) ||
        !(record->name == place.whole() || record->name.starts_with(place.whole() + "-")))
        return;
    const int dir = place.folder.get();
    const std::string recordName = place.record();
    const std::string keptPath = place.folder.pathOf(record->name);
    const auto dropRecord = [&] {
        if (::unlinkat(dir, recordName.c_str(), 0) == 0) SyncFolder(place.folder);
    };

    const Descriptor kept(::openat(dir, record->name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (kept.get() < 0 && errno != ENOENT && errno != ELOOP) return;  // could not tell: kept
    struct stat st;
    if (kept.get() < 0 || ::fstat(kept.get(), &st) != 0 || !IsOwnFile(st) ||
        st.st_dev != record->copyDev || st.st_ino != record->copyIno) {
        // Killed before the copy had its name, or the copy is gone: the record is stale.
        dropRecord();
        return;
    }
    const auto sum = SumOf(kept.get(), buffer);
    if (!sum) return;  // unreadable now: both stay for a later save
    if (sum->first != record->sum || sum->second != record->size || st.st_size != record->size) {
        dropRecord();
        notices.push_back(keptPath + " was changed since a save of " + path +
                          " that was stopped kept the earlier content in it; it was left as "
                          "it is");
        return;
    }
    if (target >= 0) {
        try {
            CopyContent(kept.get(), target, buffer, ReplacementStage::RestorePartlyCopied);
        } catch (const RuntimeError& failure) {
            throw RuntimeError(failure.number(),
                               failure.description() + ": the earlier content of " + path +
                                   ", kept by a save that was stopped, is still in " + keptPath);
        }
    }
    if (::unlinkat(dir, record->name.c_str(), 0) != 0) return;
    dropRecord();
    notices.push_back("A save of " + path + " was stopped half-way; the earlier content " +
                      "it kept in " + keptPath +
                      (target >= 0 ? " was put back before saving"
                                   : " was removed, as the file is now replaced whole"));
}

void SetRightStoppedSaves(const Folder& folder, const std::string& name, const struct stat& st,
                          const std::string& path, int target, const CopyBuffer& buffer,
                          std::vector<std::string>& notices) {
    if (const auto beside = BesideTheFile(folder, name))
        SetRightStoppedSave(*beside, st, path, target, buffer, notices);
    if (const auto elsewhere = InStateFolder(name, st, false))
        SetRightStoppedSave(*elsewhere, st, path, target, buffer, notices);
}

// The whole old content of a file about to be rewritten in place, on disk, with its record.
// Removed again when it goes while the file is untouched; once the rewrite has begun, only
// remove() removes it: any other way out leaves it for the user and the next save.
class Backup {
public:
    // Copies `target` into the first place that takes a file of the user's: beside the file,
    // else the state folder. Raises RuntimeError when none does or the copy fails. Where
    // NAME.tally-backup beside the file is someone else's, says where the copy went.
    Backup(const Folder& folder, const std::string& name, const struct stat& st, int target,
           const CopyBuffer& buffer, const std::string& path, std::vector<std::string>& notices)
        : file_(st) {
        int refusal = 0;
        std::string taken;  // a name of the copy's beside the file that is someone else's
        if (auto beside = BesideTheFile(folder, name)) {
            for (const std::string& own : {beside->record(), beside->whole()})
                if (taken.empty() && Taken(folder, own)) taken = folder.pathOf(own);
            if (tryPlace(std::move(*beside), target, buffer, refusal)) {
                tellWhere(taken, path, notices);
                return;
            }
        } else {
            refusal = ENAMETOOLONG;
        }
        if (auto elsewhere = InStateFolder(name, st, true)) {
            if (tryPlace(std::move(*elsewhere), target, buffer, refusal)) {
                tellWhere(taken, path, notices);
                return;
            }
        }
        throw RuntimeError(refusal == EACCES || refusal == EPERM ? errnum::PermissionDenied
                                                                 : errnum::PathFileAccess,
                           std::string(std::strerror(refusal)) +
                               ": no folder takes a copy of the file's earlier content while "
                               "it is rewritten (its own folder, nor the state folder "
                               "$XDG_STATE_HOME or ~/.local/state)");
    }
    ~Backup() {
        if (place_ && !rewriting_) drop();
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    int fd() const { return fd_.get(); }
    std::string path() const { return place_->folder.pathOf(name_); }
    // The file is about to be touched: from here on the copy is the only whole old content.
    void rewriting() { rewriting_ = true; }
    void remove() {
        drop();
        place_.reset();
    }

private:
    static bool Taken(const Folder& folder, const std::string& name) {
        struct stat st;
        return ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
               errno != ENOENT;
    }

    void tellWhere(const std::string& taken, const std::string& path,
                   std::vector<std::string>& notices) const {
        if (taken.empty()) return;
        notices.push_back(taken + " is not this program's, so it was left as it is; while " +
                          path + " was rewritten, its earlier content was kept in " +
                          this->path());
    }

    // The copy first, then its record: a record without its copy is stale, never a copy
    // without its record taken for the user's.
    void drop() {
        const int dir = place_->folder.get();
        ::unlinkat(dir, name_.c_str(), 0);
        ::unlinkat(dir, place_->record().c_str(), 0);
        SyncFolder(place_->folder);
    }

    // True once the copy is whole in `place` with its record; false, with the reason in
    // `refusal`, when the place takes no file of the user's.
    bool tryPlace(BackupPlace place, int target, const CopyBuffer& buffer, int& refusal) {
        const auto refused = [&](int err) {
            refusal = err;
            if (err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG ||
                err == EEXIST)
                return false;
            throw systemError(err);  // ECANCELED among them: the program is ending
        };
        // A record there already is someone else's, or one of the program's for another
        // file that was under this name: both stay.
        if (Taken(place.folder, place.record())) return refused(EEXIST);
        std::string name = place.whole();
        for (int attempt = 0; Taken(place.folder, name); ++attempt) {
            if (attempt == 100) return refused(EEXIST);
            name = place.whole() + "-" + RandomSuffix();
        }

        int error = 0;
        std::unique_ptr<TempFile> copy = TempFile::create(place.folder, place.base, 0600, error);
        if (!copy) return refused(error);
        ContentSum sum;
        CopyContent(target, copy->fd(), buffer, ReplacementStage::BackupPartlyCopied, &sum);
        struct stat made;
        if (::fstat(copy->fd(), &made) != 0) throw systemError(errno);

        BackupRecord record;
        record.fileDev = file_.st_dev;
        record.fileIno = file_.st_ino;
        record.copyDev = made.st_dev;
        record.copyIno = made.st_ino;
        record.size = made.st_size;
        record.sum = sum.value();
        record.name = name;
        std::unique_ptr<TempFile> recordFile =
            TempFile::create(place.folder, place.base, 0600, error);
        if (!recordFile) return refused(error);
        const std::string text = record.text();
        WriteWholeOrRaise(recordFile->fd(), text.data(), text.size());
        recordFile->finish();
        recordFile->renameTo(place.record(), false);
        // The copy is read back if the rewrite fails. Taken once the record is done, so
        // that a save holds as few descriptors at once as it can: under a low open-file
        // limit every one counts.
        Descriptor fd(::fcntl(copy->fd(), F_DUPFD_CLOEXEC, 0));
        if (fd.get() < 0) {
            const int err = errno;
            ::unlinkat(place.folder.get(), place.record().c_str(), 0);
            throw systemError(err);
        }
        try {
            copy->finish();
            copy->renameTo(name, false);
        } catch (...) {
            // The copy goes with its temporary name; its record, without it, goes too.
            ::unlinkat(place.folder.get(), place.record().c_str(), 0);
            throw;
        }
        SyncFolder(place.folder);
        place_ = std::move(place);
        name_ = std::move(name);
        fd_ = std::move(fd);
        return true;
    }

    struct stat file_;
    std::optional<BackupPlace> place_;
    std::string name_;
    Descriptor fd_;
    bool rewriting_ = false;
};

// Writes the new content beside the file and renames it over the file, or to the new name.
class RenamingOutputFile : public OutputFile {
public:
    // `replaced` is the file being replaced, when there is one: a copy of its old content
    // that a stopped save left is no longer needed once it is replaced whole.
    RenamingOutputFile(std::unique_ptr<TempFile> temp, std::string name, std::string path,
                       std::optional<struct stat> replaced, std::vector<std::string> notices)
        : temp_(std::move(temp)),
          name_(std::move(name)),
          path_(std::move(path)),
          replaced_(replaced),
          notices_(std::move(notices)) {}
    void write(const char* data, std::size_t size) override { WriteWholeOrRaise(temp_->fd(), data, size); }
    void commit() override {
        temp_->finish();
        temp_->renameTo(name_, replaced_.has_value());
        SyncFolder(temp_->folder());
        if (replaced_) {
            const CopyBuffer buffer;
            SetRightStoppedSaves(temp_->folder(), name_, *replaced_, path_, -1, buffer, notices_);
        }
    }
    std::vector<std::string> notices() const override { return notices_; }

private:
    std::unique_ptr<TempFile> temp_;
    std::string name_;
    std::string path_;
    std::optional<struct stat> replaced_;
    std::vector<std::string> notices_;
};

// Writes the new content to a temporary file and, once it is complete, rewrites the file
// itself with it, the old content kept aside until the file holds the new one.
class RewritingOutputFile : public OutputFile {
public:
    // `target` is what the path named when the save began (a file found readable and
    // writable), opened again at commit and refused there if the path names another file
    // by then; unset for a link that reaches nothing yet: the file is then made through the
    // link at commit. Nothing of it is held open meanwhile, so that several outputs written
    // at once under a low open-file limit leave their commits room. `folder` and `name`
    // are where the path leads before the last link: the copy of the old content goes there.
    RewritingOutputFile(std::unique_ptr<TempFile> content, std::string path, Folder folder,
                        std::string name, std::optional<struct stat> target,
                        std::vector<std::string> notices)
        : content_(std::move(content)),
          path_(std::move(path)),
          folder_(std::move(folder)),
          name_(std::move(name)),
          expected_(target),
          notices_(std::move(notices)) {}
    void write(const char* data, std::size_t size) override {
        WriteWholeOrRaise(content_->fd(), data, size);
    }
    void commit() override {
        if (::fsync(content_->fd()) != 0) throw systemError(errno);
        ReplacementStageReached(ReplacementStage::ContentWritten);
        const CopyBuffer buffer;
        if (expected_) openAgain();
        else openThroughLink();
        struct stat st;
        if (::fstat(target_.get(), &st) != 0) throw systemError(errno);
        LockForRewrite(target_.get());
        Unfinished& u = unfinished();
        const SaveLock rewriting(u.rewriting);
        if (u.ended) throw systemError(ECANCELED);
        SetRightStoppedSaves(folder_, name_, st, path_, target_.get(), buffer, notices_);

        // The old content, safe on disk before the file is touched.
        Backup backup(folder_, name_, st, target_.get(), buffer, path_, notices_);
        ReplacementStageReached(ReplacementStage::BackupKept);
        backup.rewriting();
        try {
            CopyContent(content_->fd(), target_.get(), buffer,
                        ReplacementStage::FilePartlyRewritten);
        } catch (...) {
            putBack(backup, std::current_exception(), buffer);
        }
        ReplacementStageReached(ReplacementStage::FileRewritten);
        backup.remove();
        if (const int err = target_.close()) throw systemError(err);
    }
    std::vector<std::string> notices() const override { return notices_; }

private:
    // The rewrite failed: the old content goes back and the failure is raised again. Where
    // even that fails, however, the copy stays and the message names it.
    [[noreturn]] void putBack(Backup& backup, const std::exception_ptr& failure,
                              const CopyBuffer& buffer) {
        bool putBack = false;
        try {
            CopyContent(backup.fd(), target_.get(), buffer, ReplacementStage::RestorePartlyCopied);
            putBack = true;
        } catch (...) {
        }
        if (!putBack) {
            const auto [number, description] = Described(failure);
            throw RuntimeError(number,
                               description + "; the earlier content is kept in " + backup.path());
        }
        backup.remove();
        std::rethrow_exception(failure);
    }

    void openAgain() {
        target_ = Descriptor(::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (target_.get() < 0) throw systemError(errno);
        struct stat st;
        if (::fstat(target_.get(), &st) != 0) throw systemError(errno);
        if (!SameFile(st, *expected_))
            throw RuntimeError(errnum::PathFileAccess, "The file changed while it was being saved");
    }

    void openThroughLink() {
        // The kernel follows the link and makes the file it names, as ">" would.
        target_ = Descriptor(
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        if (target_.get() < 0) throw systemError(errno);
        struct stat st;
        if (::fstat(target_.get(), &st) != 0) throw systemError(errno);
        if (!S_ISREG(st.st_mode))
            throw RuntimeError(errnum::PathFileAccess, "The file changed while it was being saved");
    }

    std::unique_ptr<TempFile> content_;
    std::string path_;
    Folder folder_;
    std::string name_;
    std::optional<struct stat> expected_;
    Descriptor target_;
    std::vector<std::string> notices_;
};

// A device or a FIFO is written where it is: it keeps no content that a failed save could
// spoil, and renaming a file over it would put a plain file where the device node was
// (as root, over /dev/null for everyone).
class InPlaceOutputFile : public OutputFile {
public:
    explicit InPlaceOutputFile(Descriptor fd) : fd_(std::move(fd)) {}
    void write(const char* data, std::size_t size) override { WriteWholeOrRaise(fd_.get(), data, size); }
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
    if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || !SameFile(named, st) || st.st_nlink != 1 ||
        st.st_uid != ::geteuid())
        return nullptr;
    // The folder lets the user make a file of the same owner, group, mode and kinds of
    // extended attributes.
    int error = 0;
    std::unique_ptr<TempFile> twin = TempFile::create(folder, name, 0600, error);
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
std::unique_ptr<TempFile> ContentFileFor(const Folder& folder, const std::string& name) {
    int error = 0;
    if (auto beside = TempFile::create(folder, name, 0600, error)) return beside;
    if (error == ECANCELED) throw systemError(error);
    std::unique_ptr<TempFile> elsewhere =
        TempFile::create(OpenTemporaryFolder(), name, 0600, error);
    if (!elsewhere) throw systemError(error);
    return elsewhere;
}

// Removes what saves of the file `name` in `folder` left when they were killed: in its
// folder, in the temporary folder and, for a file there already (`st`), in the state
// folder. Answers what it removed, one line each.
std::vector<std::string> RemoveKilledSavesFilesOf(const Folder& folder, const std::string& name,
                                                  const struct stat* st) {
    std::vector<std::string> notices;
    RemoveKilledSavesFiles(folder, name, notices);
    try {
        RemoveKilledSavesFiles(OpenTemporaryFolder(), name, notices);
    } catch (const RuntimeError&) {
        // No temporary folder: no save put anything there.
    }
    if (st)
        if (const auto state = InStateFolder(name, *st, false))
            RemoveKilledSavesFiles(state->folder, state->base, notices);
    return notices;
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
        auto [folderPath, name] = SplitPath(path);
        if (path.empty()) throw systemError(ENOENT);
        if (name.empty() || name == "." || name == "..") throw systemError(EISDIR);
        Folder folder = OpenFolderByPath(folderPath);
        struct stat link;
        if (::fstatat(folder.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            // A link to nothing: the file it names is made through it at commit.
            auto notices = RemoveKilledSavesFilesOf(folder, name, nullptr);
            std::unique_ptr<TempFile> content = ContentFileFor(folder, name);
            return std::make_unique<RewritingOutputFile>(std::move(content), path,
                                                         std::move(folder), std::move(name),
                                                         std::nullopt, std::move(notices));
        }
        // A new file gets what ">" would give it: 0666 less the umask or the folder's
        // default ACL. Where the folder refuses it, ">" would fail the same way.
        auto notices = RemoveKilledSavesFilesOf(folder, name, nullptr);
        int error = 0;
        std::unique_ptr<TempFile> fresh = TempFile::create(folder, name, 0666, error);
        if (!fresh) throw systemError(error);
        return std::make_unique<RenamingOutputFile>(std::move(fresh), std::move(name), path,
                                                    std::nullopt, std::move(notices));
    }

    struct stat st;
    if (::fstat(target.get(), &st) != 0) throw systemError(errno);
    if (!S_ISREG(st.st_mode)) {
        ::fcntl(target.get(), F_SETFL, ::fcntl(target.get(), F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<InPlaceOutputFile>(std::move(target));
    }
    auto [folderPath, name] = SplitPath(path);
    Folder folder = OpenFolderByPath(folderPath);
    auto notices = RemoveKilledSavesFilesOf(folder, name, &st);
    if (std::unique_ptr<TempFile> twin = TwinFor(folder, name, target.get(), st))
        return std::make_unique<RenamingOutputFile>(std::move(twin), std::move(name), path, st,
                                                    std::move(notices));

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
    both.close();
    target.close();
    std::unique_ptr<TempFile> content = ContentFileFor(folder, name);
    return std::make_unique<RewritingOutputFile>(std::move(content), path, std::move(folder),
                                                 std::move(name), again, std::move(notices));
}

void DiscardUnfinishedReplacements() {
    Unfinished& u = unfinished();
    const SaveLock rewriting(u.rewriting);
    const SaveLock lock(u.files);
    TempFile::discardAllLocked();
}

void EndReplacements() {
    Unfinished& u = unfinished();
    const SaveLock rewriting(u.rewriting);
    const SaveLock lock(u.files);
    u.ended = true;
    TempFile::discardAllLocked();
}

}  // namespace tally
