#include "batch/StandardStreamsFileSystem.h"

#include "batch/BatchOptions.h"
#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tally::batch {
namespace {

// Standard input is read through a duplicate, so closing the list file leaves fd 0 alone.
int DuplicateStandardInput() {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw systemError(errno);
    return fd;
}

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
        std::string pending;
        pending.swap(buffer_);
        WriteAll(STDOUT_FILENO, pending.data(), pending.size());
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
    if (standsIn(path) && stream_ == Stream::Input) return std::make_unique<FdInputFile>(DuplicateStandardInput());
    if (standsIn(path)) throw systemError(EBADF);
    return real_.openForReading(path);
}

std::unique_ptr<OutputFile> StandardStreamsFileSystem::replaceFile(const std::string& path) {
    if (standsIn(path) && stream_ == Stream::Output) return std::make_unique<StandardOutput>();
    if (standsIn(path)) throw systemError(EBADF);
    return real_.replaceFile(path);
}

}  // namespace tally::batch
