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
/// Call first in main(): the handler only hands the signal to a thread of its own, which
/// cleans up outside any handler while the other threads go on (none is stopped where it
/// might hold a lock the cleaning waits for); a thread that would end the program normally
/// meanwhile waits for that thread instead. Nothing is left blocked for the programs the
/// program starts.
void RemoveTemporaryFilesOnSignals();

}  // namespace tally
