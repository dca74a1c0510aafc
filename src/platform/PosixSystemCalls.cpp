/*
 * Carries out the system-call interface with Linux calls, each relative to an open folder
 * descriptor `at`, and hands out one process-wide instance through SystemCalls::real().
 */
#include "platform/SystemCalls.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tally {
namespace {

class PosixSystemCalls final : public SystemCalls {
public:
    // Every descriptor opened here gets O_CLOEXEC, so none is inherited by a program started with
    // exec.
    int open(int at, const char* name, int flags) override { return ::openat(at, name, flags | O_CLOEXEC); }

    int openFolderNoLinks(int at, const char* name) override {
#ifdef SYS_openat2
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        // Any symbolic link met while resolving `name` makes the call fail, with ELOOP.
        how.resolve = RESOLVE_NO_SYMLINKS;
        return static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
#else
        // Built without openat2, the call fails as a kernel without it would.
        errno = ENOSYS;
        return -1;
#endif
    }

    int stat(int at, const char* name, struct stat& st, int flags) override {
        return ::fstatat(at, name, &st, flags);
    }

    // F_OK asks only whether the name exists; flags 0 follows a final link.
    int access(int at, const char* name) override { return ::faccessat(at, name, F_OK, 0); }

    long readEntries(int fd, char* buffer, std::size_t size) override {
        return static_cast<long>(::getdents64(fd, buffer, size));
    }

    int fileSystemType(int fd, const char* name, unsigned long& type) override {
        struct statfs info;
        // A negative descriptor asks by `name`; `type` is written only on success.
        const int result = fd >= 0 ? ::fstatfs(fd, &info) : ::statfs(name, &info);
        if (result == 0) type = static_cast<unsigned long>(info.f_type);
        return result;
    }

    int close(int fd) override { return ::close(fd); }
};

}  // namespace

SystemCalls& SystemCalls::real() {
    // Built once, on the first call, even when threads race to make it.
    static PosixSystemCalls calls;
    return calls;
}

}  // namespace tally
