/*
 * Writes UTF-8 text to a standard handle. A console gets UTF-16 through WriteConsoleW, and a UTF-8
 * sequence cut at the end of one write is held back until the next write completes it. A pipe or
 * file gets the bytes, with lone LFs made CR LF when asked. Failed writes become a RuntimeError
 * built from the thread's last error.
 */
#include "platform/win32/ConsoleText.h"

#include "platform/RuntimeError.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

namespace tally {
namespace {

HANDLE StandardHandle(int fd) {
    return ::GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsoleHandle(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

[[noreturn]] void Fail() {
    const int err = LastError();
    throw RuntimeError(err == EACCES ? errnum::PermissionDenied : errnum::PathFileAccess, ErrorText(err));
}

void WriteBytes(HANDLE h, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD put = 0;
        // WriteFile takes a DWORD count, so at most 1 GiB goes per call, and a partial write
        // resumes where it stopped.
        if (!::WriteFile(h, data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &put, nullptr)) Fail();
        data += put;
        size -= put;
    }
}

// The length of the start of `text` that ends on a whole UTF-8 sequence: a sequence cut by
// the end waits for its rest.
std::size_t WholeSequences(std::string_view text) {
    std::size_t back = 0;
    while (back < text.size() && back < 3 && (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == text.size()) return text.size();
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Example: text ending E2 82 gives back 1, and lead E2 needs 3 bytes, so the last 2 bytes
    // wait; a complete sequence passes whole.
    return length > back + 1 ? text.size() - 1 - back : text.size();
}

}  // namespace

bool IsConsole(int fd) { return IsConsoleHandle(StandardHandle(fd)); }

StandardText::StandardText(int fd, bool crLf)
    : handle_(StandardHandle(fd)), console_(IsConsoleHandle(handle_)), crLf_(crLf) {}

void StandardText::write(const char* data, std::size_t size) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        Fail();
    }
    if (console_) {
        carry_.append(data, size);
        const std::size_t whole = WholeSequences(carry_);
        const std::wstring wide = WideFromUtf8(std::string_view(carry_).substr(0, whole));
        carry_.erase(0, whole);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD put = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            // A write of zero units counts as failure, so the loop cannot spin for ever.
            if (!::WriteConsoleW(handle_, wide.data() + at, chunk, &put, nullptr) || put == 0) Fail();
            at += put;
        }
        return;
    }
    if (!crLf_) {
        WriteBytes(handle_, data, size);
        return;
    }
    std::string text;
    text.reserve(size + size / 16);
    for (std::size_t i = 0; i < size; ++i) {
        // Within this write, an LF already preceded by CR is left alone, so CR LF never becomes CR
        // CR LF.
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) text += '\r';
        text += data[i];
    }
    WriteBytes(handle_, text.data(), text.size());
}

}  // namespace tally
