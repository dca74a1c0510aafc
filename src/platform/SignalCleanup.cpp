#include "platform/SignalCleanup.h"

#include "platform/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tally {
namespace {

// Sent to the program (Ctrl+C, kill, a closed terminal, the quit key), or raised on the
// thread whose write met a closed pipe or the file size limit.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// Set once, before any handler that reads it is installed.
pthread_t cleaner;

bool Handled(int sig) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN;
}

[[noreturn]] void CleanUpAndEnd(sigset_t signals) {
    int sig = 0;
    while (::sigwait(&signals, &sig) != 0) {
    }
    // The cleaning may wait for a file being rewritten in place; a Ctrl+C meanwhile ends
    // the program at once, and the next save of that file finds the copy of its old content.
    if (::sigismember(&signals, SIGINT)) {
        ::signal(SIGINT, SIG_DFL);
        sigset_t interrupt;
        ::sigemptyset(&interrupt);
        ::sigaddset(&interrupt, SIGINT);
        ::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    }
    EndReplacements();
    // Ended by the signal itself, so that the caller sees which one it was.
    ::signal(sig, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// On any thread but the cleaning one: the signal goes to the cleaning thread, which ends
// the program. A thread that is rewriting a file in place goes on, so that it finishes or
// (its write failing) puts the old content back, and so does one that holds what the
// cleaning waits for; any other thread stops here, as the signal would have stopped it.
void HandOn(int sig) {
    const int savedErrno = errno;
    ::pthread_kill(cleaner, sig);
    if (MustGoOnOnThisThread()) {
        errno = savedErrno;
        return;
    }
    sigset_t all;
    ::sigfillset(&all);
    for (;;) ::sigsuspend(&all);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    sigset_t handled;
    ::sigemptyset(&handled);
    for (const int sig : kSignals)
        if (Handled(sig)) ::sigaddset(&handled, sig);
    if (::sigisemptyset(&handled)) return;

    // Only the cleaning thread blocks them, from its start: no other thread, and no program
    // started later (a browser, a file manager), inherits them blocked.
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &handled, &before) != 0) return;
    try {
        std::thread thread(CleanUpAndEnd, handled);
        cleaner = thread.native_handle();
        thread.detach();
    } catch (const std::system_error&) {
        // No thread to be had: the signals end the program as before.
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    struct sigaction handOn {};
    handOn.sa_handler = HandOn;
    ::sigemptyset(&handOn.sa_mask);
    handOn.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        if (::sigismember(&handled, sig)) ::sigaction(sig, &handOn, nullptr);
}

}  // namespace tally
