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

bool FolderIsPresent(FileSystem& fs, const std::string& path) {
    try {
        return fs.isDirectory(path);
    } catch (...) {
        return false;
    }
}

}  // namespace tally
