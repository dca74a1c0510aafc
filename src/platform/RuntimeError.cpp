/*
 * Turns failed system calls and caught exceptions into RuntimeErrors carrying the program's error
 * numbers. An errno maps to one of three numbers, and a path can be added to the description.
 */
#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstring>
#include <new>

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
        // A RuntimeError that already names a path is raised again unchanged, so the path found
        // deepest wins. Exceptions of other types are not caught and leave through the bare throw
        // as they are.
        if (!e.path().empty()) throw;
        throw RuntimeError(e.number(), e.reason(), path);
    }
}

std::pair<int, std::string> Described(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RuntimeError& e) {
        return {e.number(), e.description()};
    } catch (const std::bad_alloc&) {
        return {errnum::OutOfMemory, "Out of memory"};
    } catch (const std::exception& e) {
        return {errnum::PathFileAccess, e.what()};
    } catch (...) {
    }
    return {errnum::PathFileAccess, "The file could not be rewritten"};
}

}  // namespace tally
