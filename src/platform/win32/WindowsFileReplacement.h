// Saving over a file on Windows without ever leaving it half-written, and without changing
// what the file is to its users: WindowsFileSystem::replaceFile.
#pragma once

#include "platform/FileSystem.h"

#include <memory>
#include <string>

namespace tally {

/// The new content goes to a temporary file beside the target, is flushed, and is put in
/// the target's place by ReplaceFileW (which keeps the file's attributes, security and
/// streams), or by MoveFileExW with write-through for a new file or where the volume has no
/// ReplaceFileW. A file with other hard links, or reached through a symbolic link or
/// junction, is rewritten in place instead, once a copy of its old content is flushed
/// beside it with its record (as on Linux). A file another program holds open so that it
/// cannot be replaced is refused with a message that says so, untouched. `wide` is the
/// path as a Win32 call takes it (WindowsFileSystem::systemPath); `path` names it in
/// messages.
std::unique_ptr<OutputFile> ReplaceFileOnWindows(const std::string& path, const std::wstring& wide);

/// The identity of the file a path names: volume serial number and file index, the
/// Windows form of device and inode. False when the path cannot be opened.
struct WindowsFileIdentity {
    unsigned long volume = 0;
    unsigned long long index = 0;
    bool operator==(const WindowsFileIdentity&) const = default;
};
bool IdentityOfPath(const std::wstring& wide, WindowsFileIdentity& identity);
/// The same for an open handle (a HANDLE); false for a console, a pipe or a device.
bool IdentityOfHandle(void* handle, WindowsFileIdentity& identity);

}  // namespace tally
