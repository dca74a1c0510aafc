// The two existence tests the whole program shares. Neither ever fails: every failure
// answers false, "could not tell" included; PresenceOf keeps that one apart.
#pragma once

#include "platform/FileSystem.h"

#include <string>

namespace tally {

/// The file system knows the path: a file, a folder, a device, anything (links followed).
bool FileIsPresent(FileSystem& fs, const std::string& path);
/// The path names a folder (links followed).
bool FolderIsPresent(FileSystem& fs, const std::string& path);
/// FileIsPresent, or FolderIsPresent with `folder`, with the third answer kept apart: a
/// file system that did not answer could not tell. The check run tells the user of those.
Presence PresenceOf(FileSystem& fs, const std::string& path, bool folder);

}  // namespace tally
