#include "platform/PosixFileSystem.h"

#include "platform/FdFiles.h"
#include "platform/PathText.h"
#include "platform/PosixVolume.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace tally {
namespace {

bool nameIsHidden(const std::string& path) {
    const std::string trimmed = WithoutTrailingSeparators(path);
    const std::size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
}

}  // namespace

bool IsRootPath(const std::string& path) {
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

Presence PosixFileSystem::presence(const std::string& path, bool folder) {
    if (HasNul(path)) return Presence::absent();
    if (links_ == Links::AsItself) {
        // The lookup does not follow a final link, so a link is there, dangling or not,
        // and is no folder, whatever it points to.
        struct stat st;
        if (Uninterrupted([&] { return calls_.stat(base_, path.c_str(), st, AT_SYMLINK_NOFOLLOW); }) != 0)
            return Presence::failed(errno);
        return Presence::of(!folder || S_ISDIR(st.st_mode));
    }
    if (folder) {
        // "PATH/" resolves only to a folder (links followed), so the lookup alone answers,
        // without reading and copying the attributes; "" and a path at the length limit
        // are asked as they are.
        if (!path.empty() && path.size() + 1 < PATH_MAX) {
            const std::string withSlash = path.back() == '/' ? path : path + '/';
            if (Uninterrupted([&] { return calls_.access(base_, withSlash.c_str()); }) == 0)
                return Presence::present();
            return Presence::failed(errno);
        }
        struct stat st;
        if (Uninterrupted([&] { return calls_.stat(base_, path.c_str(), st, 0); }) != 0)
            return Presence::failed(errno);
        return Presence::of(S_ISDIR(st.st_mode));
    }
    // access(F_OK) succeeds exactly when stat() would (the same lookup, links followed)
    // but leaves out reading and copying the attributes, a tenth of the cost of a check
    // run. The program is never set-user-ID, so real and effective IDs are the same.
    return Uninterrupted([&] { return calls_.access(base_, path.c_str()); }) == 0 ? Presence::present()
                                                                                : Presence::failed(errno);
}

int PosixFileSystem::attributes(const std::string& path) {
    if (HasNul(path)) throw systemError(ENOENT);
    struct stat st;
    if (Uninterrupted([&] { return calls_.stat(base_, path.c_str(), st, 0); }) != 0) throw systemError(errno);
    int value = 0;
    if (!(st.st_mode & S_IWUSR)) value |= attr::ReadOnly;
    if (nameIsHidden(path)) value |= attr::Hidden;
    value |= S_ISDIR(st.st_mode) ? attr::Directory : attr::Archive;
    struct stat lst;
    const std::string name = WithoutTrailingSeparators(path);
    if (Uninterrupted([&] { return calls_.stat(base_, name.c_str(), lst, AT_SYMLINK_NOFOLLOW); }) == 0 &&
        S_ISLNK(lst.st_mode))
        value |= attr::ReparsePoint;
    return value;
}

// Whether the file system of the nearest folder up the path that answers is a share: a
// path that does not exist lies where its existing part lies. Only the text is cut; the
// kernel resolves. Each step up cuts twice as many names as the one before, so a path of
// thousands of names below a missing folder costs a few lookups, not one per name.
bool PosixFileSystem::answersOverTheWire(const std::string& path) {
    std::string where = HasNul(path) || path.empty() ? std::string(".") : path;
    if (where.size() >= PATH_MAX) where.resize(PATH_MAX - 1);
    // A relative path below a base folder is asked through a descriptor opened from it.
    const auto typeOf = [&](unsigned long& type) {
        if (base_ == AT_FDCWD || where.front() == '/')
            return Uninterrupted([&] { return calls_.fileSystemType(-1, where.c_str(), type); });
        const int fd = Uninterrupted([&] { return calls_.open(base_, where.c_str(), O_PATH); });
        if (fd < 0) return -1;
        const int result = Uninterrupted([&] { return calls_.fileSystemType(fd, nullptr, type); });
        calls_.close(fd);
        return result;
    };
    for (std::size_t names = 1;; names *= 2) {
        unsigned long type = 0;
        if (typeOf(type) == 0) return TypeAnswersOverTheWire(type);
        if (where == "/" || where == ".") return false;
        for (std::size_t cut = 0; cut < names && where != "/" && where != "."; ++cut) {
            while (where.size() > 1 && where.back() == '/') where.pop_back();
            const std::size_t slash = where.rfind('/');
            if (slash == std::string::npos) where.assign(1, '.');
            else where.resize(slash == 0 ? 1 : slash);
        }
    }
}

unsigned PosixFileSystem::questionsInFlight(const std::string& path) {
    if (InFlightIsSet()) return InFlightFor(false);
    return InFlightFor(answersOverTheWire(path));
}

std::unique_ptr<InputFile> PosixFileSystem::openForReading(const std::string& path) {
    if (HasNul(path)) throw systemError(ENOENT);
    // O_NONBLOCK so that a FIFO without a writer cannot hang the window at open.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw systemError(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw systemError(errno);
    if (S_ISDIR(st.st_mode)) throw systemError(EISDIR);
    // A FIFO, socket or device is no list file, and no errno says so plainly.
    if (!S_ISREG(st.st_mode)) throw RuntimeError(errnum::PathFileAccess, "Not a regular file");
    // O_NONBLOCK stays: it changes nothing for a file on disk, and a regular file whose
    // reads would wait for ever (/proc/kmsg) fails its read instead.
    return std::make_unique<FdInputFile>(std::move(fd));
}

}  // namespace tally
