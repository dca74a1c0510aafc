// A file or stream read through a Windows handle, for the list readers.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace tally {

/// Reads from `handle` and closes it when done. A pipe whose writer has closed it reads as
/// its end.
std::unique_ptr<InputFile> InputFileOver(void* handle);

}  // namespace tally
