#include "platform/FdFiles.h"

#include "platform/RuntimeError.h"

#include <cerrno>
#include <unistd.h>

namespace tally {

void WriteWholeOrRaise(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            throw systemError(errno);
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

std::size_t FdInputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        // Only a file opened without waiting gets this: it has nothing to read now and
        // would have kept the reader waiting.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            throw RuntimeError(errnum::PathFileAccess, "The file cannot be read without waiting");
        if (errno != EINTR) throw systemError(errno);
    }
}

}  // namespace tally
