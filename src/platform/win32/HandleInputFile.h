// A file or stream read through a Windows handle, for the list readers.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace tally {

/// Reads up to `size` bytes from `handle` (0 at its end), as an InputFile does. A pipe whose
/// writer has closed it is at its end.
std::size_t ReadFromHandle(void* handle, char* buffer, std::size_t size);

/// Reads from `handle` and closes it when done. A pipe whose writer has closed it reads as
/// its end.
std::unique_ptr<InputFile> InputFileOver(void* handle);

}  // namespace tally
