#include "batch/StandardStreams.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tally::batch {
namespace {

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

std::unique_ptr<InputFile> OpenStandardInput() {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw systemError(errno);
    return std::make_unique<FdInputFile>(fd);
}

std::unique_ptr<OutputFile> OpenStandardOutput() { return std::make_unique<StandardOutput>(); }

}  // namespace tally::batch
