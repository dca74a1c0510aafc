#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstring>

namespace tally {

#ifndef _WIN32
std::string ErrorText(int err) { return std::strerror(err); }
#endif

namespace {

int NumberOf(int err) {
    if (err == EACCES || err == EPERM) return errnum::PermissionDenied;
    if (err == ENOENT || err == ENOTDIR) return errnum::PathNotFound;
    return errnum::PathFileAccess;
}

}  // namespace

RuntimeError systemError(int err) { return RuntimeError(NumberOf(err), ErrorText(err)); }

RuntimeError systemError(int err, const std::string& path) {
    return RuntimeError(NumberOf(err), ErrorText(err), path);
}

void RethrowAbout(const std::string& path) {
    try {
        throw;
    } catch (const RuntimeError& e) {
        if (!e.path().empty()) throw;
        throw RuntimeError(e.number(), e.reason(), path);
    }
}

}  // namespace tally
