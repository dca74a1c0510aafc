// What tally-check does when it is told to stop (Ctrl+C, kill, a closed terminal).
#pragma once

namespace tally::batch {

/// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of any save under way and
/// then end the program as the signal would have ended it. Signals the program was started
/// with ignored stay ignored. Call first in main(), before any other thread starts: the
/// signals are blocked in every thread and taken by a thread of their own, so that the
/// cleaning runs outside a signal handler and waits for a file being rewritten in place.
void RemoveTemporaryFilesOnSignals();

}  // namespace tally::batch
