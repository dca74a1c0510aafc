// The few system calls the file-system questions are made of, behind one narrow interface,
// so that a test can answer any of them with any error and every fault test still runs the
// code the program runs. Each call has the kernel's contract: -1 (or a negative count) with
// errno set on failure. Nothing here retries, follows or resolves anything on its own.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

struct statfs;

namespace tally {

/// The calls by kind, for a test that faults one kind of call.
enum class SystemCall : unsigned char {
    Open,         ///< openat()
    OpenNoLinks,  ///< openat2() with RESOLVE_NO_SYMLINKS
    Stat,         ///< fstatat()
    Access,       ///< faccessat(F_OK)
    ReadEntries,  ///< getdents64()
    FsType,       ///< fstatfs() / statfs()
    Close,        ///< close()
};

class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    /// openat(at, name, flags | O_CLOEXEC).
    virtual int open(int at, const char* name, int flags) = 0;
    /// openat2(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC) following no symbolic link
    /// anywhere on `name`; ENOSYS where the kernel cannot open so.
    virtual int openFolderNoLinks(int at, const char* name) = 0;
    /// fstatat(at, name, st, flags).
    virtual int stat(int at, const char* name, struct stat& st, int flags) = 0;
    /// faccessat(at, name, F_OK, 0).
    virtual int access(int at, const char* name) = 0;
    /// getdents64(fd, buffer, size): bytes of dirent64 records, 0 at the end.
    virtual long readEntries(int fd, char* buffer, std::size_t size) = 0;
    /// The type (f_type) of the file system that holds the open `fd`, or, with fd -1,
    /// the path `name`.
    virtual int fileSystemType(int fd, const char* name, unsigned long& type) = 0;
    virtual int close(int fd) = 0;

    /// The kernel's.
    static SystemCalls& real();
};

}  // namespace tally
