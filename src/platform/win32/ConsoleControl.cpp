// The Windows side of SignalCleanup.h: Ctrl+C, Ctrl+Break, a closed console window, log-off
// and shut-down reach the program as console control events, each on a thread of its own
// that the system starts for it. That thread does what Linux's cleaning thread does.
#include "platform/SignalCleanup.h"

#include "platform/FileReplacement.h"
#include "platform/win32/ConsoleControl.h"

#include <atomic>
#include <cstdlib>
#include <windows.h>

namespace tally {
namespace {

std::atomic<bool> ending{false};

// A thread that ends the program normally while an event is being handled waits for the
// handler instead, so that the program still ends with the event's status, its temporary
// files removed.
void WaitForTheCleaningOnExit() {
    if (!ending.load()) return;
    for (;;) ::Sleep(INFINITE);
}

}  // namespace

int ExitStatusForControlEvent(unsigned long event) {
    // The statuses a Linux shell shows for the signal each event stands for.
    switch (event) {
    case CTRL_C_EVENT: return 128 + 2;       // SIGINT
    case CTRL_BREAK_EVENT: return 128 + 3;   // SIGQUIT, the other key that stops a program
    case CTRL_CLOSE_EVENT: return 128 + 1;   // SIGHUP: its terminal went away
    default: return 128 + 15;                // SIGTERM: log-off, shut-down
    }
}

int OnControlEvent(unsigned long event, bool exit) {
    const int status = ExitStatusForControlEvent(event);
    if (ending.exchange(true)) {
        // A second Ctrl+C while a rewrite is waited for ends the program at once; any other
        // event leaves the ending to the first.
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
            if (exit) ::ExitProcess(static_cast<UINT>(status));
            return status;
        }
        if (exit)
            for (;;) ::Sleep(INFINITE);
        return status;
    }
    // Waits for a file being rewritten in place to hold its old or new content whole, and
    // removes the temporary files; nothing new is begun from here on.
    EndReplacements();
    if (exit) ::ExitProcess(static_cast<UINT>(status));
    return status;
}

namespace {

BOOL WINAPI Handler(DWORD event) {
    OnControlEvent(event, true);
    return TRUE;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    if (!::SetConsoleCtrlHandler(Handler, TRUE)) return;  // the events end the program as before
    std::atexit(WaitForTheCleaningOnExit);
}

}  // namespace tally
