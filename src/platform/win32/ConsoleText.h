// Text to standard output and standard error on Windows: a console is written in UTF-16,
// so that every name shows as it is whatever the console's code page; a pipe or a file
// gets the program's UTF-8 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tally {

/// Whether the C runtime descriptor `fd` (0, 1, 2) is a console (GetConsoleMode answers).
/// The NUL device is none, though the C runtime's isatty says it is.
bool IsConsole(int fd);

/// Writes UTF-8 text to one of the standard handles, the whole of it or a RuntimeError.
class StandardText {
public:
    /// `fd` is 1 or 2. With `crLf`, each LF goes into a pipe or file as CR LF (messages,
    /// as Windows text ends its lines); without it the bytes go as they are (results, whose
    /// lines end as their format says).
    StandardText(int fd, bool crLf);
    void write(const char* data, std::size_t size);
    bool console() const { return console_; }

private:
    void* handle_;
    bool console_;
    bool crLf_;
    std::string carry_;  // a UTF-8 sequence cut by the end of the last write
};

}  // namespace tally
