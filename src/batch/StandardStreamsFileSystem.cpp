#include "batch/StandardStreamsFileSystem.h"

#include "batch/BatchOptions.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tally::batch {
namespace {

// Standard input is read through a duplicate, so closing the list file leaves fd 0 alone.
class StandardInput : public InputFile {
public:
    StandardInput() : fd_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)) {
        if (fd_ < 0) throw systemError(errno);
    }
    ~StandardInput() override { ::close(fd_); }
    std::size_t read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw systemError(errno);
        }
    }

private:
    int fd_;
};

// Standard output cannot be replaced, only written: what is written goes out in large
// pieces, and commit() sends the rest. A stream has no earlier content to protect.
class StandardOutput : public OutputFile {
public:
    void write(const char* data, std::size_t size) override {
        buffer_.append(data, size);
        if (buffer_.size() >= kFlushAt) flush();
    }
    void commit() override { flush(); }

private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t put = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                buffer_.clear();
                throw systemError(err);
            }
            done += static_cast<std::size_t>(put);
        }
        buffer_.clear();
    }
    std::string buffer_;
};

}  // namespace

bool StandardStreamsFileSystem::standsIn(const std::string& path) const {
    return stream_ != Stream::None && path == kStandardStream;
}

bool StandardStreamsFileSystem::exists(const std::string& path) {
    return standsIn(path) || real_.exists(path);
}

bool StandardStreamsFileSystem::isDirectory(const std::string& path) {
    return !standsIn(path) && real_.isDirectory(path);
}

int StandardStreamsFileSystem::attributes(const std::string& path) {
    return standsIn(path) ? attr::Archive : real_.attributes(path);
}

bool StandardStreamsFileSystem::isOpenableFile(const std::string& path) {
    return standsIn(path) || real_.isOpenableFile(path);
}

std::unique_ptr<InputFile> StandardStreamsFileSystem::openForReading(const std::string& path) {
    if (standsIn(path) && stream_ == Stream::Input) return std::make_unique<StandardInput>();
    if (standsIn(path)) throw systemError(EBADF);
    return real_.openForReading(path);
}

std::unique_ptr<OutputFile> StandardStreamsFileSystem::replaceFile(const std::string& path) {
    if (standsIn(path) && stream_ == Stream::Output) return std::make_unique<StandardOutput>();
    if (standsIn(path)) throw systemError(EBADF);
    return real_.replaceFile(path);
}

}  // namespace tally::batch
