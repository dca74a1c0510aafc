/*
 * Process plumbing for the shared-storage benchmark: small text helpers, plus fork and exec
 * wrappers for timed programs and for the servers behind a mount. runQuietly and startServer both
 * fork, route the child's standard streams through redirect and execv the first argument as a
 * path, so callers resolve bare names with findProgram first. A server is tracked through a pid
 * the caller holds by reference. serverEnded, awaitServer and stopServer reap it and set that pid
 * to 0, so later calls on the same variable do nothing. unmountFuse runs its unmount commands
 * through runQuietly.
 */
#include "BenchProcesses.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {

volatile std::sig_atomic_t interruptedBy = 0;
volatile pid_t runningChild = 0;

void throwIfInterrupted() {
    if (interruptedBy) throw Interrupted{};
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // Empty fields are dropped, so "/usr/bin::/bin" gives two entries and a trailing separator
    // adds nothing.
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::vector<std::string> splitBlanks(const char* text) {
    std::vector<std::string> words;
    // A null text gives no words.
    std::istringstream in(text ? text : "");
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::optional<std::string> findProgram(const std::string& name) {
    // A name containing a slash is only checked for execute permission, never searched for; with
    // PATH unset the search uses /usr/bin, then /bin.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
    for (const auto& dir : splitAt(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin", ':')) {
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string lastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    // Blank lines are skipped, so trailing empty lines leave the last message as the answer.
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

int waitFor(pid_t pid) {
    int status = 0;
    // Retried only on EINTR, so a signal during the wait does not lose the child; any other error
    // answers -1.
    while (::waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a child ended by SIGTERM (15) answers 143.
    return 128 + WTERMSIG(status);
}

namespace {

std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs the null terminator; the pointers stay valid only as long as the strings in
    // argv.
    args.push_back(nullptr);
    return args;
}

// In the child: standard input from /dev/null, the two outputs where asked.
void redirect(const fs::path& outFile, const fs::path& errFile) {
    const int null = ::open("/dev/null", O_RDWR);
    // A file that cannot be opened falls back to /dev/null rather than leaving the parent's stream
    // in place.
    const int out = outFile.empty() ? null : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = errFile.empty() ? null : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(out == -1 ? null : out, 1);
    ::dup2(err == -1 ? null : err, 2);
}

}  // namespace

int runQuietly(const std::vector<std::string>& argv) {
    const auto args = argvOf(argv);
    const pid_t pid = ::fork();
    // If execv fails the child ends with 127 through _exit, so none of the parent's exit handlers
    // run in it.
    if (pid == 0) {
        redirect({}, {});
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid == -1 ? -1 : waitFor(pid);
}

pid_t startServer(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& logFile) {
    const auto args = argvOf(argv);
    const pid_t pid = ::fork();
    if (pid == -1) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Standard error is redirected first, so the exec failure message below lands in logFile,
        // where lastLine can read it.
        redirect(outFile, logFile);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

bool serverEnded(pid_t& pid) {
    if (pid <= 0) return true;
    int status = 0;
    // 0 means still running; a reaped child and a waitpid error both count as ended and clear pid.
    if (::waitpid(pid, &status, WNOHANG) == 0) return false;
    pid = 0;
    return true;
}

bool awaitServer(pid_t& pid, std::chrono::milliseconds grace) {
    const auto deadline = Clock::now() + grace;
    while (!serverEnded(pid)) {
        if (Clock::now() > deadline) return false;
        // Polls every 2 ms until grace has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void stopServer(pid_t& pid, int signal, std::chrono::milliseconds grace) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    if (awaitServer(pid, grace)) return;
    ::kill(pid, SIGKILL);
    // After SIGKILL this wait has no limit, since the process cannot ignore that signal.
    waitFor(pid);
    pid = 0;
}

void unmountFuse(const fs::path& point) {
    const auto fusermount = findProgram("fusermount3");
    const std::vector<std::vector<std::string>> tries =
        fusermount ? std::vector<std::vector<std::string>>{{*fusermount, "-u"}, {*fusermount, "-uz"}}
                   : std::vector<std::vector<std::string>>{{"/bin/umount"}, {"/bin/umount", "-l"}};
    // The first command that exits with 0 ends the tries; the second of each pair detaches lazily
    // when the mount is busy.
    for (auto command : tries) {
        command.push_back(point.string());
        if (runQuietly(command) == 0) return;
    }
}

}  // namespace bench
