#include "batch/OutputIdentity.h"

#include <utility>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tally::batch {
namespace {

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
