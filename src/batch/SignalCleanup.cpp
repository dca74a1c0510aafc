#include "batch/SignalCleanup.h"

#include "platform/FileSystem.h"

#include <csignal>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tally::batch {
namespace {

[[noreturn]] void CleanUpAndEnd(sigset_t signals) {
    int sig = 0;
    while (::sigwait(&signals, &sig) != 0) {
    }
    DiscardUnfinishedReplacements();
    // Ended by the signal itself, so that the caller sees which one it was.
    ::signal(sig, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    sigset_t signals;
    ::sigemptyset(&signals);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaddset(&signals, sig);
    }
    if (::sigisemptyset(&signals)) return;
    // Threads started later inherit the blocked set, so only the waiting thread takes them.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
        std::thread(CleanUpAndEnd, signals).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the signals end the program as before.
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

}  // namespace tally::batch
