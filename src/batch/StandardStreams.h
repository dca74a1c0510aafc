// Standard input as a list file and standard output as a result file, for the options
// that say "-". The run opens them itself and hands them to the reading and writing
// steps; the file system stays the one the window uses.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace tally::batch {

/// Standard input, read through a duplicate so that closing the list leaves fd 0 alone.
/// Raises RuntimeError when there is none.
std::unique_ptr<InputFile> OpenStandardInput();

/// Standard output: a stream is written, never replaced, so there is no earlier content
/// to keep; what is written goes out at once, and commit() has nothing left to do.
std::unique_ptr<OutputFile> OpenStandardOutput();

}  // namespace tally::batch
