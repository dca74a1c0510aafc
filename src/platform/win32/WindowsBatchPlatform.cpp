// BatchPlatform on Windows.
#include "batch/BatchPlatform.h"

#include "platform/RuntimeError.h"
#include "platform/win32/HandleInputFile.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/WideText.h"

#include <cerrno>
#include <windows.h>

namespace tally::batch {

// Doubles the buffer until GetModuleFileNameW returns fewer characters than its size, since a
// result filling the buffer means the path was cut: 260, then 520, and so on.
std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // When even the module path cannot be read, the current folder is answered.
        if (got == 0) return ".";
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The application path has no trailing "\", unless it is a drive root.
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return ".";
    // For "C:\tally.exe" the slash is at index 2, so "C:\" is kept whole; "C:\tools\tally.exe"
    // becomes "C:\tools".
    path.resize(slash == 2 && path[1] == L':' ? 3 : slash);
    return Utf8FromWide(path);
}

// Answers empty on success, otherwise error text; the handle is held in handle_ for the run, and
// path_ gets the full path that applyTo passes on.
std::string BaseFolder::open(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return ErrorText(ENOENT);
    const std::wstring wide = LongPathForm(WideFromUtf8(path));
    // Held without FILE_SHARE_DELETE: the folder cannot be renamed or removed under the run.
    const HANDLE folder = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return ErrorText(LastError());
    handle_ = std::shared_ptr<void>(folder, [](void* h) { ::CloseHandle(h); });
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(folder, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ErrorText(ENOTDIR);
    // The first call, with no buffer, answers the size needed including the terminating null; the
    // second answers the length without it, so got below size is the only success.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD got = size ? ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
    if (got == 0 || got >= size) return ErrorText(LastError());
    full.resize(got);
    path_ = Utf8FromWide(full);
    return "";
}

void BaseFolder::applyTo(PlatformFileSystem& fs) const { fs.setBase(path_); }

// Answers empty when the path exists, and is a folder where needFolder asks for one; a folder is
// also opened for listing, so that one that cannot be listed fails now.
std::string WhyNotThere(const PlatformFileSystem& fs, const std::string& path, bool needFolder) {
    if (path.empty() || path.find('\0') != std::string::npos) return ErrorText(ENOENT);
    const std::wstring wide = fs.systemPath(path);
    const DWORD value = ::GetFileAttributesW(wide.c_str());
    if (value == INVALID_FILE_ATTRIBUTES) return ErrorText(LastError());
    const bool folder = value & FILE_ATTRIBUTE_DIRECTORY;
    if (needFolder && !folder) return ErrorText(ENOTDIR);
    if (!folder) return "";
    std::wstring pattern = wide;
    // A separator is added only when missing, so "C:\" gives "C:\*" rather than "C:\\*".
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(LongPathForm(pattern).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive root lists nothing at all, which is no failure.
        const DWORD why = ::GetLastError();
        return why == ERROR_FILE_NOT_FOUND ? "" : ErrorText(ErrorFromWin32(why));
    }
    ::FindClose(search);
    return "";
}

// Sets stream when the path opens as something other than a disk file, such as a device or pipe,
// and answers empty when the path can be used.
std::string ListArgumentKind(const std::string& path, bool& stream) {
    stream = false;
    if (path.empty() || path.find('\0') != std::string::npos) return ErrorText(ENOENT);
    const std::wstring wide = LongPathForm(WideFromUtf8(path));
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A device name ("CON", "NUL") answers attributes too; what it is, the open says.
        const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // If this open fails, stream stays false and the path still counts as present.
            stream = ::GetFileType(file) != FILE_TYPE_DISK;
            ::CloseHandle(file);
        }
        return "";
    }
    // Saved now, as the open below replaces the last error.
    const int why = LastError();
    // A named pipe ("\\.\pipe\NAME") has no attributes to read, but opens.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ErrorText(why);
    stream = ::GetFileType(file) != FILE_TYPE_DISK;
    ::CloseHandle(file);
    // A disk file that opens here though its attributes could not be read still gets the first
    // error.
    return stream ? "" : ErrorText(why);
}

// Unlike the checks above, failures throw; without FILE_FLAG_BACKUP_SEMANTICS a folder does not
// open.
std::unique_ptr<InputFile> OpenStream(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) throw systemError(ENOENT);
    const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(path)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw systemError(LastError());
    return InputFileOver(file);
}

}  // namespace tally::batch
