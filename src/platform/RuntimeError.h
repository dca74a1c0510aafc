// The one run-time error type: an error number and the system's description of it.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace tally {

/// Error numbers the program tells apart. Everything else carries its own number.
namespace errnum {
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DialogBufferTooSmall = 20476;
inline constexpr int IndexOutOfBounds = 35600;
}  // namespace errnum

/// Raised by the platform layer and by bounds-checked list access; the uniform error
/// trap turns it into the "Application Error" report, the batch tool into a stderr line.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const std::string& description)
        : std::runtime_error(description), number_(number), reason_(description) {}
    /// A failure about one file or folder: the description ends with its path.
    RuntimeError(int number, const std::string& reason, const std::string& path)
        : std::runtime_error(reason + ": " + path), number_(number), reason_(reason), path_(path) {}
    int number() const { return number_; }
    std::string description() const { return what(); }
    /// The description without the path.
    const std::string& reason() const { return reason_; }
    /// The file or folder the failure is about, or "".
    const std::string& path() const { return path_; }

private:
    int number_;
    std::string reason_;
    std::string path_;
};

/// A folder could not be opened because the process (EMFILE) or the system (ENFILE) ran
/// out of descriptors: a caller that holds folders open may let them go and ask again.
class OutOfDescriptors : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

/// Raises the exception being handled again, naming `path` when it is a RuntimeError that
/// names no path of its own; for a caller that knows what a failure deep below was about.
[[noreturn]] void RethrowAbout(const std::string& path);

/// A RuntimeError for a failed system call: EACCES/EPERM become 70, ENOENT/ENOTDIR 76,
/// anything else 75; the description is strerror(err).
RuntimeError systemError(int err);
/// The system's description of an error number: strerror(err), or on Windows the system's
/// message for a Win32 error code the number carries.
std::string ErrorText(int err);
RuntimeError systemError(int err, const std::string& path);

/// What a failure was, for a message that adds to it: a RuntimeError's number and
/// description, out of memory as such, and anything else as a file access error.
std::pair<int, std::string> Described(const std::exception_ptr& failure);

}  // namespace tally
