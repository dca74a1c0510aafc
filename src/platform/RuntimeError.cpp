#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstring>

namespace tally {

std::string DescriptionNaming(const std::string& description, const std::string& path) {
    return description + ": " + path;
}

RuntimeError systemError(int err) {
    int number = errnum::PathFileAccess;
    if (err == EACCES || err == EPERM) number = errnum::PermissionDenied;
    else if (err == ENOENT || err == ENOTDIR) number = errnum::PathNotFound;
    return RuntimeError(number, std::strerror(err));
}

}  // namespace tally
