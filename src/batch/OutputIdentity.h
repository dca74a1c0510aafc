// Whether two result outputs would land in the same file, by what their names reach
// rather than how they are spelled.
#pragma once

#include "batch/BatchOptions.h"

namespace tally::batch {

/// Throws UsageError when --exist and --missing reach the same file: the same name, two
/// names for one file (a link, "./", a hard link), or standard output redirected to the
/// other. A file not there yet is known by its folder and name. Two outputs that reach
/// one character device (/dev/null, a terminal) are accepted: both are written into it.
void CheckOutputsApart(const BatchOptions& options);

/// Whether --exist and --missing reach one character device, as CheckOutputsApart lets
/// them: what goes into it is written in the order the outputs are written.
bool OutputsShareADevice(const BatchOptions& options);

}  // namespace tally::batch
