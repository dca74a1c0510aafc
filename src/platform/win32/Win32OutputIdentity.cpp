// OutputIdentity on Windows: a file is known by its volume's serial number and its file
// index, which every name of it shares (a hard link, a path through a junction, another
// spelling of the same path).
#include "batch/OutputIdentity.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <optional>
#include <utility>
#include <windows.h>

namespace tally::batch {
namespace {

struct Identity {
    unsigned long volume = 0;
    unsigned long long index = 0;
    std::string name;  ///< the name in that folder, for a file not there yet
    bool characterDevice = false;
    bool operator==(const Identity& other) const {
        return volume == other.volume && index == other.index && name == other.name;
    }
};

std::optional<Identity> IdentityOfHandle(HANDLE handle, std::string name) {
    if (::GetFileType(handle) == FILE_TYPE_CHAR) return Identity{0, 0, "", true};
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return Identity{info.dwVolumeSerialNumber,
                    (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    std::move(name), false};
}

std::optional<Identity> IdentityOfPath(const std::wstring& path, std::string name) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    auto identity = IdentityOfHandle(file, std::move(name));
    ::CloseHandle(file);
    return identity;
}

// nullopt when neither the output nor its folder can be reached: saving reports why.
std::optional<Identity> IdentityOf(const std::string& out) {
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

std::optional<Identity> SharedIdentity(const BatchOptions& options) {
    if (!options.existOut || !options.missingOut) return std::nullopt;
    const auto exist = IdentityOf(*options.existOut);
    const auto missing = IdentityOf(*options.missingOut);
    if (!exist || !missing || !(*exist == *missing)) return std::nullopt;
    return exist;
}

}  // namespace

bool OutputsShareADevice(const BatchOptions& options) {
    const auto shared = SharedIdentity(options);
    return shared && shared->characterDevice;
}

void CheckOutputsApart(const BatchOptions& options) {
    const auto shared = SharedIdentity(options);
    if (shared && !shared->characterDevice)
        throw UsageError("'--exist=" + *options.existOut + "' and '--missing=" + *options.missingOut +
                         "' name the same file");
    if (!options.uncheckedOut) return;
    const auto unchecked = IdentityOf(*options.uncheckedOut);
    for (const auto& [name, out] : {std::pair{"exist", &options.existOut}, std::pair{"missing", &options.missingOut}}) {
        if (!*out || !unchecked) continue;
        const auto other = IdentityOf(**out);
        if (other && *other == *unchecked && !unchecked->characterDevice)
            throw UsageError("'--" + std::string(name) + "=" + **out + "' and '--unchecked=" +
                             *options.uncheckedOut + "' name the same file");
    }
}

}  // namespace tally::batch
