// The two existence tests the whole program shares. Neither ever fails: every failure
// answers false.
#pragma once

#include <string>

namespace tally {

class FileSystem;

/// The file system knows the path: a file, a folder, a device, anything (links followed).
bool FileIsPresent(FileSystem& fs, const std::string& path);
/// The path names a folder (links followed).
bool FolderIsPresent(FileSystem& fs, const std::string& path);

}  // namespace tally
