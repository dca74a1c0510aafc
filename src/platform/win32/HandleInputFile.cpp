/*
 * Reads from a Win32 handle for InputFile users. ReadFromHandle makes one ReadFile call and treats
 * a broken pipe as the end of input, while HandleInputFile owns its handle, reads through
 * ReadFromHandle and closes the handle on destruction.
 */
#include "platform/win32/HandleInputFile.h"

#include "platform/RuntimeError.h"
#include "platform/win32/Win32Errors.h"

#include <windows.h>

namespace tally {

std::size_t ReadFromHandle(void* handle, char* buffer, std::size_t size) {
    DWORD got = 0;
    // ReadFile takes a DWORD count, so one call asks for at most 1 GiB; a larger size gets a short
    // read, which "up to size" allows.
    const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!::ReadFile(handle, buffer, ask, &got, nullptr)) {
        // A pipe whose writer has closed it is at its end.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        throw systemError(LastError());
    }
    return got;
}

namespace {

class HandleInputFile : public InputFile {
public:
    explicit HandleInputFile(HANDLE handle) : handle_(handle) {}
    ~HandleInputFile() override { ::CloseHandle(handle_); }
    std::size_t read(char* buffer, std::size_t size) override { return ReadFromHandle(handle_, buffer, size); }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<InputFile> InputFileOver(void* handle) { return std::make_unique<HandleInputFile>(handle); }

}  // namespace tally
