// Reading and writing through plain file descriptors, the pieces every file of the
// program's own is made of.
#pragma once

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>
#include <utility>

namespace tally {

/// A descriptor that is closed when it goes out of scope: the one owner of the descriptor,
/// handed on by moving. Wrap a descriptor in one as soon as it is opened, so that no
/// allocation or exception after the open can leak it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes it and answers close()'s error (0 when none): a file system may report a
    // failed write only here.
    int close() {
        const int fd = release();
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

/// The program's one write loop: writes all of `data` at the descriptor's offset, going
/// on after short writes and interruptions (EINTR), or raises RuntimeError with the
/// system's message.
void WriteWholeOrRaise(int fd, const char* data, std::size_t size);

/// An input file over a descriptor it owns and closes.
class FdInputFile : public InputFile {
public:
    explicit FdInputFile(Descriptor fd) : fd_(std::move(fd)) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    Descriptor fd_;
};

}  // namespace tally
