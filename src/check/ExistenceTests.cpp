#include "check/ExistenceTests.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <new>

namespace tally {

Presence PresenceOf(FileSystem& fs, const std::string& path, bool folder) {
    try {
        return fs.presence(path, folder);
    } catch (const std::bad_alloc&) {
        return Presence::failed(ENOMEM);
    } catch (...) {
        // Whatever kept the question from being asked, it was not answered "no".
        return Presence::failed(EIO);
    }
}

bool FileIsPresent(FileSystem& fs, const std::string& path) { return PresenceOf(fs, path, false).isPresent(); }

bool FolderIsPresent(FileSystem& fs, const std::string& path) { return PresenceOf(fs, path, true).isPresent(); }

}  // namespace tally
