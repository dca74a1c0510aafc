// What the window and tally-check do when they are told to stop (Ctrl+C, kill, a closed
// terminal, a closed pipe, the file size limit) in the middle of a save.
#pragma once

namespace tally {

/// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGXFSZ remove the temporary files
/// of any save under way and then end the program as the signal would have ended it. A
/// file being rewritten in place is first given its new content whole, or its old content
/// back. A second SIGINT while that is waited for ends the program at once. Signals the
/// program was started with ignored stay ignored.
///
/// Call first in main(): a thread of its own takes the signals and cleans up outside any
/// signal handler; on every other thread a handler hands them on to it. Nothing is left
/// blocked for the programs the program starts.
void RemoveTemporaryFilesOnSignals();

}  // namespace tally
