/*
 * Reads a small file whole through the platform's OpenSmallFile and fails as soon as the content
 * would pass the limit.
 */
#include "platform/SmallFile.h"

#include "platform/RuntimeError.h"

namespace tally {

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    const std::unique_ptr<InputFile> file = OpenSmallFile(path);
    std::string content;
    char buffer[65536];
    while (const std::size_t got = file->read(buffer, sizeof buffer)) {
        // The limit is checked before each append, so a file of exactly maxBytes passes.
        if (content.size() + got > maxBytes)
            throw RuntimeError(errnum::PathFileAccess, "The file is too large");
        content.append(buffer, got);
    }
    return content;
}

}  // namespace tally
