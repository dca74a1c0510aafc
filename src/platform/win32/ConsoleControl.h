// How the program ends on a console control event (Windows).
#pragma once

namespace tally {

/// The exit status the program ends with on `event` (CTRL_C_EVENT ...): the status a Linux
/// shell shows for the signal the event stands for. Ctrl+C 130, Ctrl+Break 131, a closed
/// console 129, log-off and shut-down 143.
int ExitStatusForControlEvent(unsigned long event);

/// What the handler installed by RemoveTemporaryFilesOnSignals() does: ends every save (a
/// file being rewritten in place finishes or gets its old content back first, temporary
/// files are removed) and, with `exit`, ends the program with the event's status. Without
/// `exit` it answers that status instead: for tests, which cannot end themselves.
int OnControlEvent(unsigned long event, bool exit);

}  // namespace tally
