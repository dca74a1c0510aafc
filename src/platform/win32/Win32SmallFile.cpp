// The program's own small files on Windows, read through the Windows file system.
#include "platform/SmallFile.h"

#include "platform/RuntimeError.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <windows.h>

namespace tally {

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    WindowsFileSystem fs;
    const std::unique_ptr<InputFile> file = fs.openForReading(path);
    std::string content;
    char buffer[65536];
    while (const std::size_t got = file->read(buffer, sizeof buffer)) {
        if (content.size() + got > maxBytes)
            throw RuntimeError(errnum::PathFileAccess, "The file is too large");
        content.append(buffer, got);
    }
    return content;
}

bool IsRegularFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const DWORD value = ::GetFileAttributesW(LongPathForm(WideFromUtf8(path)).c_str());
    return value != INVALID_FILE_ATTRIBUTES && !(value & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace tally
