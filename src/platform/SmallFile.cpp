#include "platform/SmallFile.h"

#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"

#include <sys/stat.h>

namespace tally {

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    PosixFileSystem fs;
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
    struct stat st;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace tally
