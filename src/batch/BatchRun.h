// One run of tally-check: the intake options in order, the check run, the result files
// and the summary, all through the window's own commands.
#pragma once

#include "batch/BatchOptions.h"

namespace tally::batch {

class Console;

/// Returns the exit status (batch/ExitCodes.h). Everything it has to say goes to
/// `console`; the results go to their files or standard output.
int RunBatch(const BatchOptions& options, Console& console);

}  // namespace tally::batch
