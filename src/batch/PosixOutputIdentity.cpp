// What an output reaches on Linux: a file is known by its device and inode, which every
// name of it shares.
#include "batch/OutputIdentityOf.h"

#include "batch/BatchOptions.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tally::batch {

std::optional<OutputIdentity> IdentityOf(const std::string& out) {
    struct stat st;
    if (out == kStandardStream) {
        if (::fstat(STDOUT_FILENO, &st) != 0) return std::nullopt;
        return OutputIdentity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    }
    if (::stat(out.c_str(), &st) == 0)
        return OutputIdentity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    if (errno != ENOENT) return std::nullopt;
    const std::size_t slash = out.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : out.substr(0, slash + 1);
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return OutputIdentity{st.st_dev, st.st_ino, out.substr(slash + 1), false};
}

}  // namespace tally::batch
