#include "batch/OutputIdentity.h"

#include <utility>

#include <cerrno>
#include <optional>

#ifdef _WIN32
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileReplacement.h"
#include "platform/win32/WindowsFileSystem.h"

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tally::batch {
namespace {

#ifdef _WIN32
// A file is known by its volume's serial number and its index on the volume, the Windows
// form of device and inode; a name not there yet by its folder's and its name, compared
// as Windows compares names, without regard to case.
struct Identity {
    WindowsFileIdentity file;
    std::wstring name;
    bool characterDevice;
    bool operator==(const Identity& other) const {
        if (characterDevice || other.characterDevice) return characterDevice == other.characterDevice;
        return file == other.file &&
               ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), other.name.data(),
                                      static_cast<int>(other.name.size()), TRUE) == CSTR_EQUAL;
    }
};

std::optional<Identity> IdentityOfOpen(HANDLE h) {
    // A console or a device such as NUL: every output into one is written there in turn.
    if (::GetFileType(h) == FILE_TYPE_CHAR) return Identity{{}, L"", true};
    WindowsFileIdentity file;
    if (!IdentityOfHandle(h, file)) return std::nullopt;  // a pipe: never the same as a file
    return Identity{file, L"", false};
}

std::optional<Identity> IdentityOf(const std::string& out) {
    if (out == kStandardStream) return IdentityOfOpen(::GetStdHandle(STD_OUTPUT_HANDLE));
    const std::wstring wide = LongPathForm(WideFromUtf8(out));
    const HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const auto identity = IdentityOfOpen(h);
        ::CloseHandle(h);
        return identity;
    }
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return std::nullopt;
    const std::size_t cut = wide.find_last_of(L"\\/:");
    const std::wstring folder = cut == std::wstring::npos ? L"." : wide.substr(0, cut + 1);
    WindowsFileIdentity file;
    if (!IdentityOfPath(folder, file)) return std::nullopt;
    return Identity{file, wide.substr(cut == std::wstring::npos ? 0 : cut + 1), false};
}
#else

struct Identity {
    dev_t device;
    ino_t inode;
    std::string name;  ///< the name in that folder, for a file not there yet
    bool characterDevice;
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

// nullopt when neither the output nor its folder can be reached: saving reports why.
std::optional<Identity> IdentityOf(const std::string& out) {
    struct stat st;
    if (out == kStandardStream) {
        if (::fstat(STDOUT_FILENO, &st) != 0) return std::nullopt;
        return Identity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    }
    if (::stat(out.c_str(), &st) == 0)
        return Identity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    if (errno != ENOENT) return std::nullopt;
    const std::size_t slash = out.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : out.substr(0, slash + 1);
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, out.substr(slash + 1), false};
}
#endif

// The identity both outputs reach, or nullopt when they reach different ones.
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
    // The paths that could not be checked go to a file of their own too.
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
