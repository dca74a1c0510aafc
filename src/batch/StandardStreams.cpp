#include "batch/StandardStreams.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tally::batch {
namespace {

// The results writer already hands over large pieces, so they go straight out.
class StandardOutput : public OutputFile {
public:
    void write(const char* data, std::size_t size) override { WriteWholeOrRaise(STDOUT_FILENO, data, size); }
    void commit() override {}
};

}  // namespace

std::unique_ptr<InputFile> OpenStandardInput() {
    Descriptor fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
    if (fd.get() < 0) throw systemError(errno);
    return std::make_unique<FdInputFile>(std::move(fd));
}

std::unique_ptr<OutputFile> OpenStandardOutput() { return std::make_unique<StandardOutput>(); }

}  // namespace tally::batch
