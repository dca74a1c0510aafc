#include "platform/SignalCleanup.h"

#include "platform/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tally {
namespace {

// Sent to the program (Ctrl+C, kill, a closed terminal, the quit key), or raised on the
// thread whose write met a closed pipe or the file size limit.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The self-pipe from the handler to the cleaning thread; set once, before any handler
// that writes to it is installed.
int toCleaner = -1;
// Whether SIGINT is the program's to take (not ignored since its start).
bool interruptHandled = false;
// Set by the first handled signal: the program is ending.
volatile sig_atomic_t ending = 0;

bool Handled(int sig) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN;
}

// Ends the program as `sig` ends one, so that the caller sees which signal it was.
[[noreturn]] void EndBy(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The cleaning thread: waits for the first signal, removes the temporary files of the
// saves under way (waiting for a rewrite in place to finish or undo itself) and ends the
// program. It runs outside any handler and no thread is stopped for it, so a thread it
// waits for may take any lock (malloc's among them) on its way.
[[noreturn]] void CleanUpAndEnd(int fromHandler) {
    unsigned char sig = 0;
    for (;;) {
        const ssize_t got = ::read(fromHandler, &sig, 1);
        if (got == 1) break;
        if (got < 0 && errno == EINTR) continue;
        // The pipe broke (it cannot, short of a bug): end as a terminated program.
        sig = SIGTERM;
        break;
    }
    EndReplacements();
    EndBy(sig);
}

// On every thread: only hands the signal on to the cleaning thread, which ends the
// program; the thread goes on meanwhile, so that a rewrite in place finishes or (its
// write failing) puts the old content back. A Ctrl+C from now on ends the program at
// once, and the next save of a file held half-rewritten finds the copy of its old content.
void HandOn(int sig) {
    const int savedErrno = errno;
    if (interruptHandled) ::signal(SIGINT, SIG_DFL);
    ending = 1;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t put = ::write(toCleaner, &byte, 1);
    errno = savedErrno;
}

// A thread that ends the program normally while a signal is being handled (its write
// failed with EPIPE or EFBIG and it reported that) waits for the cleaning thread instead,
// so that the program still ends by the signal, with its temporary files removed.
void WaitForTheCleaningOnExit() {
    if (!ending) return;
    for (;;) ::pause();
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    sigset_t handled;
    ::sigemptyset(&handled);
    for (const int sig : kSignals)
        if (Handled(sig)) ::sigaddset(&handled, sig);
    if (::sigisemptyset(&handled)) return;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;  // the signals end the program as before
    // A full pipe (a flood of signals) must never keep a handler waiting.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread(CleanUpAndEnd, ends[0]).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    toCleaner = ends[1];
    interruptHandled = ::sigismember(&handled, SIGINT);
    std::atexit(WaitForTheCleaningOnExit);

    // A handler, not a blocked signal waited for: no thread, and no program started later
    // (a browser, a file manager), inherits the signals blocked.
    struct sigaction handOn {};
    handOn.sa_handler = HandOn;
    ::sigemptyset(&handOn.sa_mask);
    handOn.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        if (::sigismember(&handled, sig)) ::sigaction(sig, &handOn, nullptr);
}

}  // namespace tally
