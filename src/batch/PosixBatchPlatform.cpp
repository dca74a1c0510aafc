// BatchPlatform on POSIX systems.
#include "batch/BatchPlatform.h"

#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tally::batch {

// The running program's folder, read from the /proc/self/exe link; if readlink fails the answer is
// ".".
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0) return ".";
    path.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    // A program at /tally-check has its slash at 0 and gives "/"; /usr/bin/tally-check gives
    // "/usr/bin".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseFolder::open(const std::string& path) {
    // Retried while interrupted; an empty return means the folder is open, otherwise the system's
    // reason text.
    do fd_ = Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (fd_.get() < 0 && errno == EINTR);
    return fd_.get() < 0 ? std::strerror(errno) : "";
}

void BaseFolder::applyTo(PlatformFileSystem& fs) const { fs.setBase(fd_.get()); }

// Empty when the path, looked up from the base folder, exists and, if it is a folder, can be
// opened and read.
std::string WhyNotThere(const PlatformFileSystem& fs, const std::string& path, bool needFolder) {
    const int base = fs.base();
    struct stat st;
    if (::fstatat(base, path.c_str(), &st, 0) != 0) return std::strerror(errno);
    if (needFolder && !S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (!S_ISDIR(st.st_mode)) return "";
    const int fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    DIR* const folder = ::fdopendir(fd);
    if (folder == nullptr) {
        // errno is saved before close can change it.
        const int why = errno;
        ::close(fd);
        return std::strerror(why);
    }
    // Cleared so that a null from readdir can be told apart: the end of the folder leaves errno 0,
    // a read failure sets it.
    errno = 0;
    const bool listed = ::readdir(folder) != nullptr || errno == 0;
    const int why = errno;
    ::closedir(folder);
    return listed ? "" : std::strerror(why);
}

std::string ListArgumentKind(const std::string& path, bool& stream) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    // Anything but a regular file or a folder, such as a FIFO or a device, is read as a stream;
    // stream is left as it was when stat fails.
    stream = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    return "";
}

// Opening a FIFO waits for its writer, as cat's does.
std::unique_ptr<InputFile> OpenStream(const std::string& path) {
    int fd;
    // Retried while interrupted; any other failure is thrown as a system error.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw systemError(errno);
    return std::make_unique<FdInputFile>(Descriptor(fd));
}

}  // namespace tally::batch
