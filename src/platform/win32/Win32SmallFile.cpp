// The program's own small files on Windows, read through the Windows file system.
#include "platform/SmallFile.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <windows.h>

namespace tally {

std::unique_ptr<InputFile> OpenSmallFile(const std::string& path) {
    WindowsFileSystem fs;
    return fs.openForReading(path);
}

bool IsRegularFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const DWORD value = ::GetFileAttributesW(LongPathForm(WideFromUtf8(path)).c_str());
    return value != INVALID_FILE_ATTRIBUTES && !(value & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace tally
