#include "batch/StandardStreams.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <cerrno>

#ifdef _WIN32
#include "platform/win32/ConsoleText.h"
#include "platform/win32/Win32Errors.h"

#include <algorithm>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tally::batch {
namespace {

#ifdef _WIN32
// The standard handles themselves, past the C runtime's text mode, which would turn the
// results' CR LF into CR CR LF and end a list at its first Ctrl+Z.
class StandardOutput : public OutputFile {
public:
    StandardOutput() : text_(1, false) {}
    void write(const char* data, std::size_t size) override { text_.write(data, size); }
    void commit() override {}

private:
    StandardText text_;
};

class StandardInput : public InputFile {
public:
    explicit StandardInput(HANDLE h) : h_(h) {}
    std::size_t read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        if (::ReadFile(h_, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr))
            return got;
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer is done
        const int err = ErrorFromWin32(code);
        throw RuntimeError(err == EACCES ? errnum::PermissionDenied : errnum::PathFileAccess, ErrorText(err));
    }

private:
    HANDLE h_;  // the process's own: never closed here
};

}  // namespace

std::unique_ptr<InputFile> OpenStandardInput() {
    const HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        throw RuntimeError(errnum::PathFileAccess, "There is no standard input");
    return std::make_unique<StandardInput>(h);
}
#else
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
#endif

std::unique_ptr<OutputFile> OpenStandardOutput() { return std::make_unique<StandardOutput>(); }

}  // namespace tally::batch
