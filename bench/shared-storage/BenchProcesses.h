// The processes of the shared-storage benchmark: the timed programs, which it waits for,
// and the servers behind a mount, which live in their own process groups and end with the
// benchmark however it ends.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set by the benchmark's signal handler; every wait below gives up when it is set.
extern volatile std::sig_atomic_t interruptedBy;
// The timed program, which the signal handler stops at once.
extern volatile pid_t runningChild;

struct Interrupted {};
void throwIfInterrupted();

std::vector<std::string> splitAt(const std::string& text, char separator);
std::vector<std::string> splitBlanks(const char* text);
std::optional<std::string> findProgram(const std::string& name);
std::string firstLine(const fs::path& file);
std::string lastLine(const fs::path& file);  // the last that is not empty

// Waits for pid and answers its exit code, 128 + the signal that ended it, or -1.
int waitFor(pid_t pid);

// Runs argv with standard output and standard error to /dev/null, and answers its exit code.
int runQuietly(const std::vector<std::string>& argv);

// Starts a server: its own process group (Ctrl-C reaches only the benchmark, which stops it
// in order), SIGTERM when the benchmark dies, standard output to outFile (or /dev/null when
// empty) and standard error to logFile.
pid_t startServer(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& logFile);

// Waits up to grace for the server to end by itself; true when it has.
bool awaitServer(pid_t& pid, std::chrono::milliseconds grace);

// Sends signal and waits up to grace for the server to end, then kills it.
void stopServer(pid_t& pid, int signal, std::chrono::milliseconds grace);

// True once the server has ended (it is then reaped).
bool serverEnded(pid_t& pid);

// Unmounts a FUSE mount, lazily when it is busy.
void unmountFuse(const fs::path& point);

}  // namespace bench
