// OutputIdentity on Windows: a file is known by its volume's serial number and its file
// index, which every name of it shares (a hard link, a path through a junction, another
// spelling of the same path).
#include "batch/OutputIdentityOf.h"

#include "batch/BatchOptions.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <optional>
#include <utility>
#include <windows.h>

namespace tally::batch {
namespace {

std::optional<OutputIdentity> IdentityOfHandle(HANDLE handle, std::string name) {
    if (::GetFileType(handle) == FILE_TYPE_CHAR) return OutputIdentity{0, 0, "", true};
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return OutputIdentity{info.dwVolumeSerialNumber,
                          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                          std::move(name), false};
}

std::optional<OutputIdentity> IdentityOfPath(const std::wstring& path, std::string name) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    auto identity = IdentityOfHandle(file, std::move(name));
    ::CloseHandle(file);
    return identity;
}

}  // namespace

std::optional<OutputIdentity> IdentityOf(const std::string& out) {
    if (out == kStandardStream) return IdentityOfHandle(::GetStdHandle(STD_OUTPUT_HANDLE), "");
    if (out.empty() || out.find('\0') != std::string::npos) return std::nullopt;
    const std::wstring wide = LongPathForm(WideFromUtf8(out));
    if (auto identity = IdentityOfPath(wide, "")) return identity;
    const DWORD why = ::GetLastError();
    if (why != ERROR_FILE_NOT_FOUND) return std::nullopt;
    const std::size_t slash = out.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : out.substr(0, slash + 1);
    // Names on Windows are alike in either case: "A.txt" and "a.txt" are one file.
    const std::wstring name = WideFromUtf8(out.substr(slash == std::string::npos ? 0 : slash + 1));
    std::wstring upper = name;
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return IdentityOfPath(LongPathForm(WideFromUtf8(folder)), Utf8FromWide(upper));
}

}  // namespace tally::batch
