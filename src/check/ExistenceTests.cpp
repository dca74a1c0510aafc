#include "check/ExistenceTests.h"

#include "platform/FileSystem.h"

namespace tally {

bool FileIsPresent(FileSystem& fs, const std::string& path) {
    try {
        return fs.exists(path);
    } catch (...) {
        return false;
    }
}

Presence PresenceOf(FileSystem& fs, const std::string& path, bool folder) {
    try {
        return fs.presence(path, folder);
    } catch (...) {
        return Presence::absent();
    }
}

bool FolderIsPresent(FileSystem& fs, const std::string& path) {
    try {
        return fs.isDirectory(path);
    } catch (...) {
        return false;
    }
}

}  // namespace tally
