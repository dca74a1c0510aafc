// A part of a test run in a child process that a signal may end, and the signals sent to it.
#pragma once

#include "support/Unprivileged.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tally::testing {

/// Starts `body` in a child process, as "nobody" with `asNobody` when the test runs as
/// root; the child ends with 0 when `body` returns, 3 when it could not drop its
/// privileges, 4 when `body` threw.
inline pid_t StartChild(const std::function<void()>& body, bool asNobody = false) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (asNobody && !DropToNobody()) ::_exit(3);
    try {
        body();
    } catch (...) {
        ::_exit(4);
    }
    ::_exit(0);
}

/// Gives the signals that end a program their default action, as a program started in
/// the foreground has them: one started as a shell's background job inherits SIGINT and
/// SIGQUIT ignored, and one under nohup SIGHUP, and the program rightly leaves those so.
/// A child that is to be ended by them calls this first.
inline void TakeSignalsAsAForegroundProgram() {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
}

/// The child's wait status once it has ended.
inline int WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

/// True when `status` says the child was ended by `sig`.
inline bool EndedBy(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

/// Waits until no signal `sig` sent to the process `child` as a whole is pending: a thread
/// of it has taken the one sent, and a second one is a second one.
inline void WaitUntilTaken(pid_t child, int sig) {
    for (;;) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        unsigned long long pending = 0;
        bool found = false;
        while (std::getline(status, line)) {
            if (line.rfind("ShdPnd:", 0) == 0) {
                pending = std::stoull(line.substr(7), nullptr, 16);
                found = true;
            }
        }
        if (!found || (pending & (1ull << (sig - 1))) == 0) return;
        ::usleep(1000);
    }
}

}  // namespace tally::testing
