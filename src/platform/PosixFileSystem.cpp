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
    // A share seen before stays one, gone or not: a "no" from below it is confirmed.
    if (shares_->any() && shares_->find(path)) return true;
    std::string where = HasNul(path) || path.empty() ? std::string(".") : path;
    if (where.size() >= PATH_MAX) where.resize(PATH_MAX - 1);
    for (std::size_t names = 1;; names *= 2) {
        unsigned long type = 0;
        if (typeOf(where, type) == 0) {
            const bool remote = TypeAnswersOverTheWire(type);
            if (remote) noteShare(where);
            return remote;
        }
        if (where == "/" || where == ".") return false;
        for (std::size_t cut = 0; cut < names && where != "/" && where != "."; ++cut) where = ParentText(where);
    }
}

// A relative path below a base folder is asked through a descriptor opened from it.
int PosixFileSystem::typeOf(const std::string& where, unsigned long& type) {
    if (base_ == AT_FDCWD || where.front() == '/')
        return Uninterrupted([&] { return calls_.fileSystemType(-1, where.c_str(), type); });
    const int fd = Uninterrupted([&] { return calls_.open(base_, where.c_str(), O_PATH); });
    if (fd < 0) return -1;
    const int result = Uninterrupted([&] { return calls_.fileSystemType(fd, nullptr, type); });
    calls_.close(fd);
    return result;
}

// Once per share, a few questions: what the folder is, and how far up the share reaches.
void PosixFileSystem::noteShare(const std::string& where) {
    std::string witness = where;
    struct stat st;
    if (Uninterrupted([&] { return calls_.stat(base_, witness.c_str(), st, 0); }) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        witness = ParentText(witness);
        if (Uninterrupted([&] { return calls_.stat(base_, witness.c_str(), st, 0); }) != 0 || !S_ISDIR(st.st_mode))
            return;
    }
    std::string root = witness;
    while (root != "/" && root != ".") {
        const std::string parent = ParentText(root);
        unsigned long type = 0;
        if (typeOf(parent, type) != 0 || !TypeAnswersOverTheWire(type)) break;
        root = parent;
    }
    shares_->add({std::move(root), std::move(witness), static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino)});
}

std::size_t PosixFileSystem::shareOf(const std::string& path) { return shares_->any() ? shares_->find(path) : 0; }

int PosixFileSystem::confirmShare(std::size_t index) {
    const ShareWitnesses::Share share = shares_->get(index);
    struct stat st;
    int error = ENOTCONN;
    if (Uninterrupted([&] { return calls_.stat(base_, share.witness.c_str(), st, 0); }) == 0) {
        if (static_cast<unsigned long long>(st.st_dev) == share.device &&
            static_cast<unsigned long long>(st.st_ino) == share.inode)
            return 0;
    } else if (!Presence::IsAnswerAboutName(errno)) {
        // The share did not answer: nothing to learn from asking it more.
        return errno;
    }
    // Gone, or another folder: the mount went and what lay beneath shows through, unless
    // the share's topmost folder is on a share still.
    unsigned long type = 0;
    if (typeOf(share.root, type) != 0 || !TypeAnswersOverTheWire(type) ||
        Uninterrupted([&] { return calls_.stat(base_, share.root.c_str(), st, 0); }) != 0 || !S_ISDIR(st.st_mode))
        return error;
    const bool sameMount = static_cast<unsigned long long>(st.st_dev) == share.device;
    shares_->reseat(index, {share.root, share.root, static_cast<unsigned long long>(st.st_dev),
                            static_cast<unsigned long long>(st.st_ino)});
    return sameMount ? 0 : error;
}

bool PosixFileSystem::answersFromShare(const std::string& path, std::size_t share) {
    struct stat st;
    const int flags = links() == Links::AsItself ? AT_SYMLINK_NOFOLLOW : 0;
    return Uninterrupted([&] { return calls_.stat(base_, path.c_str(), st, flags); }) == 0 &&
           static_cast<unsigned long long>(st.st_dev) == shares_->get(share).device;
}

std::size_t ShareWitnesses::find(std::string_view path) const {
    const std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k < shares_.size(); ++k) {
        const std::string& root = shares_[k].root;
        // "." holds every relative path; "/" every absolute one.
        if (root == ".") {
            if (!path.empty() && path.front() != '/') return k + 1;
            continue;
        }
        if (path.compare(0, root.size(), root) != 0) continue;
        if (path.size() == root.size() || root.back() == '/' || path[root.size()] == '/') return k + 1;
    }
    return 0;
}

void ShareWitnesses::add(Share share) {
    if (find(share.root) || find(share.witness)) return;
    const std::lock_guard lock(mutex_);
    shares_.push_back(std::move(share));
    any_.store(true, std::memory_order_release);
}

ShareWitnesses::Share ShareWitnesses::get(std::size_t share) const {
    const std::lock_guard lock(mutex_);
    return shares_.at(share - 1);
}

void ShareWitnesses::reseat(std::size_t share, Share now) {
    const std::lock_guard lock(mutex_);
    shares_.at(share - 1) = std::move(now);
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
