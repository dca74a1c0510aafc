// The program's own small files on Linux, read through the POSIX file system.
#include "platform/SmallFile.h"

#include "platform/PosixFileSystem.h"

#include <sys/stat.h>

namespace tally {

std::unique_ptr<InputFile> OpenSmallFile(const std::string& path) {
    PosixFileSystem fs;
    return fs.openForReading(path);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace tally
