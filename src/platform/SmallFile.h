// The program's own small files (pointer images, the skin, the settings file), read
// whole and without waiting.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tally {

/// The content of a regular file of at most `maxBytes`. Raises RuntimeError for anything
/// else, at once: a FIFO, a device, a folder, a file whose reads would wait, a larger file.
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes);

/// Each platform's own: `path` opened for reading through its file system, which refuses
/// at once anything but a regular file. ReadSmallFile reads it the same way everywhere.
std::unique_ptr<InputFile> OpenSmallFile(const std::string& path);

/// The path names a regular file, links followed; a FIFO, a device or a folder is none.
bool IsRegularFile(const std::string& path);

}  // namespace tally
