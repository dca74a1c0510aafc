/*
 * Translates Win32 error codes into the program's error numbers, and those numbers back into
 * message text. A few codes become errno values. Every other code keeps its low 16 bits under the
 * kWin32Error tag. ErrorText uses that tag to choose between strerror and the system's
 * FormatMessageW text.
 */
#include "platform/win32/Win32Errors.h"

#include "platform/win32/WideText.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace tally {

int ErrorFromWin32(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_DIRECTORY:  // a file where the path needs a folder
        return ENOTDIR;
    case ERROR_INVALID_NAME:  // "a?b", "a\0b", a file name followed by "\"
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        // Only the low 16 bits are kept. For example, code 1231 becomes 0x20000000 | 0x4CF.
        return kWin32Error | static_cast<int>(code & 0xFFFF);
    }
}

int LastError() { return ErrorFromWin32(::GetLastError()); }

std::string ErrorText(int error) {
    // Without the tag bit, the number is a plain errno value.
    if (!(error & kWin32Error)) return std::strerror(error);
    // Clearing the tag bit gives back the Win32 code.
    const DWORD code = static_cast<DWORD>(error & ~kWin32Error);
    wchar_t* text = nullptr;
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    // size counts the characters written, not the terminator.
    if (size > 0 && text != nullptr) message = Utf8FromWide(std::wstring_view(text, size));
    // A buffer allocated by FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER must be freed with
    // LocalFree.
    if (text != nullptr) ::LocalFree(text);
    // The system's messages end in ".\r\n"; the program's own go without.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    // When the system has no text for the code, the message falls back to the code in decimal.
    if (message.empty()) message = "Windows error " + std::to_string(code);
    return message;
}

}  // namespace tally
