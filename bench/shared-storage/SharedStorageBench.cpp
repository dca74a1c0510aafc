// tally-check on a share a round trip away, against the tools people run there: a tree and
// a list are generated, served through a FUSE client that makes every request cost a round
// trip, and each job is timed for tally-check and its peers in the same run.
//
// Two back ends serve the tree:
// - latencyfs (the default): a pass-through of ours whose every request waits (1 ms), on
//   many threads at once; first with the kernel keeping nothing (a share that revalidates
//   every time), then with a 3 s cache of entries and attributes (NFS's default);
// - sshfs: a real network client nobody here wrote, connected to an sshd of the benchmark's
//   own through delayproxy, which holds every chunk so that a round trip costs the delay;
//   first with sshfs's and the kernel's caches off, then at sshfs's defaults.
//
// Every timed run gets a fresh mount, so no run profits from what an earlier one left in
// the kernel's caches. After the timings, each job is run once more for each fault, caused
// half way through: the client killed; with sshfs also the proxy killed, sshd killed and
// the proxy frozen for a while, to show what tally-check reports when a share or the
// network under it stops answering. Existing paths listed as missing must stay at 0.
//
// Usage: SharedStorageBench [--backend latencyfs|sshfs] [--delay-us N] [--runs N] [--long SECONDS]
//                           [--caches LIST] [--only JOBS] [--reference-only] [--no-kill | --kill-only]
//                           [--kill-after MS] [--faults LIST] [--freeze SECONDS]
//                           [--folders-per-level N] [--files N] [--paths N]
// Environment: TALLY_CHECK names the tally-check to time (default: the one built here);
//              TALLY_CHECK_ARGS adds arguments to each of its runs (split at blanks).
// Needs /dev/fuse and the right to mount (root, or fusermount3); sshfs also root, sshd and
// sshfs; otherwise it says so and exits 0.
#include "BenchProcesses.h"
#include "LatencyfsShare.h"
#include "Share.h"
#include "SshServer.h"
#include "SshfsShare.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef STATLOOP_PATH
#error "STATLOOP_PATH must name the built statloop"
#endif
#ifndef DELAYPROXY_PATH
#error "DELAYPROXY_PATH must name the built delayproxy"
#endif
#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace {

using namespace bench;

void onSignal(int signal) {
    interruptedBy = signal;
    if (runningChild > 0) ::kill(runningChild, SIGTERM);
}

struct Settings {
    std::string backend = "latencyfs";
    unsigned delayUs = 1000;
    int runs = 3;
    double longRun = 5.0;  // a first run longer than this is not repeated
    std::vector<std::string> caches;  // empty: the back end's two
    std::vector<std::string> jobs{"check", "walk", "drop"};
    bool referenceOnly = false;  // time only the peer each target is set against
    bool timed = true, killed = true;
    std::optional<double> killAfterMs;  // default: half of the complete run
    std::vector<std::string> faults;  // empty: the back end's own (see faultsOf)
    double freezeSeconds = 30;        // how long the frozen proxy holds everything
    int foldersPerLevel = 10;  // 1 + 10 + 100 + 1000 = 1,111 folders, four levels
    int files = 5000;
    int paths = 2000;
};

// ---------------------------------------------------------------------------------------
// The tree and the list

struct Tree {
    std::vector<std::string> folders;  // relative to the tree's root, breadth first; "" is the root
    std::vector<std::string> files;    // relative
};

Tree makeTree(const fs::path& source, const Settings& settings) {
    Tree tree;
    tree.folders.push_back("");
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::string> next;
        for (const auto& parent : level)
            for (int i = 0; i < settings.foldersPerLevel; ++i)
                next.push_back((parent.empty() ? "" : parent + "/") + "folder-" + std::to_string(depth) +
                               "-" + std::to_string(i));
        tree.folders.insert(tree.folders.end(), next.begin(), next.end());
        level = std::move(next);
    }
    for (const auto& folder : tree.folders) fs::create_directories(source / folder);
    for (int i = 0; i < settings.files; ++i) {
        const std::string& folder = tree.folders[static_cast<std::size_t>(i) % tree.folders.size()];
        const std::string file = (folder.empty() ? "" : folder + "/") + "file-" + std::to_string(i) + ".dat";
        std::ofstream(source / file) << i << '\n';
        tree.files.push_back(file);
    }
    return tree;
}

// Half the paths are files of the tree; of the other half, one in two names a file beside
// one of them that is not there (found missing at the last step of the path), the other a
// file in a top folder that is not there (found missing at the first step).
void writeCheckList(const fs::path& list, const fs::path& mount, const Tree& tree, int paths) {
    std::ofstream out(list);
    const std::size_t step = std::max<std::size_t>(1, tree.files.size() / std::max(1, paths / 2));
    for (int i = 0; i < paths; ++i) {
        const std::string& file = tree.files[(static_cast<std::size_t>(i / 2) * step) % tree.files.size()];
        if (i % 2 == 0) out << (mount / file).string() << '\n';
        else if (i % 4 == 1) out << (mount / file).string() << ".gone\n";
        else out << (mount / "gone" / file).string() << '\n';
    }
}

// ---------------------------------------------------------------------------------------
// The timed programs

struct Outcome {
    double seconds = 0;
    int exitCode = -1;
    std::string firstErrorLine;
};

// Starts argv with standard output to outFile (/dev/null when empty) and standard error to
// errorFile; it is the one the signal handler stops.
pid_t launch(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& errorFile) {
    throwIfInterrupted();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == -1) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // not left running should the benchmark be killed
        const int null = ::open("/dev/null", O_RDWR);
        const int out = outFile.empty() ? null : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(out == -1 ? null : out, 1);
        ::dup2(err == -1 ? null : err, 2);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    runningChild = pid;
    if (interruptedBy) ::kill(pid, SIGTERM);  // the signal came before the child was known
    return pid;
}

Outcome finish(pid_t pid, Clock::time_point start, const fs::path& errorFile) {
    Outcome outcome;
    outcome.exitCode = waitFor(pid);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    runningChild = 0;
    throwIfInterrupted();
    outcome.firstErrorLine = firstLine(errorFile);
    return outcome;
}

// Runs argv with standard output to /dev/null and standard error to errorFile.
Outcome run(const std::vector<std::string>& argv, const fs::path& errorFile) {
    const auto start = Clock::now();
    return finish(launch(argv, {}, errorFile), start, errorFile);
}

// ---------------------------------------------------------------------------------------
// The jobs

struct Contender {
    std::string name;
    std::vector<std::string> argv;  // empty: not installed
    std::vector<int> expectedExits;
    std::string missingProgram;
};

struct Job {
    std::string name;
    std::string oursName;
    std::vector<std::string> oursArgs;  // tally-check's job arguments, without the program
    int oursExit;
    std::vector<Contender> peers;
    std::string referencePeer;  // the target is a ratio to this one
    double target;
};

// tally-check with the job's arguments, then the run's own, then those the user adds.
std::vector<std::string> tallyArgv(const std::string& tallyCheck, const std::vector<std::string>& jobArgs,
                                   const std::vector<std::string>& runArgs, const std::vector<std::string>& userArgs) {
    std::vector<std::string> argv{tallyCheck};
    argv.insert(argv.end(), jobArgs.begin(), jobArgs.end());
    argv.insert(argv.end(), runArgs.begin(), runArgs.end());
    argv.insert(argv.end(), userArgs.begin(), userArgs.end());
    return argv;
}

struct Timing {
    double best = 0;
    int runs = 0;
    long requests = -1;
    std::string note;
};

Contender peer(const std::string& name, const std::string& program, std::vector<std::string> rest,
               std::vector<int> exits = {0}) {
    Contender c{name, {}, std::move(exits), {}};
    if (const auto found = findProgram(program)) {
        c.argv.push_back(*found);
        c.argv.insert(c.argv.end(), rest.begin(), rest.end());
    } else {
        c.missingProgram = program;
    }
    return c;
}

std::vector<Job> makeJobs(const fs::path& list, const fs::path& mount) {
    const std::string fd = findProgram("fdfind") ? "fdfind" : "fd";
    const std::string python =
        "import os, sys\n"
        "n = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    if os.path.isfile(line.rstrip('\\n')): n += 1\n"
        "print(n)\n";
    const std::string m = mount.string(), l = list.string();
    return {
        {"check", "tally-check --files", {"--lf", "--files", l}, 1,
         {peer("C stat loop, one thread", STATLOOP_PATH, {l}),
          peer("xargs -P 64 -n 16 stat", "xargs", {"-d", "\n", "-n", "16", "-P", "64", "-a", l, "stat", "--"}, {123}),
          peer("C stat loop, 64 threads", STATLOOP_PATH, {"-j", "64", l}),
          // The system's Python, not a version manager's shim that costs half a second to start.
          peer("Python os.path.isfile loop", fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
               {"-c", python, l})},
         "C stat loop, one thread", 0.06},
        {"walk", "tally-check --add-folder", {"--add-folder", m}, 0,
         {peer("bfs -type d", "bfs", {m, "-type", "d"}), peer("find -type d", "find", {m, "-type", "d"}),
          peer(fd + " -j 64 -t d", fd, {"-u", "-j", "64", "-t", "d", ".", m})},
         "bfs -type d", 0.3},
        {"drop", "tally-check --drop", {"--drop", m}, 0,
         {peer("find -type f", "find", {m, "-type", "f"}), peer("bfs -type f", "bfs", {m, "-type", "f"}),
          peer(fd + " -j 64 -t f", fd, {"-u", "-j", "64", "-t", "f", ".", m})},
         "find -type f", 0.2},
    };
}

// Best of a few runs, each on a fresh mount; a long first run is not repeated.
Timing timeIt(Share& share, const std::vector<std::string>& argv, const std::vector<int>& expectedExits,
              const Settings& settings, const fs::path& errorFile) {
    Timing timing;
    for (int i = 0; i < settings.runs; ++i) {
        if (const std::string why = share.mount(); !why.empty()) throw std::runtime_error("remount: " + why);
        const Outcome outcome = run(argv, errorFile);
        const long requests = share.unmount();
        throwIfInterrupted();
        if (std::find(expectedExits.begin(), expectedExits.end(), outcome.exitCode) == expectedExits.end()) {
            timing.note = "exit " + std::to_string(outcome.exitCode) +
                          (outcome.firstErrorLine.empty() ? "" : ": " + outcome.firstErrorLine);
        }
        if (timing.runs == 0 || outcome.seconds < timing.best) {
            timing.best = outcome.seconds;
            timing.requests = requests;
        }
        ++timing.runs;
        if (outcome.seconds > settings.longRun) break;
    }
    return timing;
}

// ---------------------------------------------------------------------------------------
// The client killed mid-run

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // results end their lines with CR LF
        lines.push_back(line);
    }
    return lines;
}

// Paths of the mount listed as missing that the tree served does hold.
std::size_t missingYetThere(const std::vector<std::string>& missing, const fs::path& mount, const fs::path& source) {
    const std::string prefix = mount.string() + "/";
    std::size_t there = 0;
    for (const auto& path : missing) {
        struct stat st {};
        const std::string local =
            path == mount.string() ? source.string()
            : path.rfind(prefix, 0) == 0 ? (source / path.substr(prefix.size())).string()
                                        : std::string();
        if (!local.empty() && ::stat(local.c_str(), &st) == 0) ++there;
    }
    return there;
}

// What goes wrong mid-run: the client killed (its mount stays and answers nothing), or,
// with sshfs, the network under it: the proxy or sshd killed (sshfs sees its connection
// drop, ends itself and takes its mount with it), or the proxy frozen for a while.
enum class Fault { Client, Proxy, Sshd, Freeze };

struct FaultCase {
    Fault fault;
    std::string name;
};

std::vector<FaultCase> faultsOf(const Settings& settings) {
    std::vector<std::string> names = settings.faults;
    if (names.empty())
        names = settings.backend == "sshfs" ? std::vector<std::string>{"client", "proxy", "sshd", "freeze"}
                                            : std::vector<std::string>{"client"};
    std::vector<FaultCase> cases;
    for (const auto& name : names) {
        if (name == "client") cases.push_back({Fault::Client, name});
        else if (settings.backend != "sshfs" && (name == "proxy" || name == "sshd" || name == "freeze"))
            throw std::invalid_argument("--faults " + name + ": only the sshfs back end has a network");
        else if (name == "proxy") cases.push_back({Fault::Proxy, name});
        else if (name == "sshd") cases.push_back({Fault::Sshd, name});
        else if (name == "freeze") cases.push_back({Fault::Freeze, name});
        else throw std::invalid_argument("unknown fault '" + name + "' (client, proxy, sshd, freeze)");
    }
    return cases;
}

std::string describe(Fault fault, const std::string& client, double freezeSeconds) {
    switch (fault) {
    case Fault::Client: return client + " killed (SIGKILL)";
    case Fault::Proxy: return "the proxy killed (SIGKILL), " + client + " left running";
    case Fault::Sshd: return "sshd killed (SIGKILL) with its session, " + client + " left running";
    case Fault::Freeze: {
        char text[96];
        std::snprintf(text, sizeof text, "the proxy frozen (SIGSTOP) for %g s, then resumed (SIGCONT)", freezeSeconds);
        return text;
    }
    }
    return {};
}

// Runs the job once whole, for its time and outputs, then again with the fault caused half
// way through, and shows what tally-check made of it. Half way is half the requests where
// the client's log tells them as they go (a busy machine stretches the time, not the
// count), else half the time. The figure that must be 0 is the count of paths listed as
// missing that the tree does hold.
void faultCase(Share& share, SshServer* server, Fault fault, const Job& job, const std::vector<std::string>& argv,
               const Settings& settings, const fs::path& scratch, const fs::path& source, const std::string& client) {
    const fs::path exist = scratch / "kill-exist.txt", missing = scratch / "kill-missing.txt",
                   unchecked = scratch / "kill-unchecked.txt", errors = scratch / "kill-stderr.txt";
    std::vector<std::string> full = argv;
    for (const std::string& a : {std::string("--exist=") + exist.string(), "--missing=" + missing.string(),
                                 "--unchecked=" + unchecked.string()})
        full.push_back(a);
    if (server)
        if (const std::string why = server->restart(); !why.empty()) throw std::runtime_error("restart: " + why);

    if (const std::string why = share.mount(); !why.empty()) throw std::runtime_error("remount: " + why);
    const Outcome whole = run(full, errors);
    const long wholeRequests = share.unmount();
    const std::uintmax_t wholeLog = share.logSize();
    const std::size_t wholeExist = readLines(exist).size(), wholeMissing = readLines(missing).size();

    const bool byCount = !settings.killAfterMs && share.logsEachRequest() && wholeLog > 0;
    const double afterMs = settings.killAfterMs.value_or(std::max(10.0, whole.seconds * 1000 / 2));
    if (const std::string why = share.mount(); !why.empty()) throw std::runtime_error("remount: " + why);
    fs::remove(exist);
    fs::remove(missing);
    fs::remove(unchecked);
    const auto start = Clock::now();
    const pid_t pid = launch(full, {}, errors);
    // Bounded: the kill comes at afterMs or half the log, and tally-check gets two minutes
    // past afterMs either way.
    const auto killAt = start + std::chrono::microseconds(static_cast<long>(afterMs * 1000));
    const auto deadline = killAt + std::chrono::minutes(2) +
                          std::chrono::milliseconds(static_cast<long>(settings.freezeSeconds * 1000));
    bool ended = false, killed = false, thawed = false;
    double killedAtMs = 0;
    int status = 0;
    while (!ended && Clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (!killed && (byCount ? share.logSize() >= wholeLog / 2 : Clock::now() >= killAt)) {
            switch (fault) {
            case Fault::Client: share.killClient(); break;
            case Fault::Proxy: server->killProxy(); break;
            case Fault::Sshd: server->killSshd(); break;
            case Fault::Freeze: server->freezeProxy(); break;
            }
            killed = true;
            killedAtMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (killed && !thawed && fault == Fault::Freeze &&
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() >=
                killedAtMs + settings.freezeSeconds * 1000) {
            server->thawProxy();
            thawed = true;
        }
        if (interruptedBy) {
            ::kill(pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ended) {
        ::kill(pid, SIGKILL);
        status = 0;
        ::waitpid(pid, &status, 0);
    }
    runningChild = 0;
    if (server) server->thawProxy();
    const long requests = share.unmount();
    throwIfInterrupted();
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    const auto missingLines = readLines(missing), errorLines = readLines(errors);
    const std::size_t wrong = missingYetThere(missingLines, share.point(), source);
    std::printf("%-7s %s\n", job.name.c_str(), job.oursName.c_str());
    std::printf("        whole run: %.3f s, exit %d%s; %zu paths in --exist, %zu in --missing\n", whole.seconds,
                whole.exitCode,
                wholeRequests >= 0 ? (", " + std::to_string(wholeRequests) + " requests").c_str() : "", wholeExist,
                wholeMissing);
    if (!killed)
        std::printf("        it ended before the kill (exit %d, %.3f s): nothing to show\n", exitCode, seconds);
    else
        std::printf("        fault at %.0f ms%s; tally-check ended at %.3f s%s\n", killedAtMs,
                    requests >= 0 ? (", " + client + " sent " + std::to_string(requests) + " requests").c_str() : "",
                    seconds, ended ? "" : " only when killed itself (2 min)");
    if (killed) {
        std::printf("        exit %d; %zu line(s) on standard error; %zu paths in --exist, %zu in --missing, "
                    "%zu in --unchecked; existing paths listed missing: %zu%s%s\n",
                    exitCode, errorLines.size(), readLines(exist).size(), missingLines.size(),
                    readLines(unchecked).size(), wrong, wrong == 0 ? "" : " (must be 0)",
                    fs::exists(exist) || fs::exists(missing) ? "" : " (no output written)");
        constexpr std::size_t kShown = 6;
        for (std::size_t i = 0; i < errorLines.size() && i < kShown; ++i)
            std::printf("        | %s\n", errorLines[i].c_str());
        if (errorLines.size() > kShown) std::printf("        | ... %zu lines more\n", errorLines.size() - kShown);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// The run

// The scratch folder goes when the bench ends, however it ends, unless something is still
// mounted inside it.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/tally-shared-storage-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        path_ = name;
    }
    ~Scratch() {
        struct stat folder {}, share {};
        if (::stat(path_.c_str(), &folder) == 0 && ::stat((path_ / "share").c_str(), &share) == 0 &&
            folder.st_dev != share.st_dev) {
            std::fprintf(stderr, "SharedStorageBench: %s is still mounted; left in place\n",
                         (path_ / "share").c_str());
            return;
        }
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Verdict {
    std::string mode, job;
    double ratio, target;
};

void usage(const char* program) {
    std::printf(
        "Usage: %s [--backend latencyfs|sshfs] [--delay-us N] [--runs N] [--long SECONDS]\n"
        "          [--caches C,C...] [--only JOB,JOB...] [--reference-only] [--no-kill | --kill-only]\n"
        "          [--kill-after MS] [--faults F,F...] [--freeze SECONDS]\n"
        "          [--folders-per-level N] [--files N] [--paths N]\n"
        "Times tally-check against find, bfs, fd, xargs stat, C and Python loops on a share whose\n"
        "every request costs a round trip (1000 us by default), then causes faults (the client\n"
        "killed; with sshfs the proxy or sshd killed, the proxy frozen) in the middle of each\n"
        "job and shows what tally-check reports.\n"
        "  --backend  latencyfs: a FUSE pass-through that makes every request wait (default);\n"
        "             sshfs: sshfs from an sshd of the benchmark's own on 127.0.0.1, through a\n"
        "             proxy that holds each chunk half the delay each way (needs root, sshd, sshfs)\n"
        "  --caches   off, seconds the kernel (and sshfs) keep entries, attributes and missing\n"
        "             names, or default (sshfs's own defaults); default 0,3 for latencyfs and\n"
        "             off,default for sshfs\n"
        "  --only     jobs among check, walk, drop (default all)\n"
        "  --reference-only  time only the peer each target is set against\n"
        "  --no-kill, --kill-only  leave out the fault runs, or run only them (on the first\n"
        "             cache setting)\n"
        "  --kill-after  cause the fault this many ms into the run (default: half way, by the\n"
        "             requests sshfs's log tells, or by the time latencyfs's whole run took)\n"
        "  --faults   what goes wrong mid-run, among client (the client killed), and with sshfs\n"
        "             proxy (the proxy killed), sshd (sshd and its session killed), freeze (the\n"
        "             proxy stopped, then resumed); default all the back end has\n"
        "  --freeze   seconds the frozen proxy holds everything (default 30)\n"
        "  --folders-per-level, --files, --paths  size of the tree (10: 1,111 folders; 5000) and\n"
        "             of the list (2000)\n"
        "  --runs     best of N runs (default 3); a first run over --long seconds (5) is not repeated\n"
        "Environment: TALLY_CHECK (binary to time), TALLY_CHECK_ARGS (extra arguments).\n",
        program);
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument("option '" + arg + "' needs a value");
            return argv[++i];
        };
        if (arg == "--backend") {
            s.backend = value();
            if (s.backend != "latencyfs" && s.backend != "sshfs")
                throw std::invalid_argument("unknown back end '" + s.backend + "' (latencyfs, sshfs)");
        }
        else if (arg == "--delay-us") s.delayUs = static_cast<unsigned>(std::stoul(value()));
        else if (arg == "--runs") s.runs = std::max(1, std::stoi(value()));
        else if (arg == "--long") s.longRun = std::stod(value());
        else if (arg == "--folders-per-level") s.foldersPerLevel = std::max(1, std::stoi(value()));
        else if (arg == "--files") s.files = std::max(1, std::stoi(value()));
        else if (arg == "--paths") s.paths = std::max(2, std::stoi(value()));
        else if (arg == "--only") {
            s.jobs = splitAt(value(), ',');
            for (const auto& job : s.jobs)
                if (job != "check" && job != "walk" && job != "drop")
                    throw std::invalid_argument("unknown job '" + job + "' (check, walk, drop)");
        }
        else if (arg == "--reference-only") s.referenceOnly = true;
        else if (arg == "--no-kill") s.killed = false;
        else if (arg == "--kill-only") s.timed = false;
        else if (arg == "--kill-after") s.killAfterMs = std::max(0.0, std::stod(value()));
        else if (arg == "--caches") s.caches = splitAt(value(), ',');
        else if (arg == "--faults") s.faults = splitAt(value(), ',');
        else if (arg == "--freeze") s.freezeSeconds = std::max(0.0, std::stod(value()));
        else if (arg == "--help") {
            usage(argv[0]);
            std::exit(0);
        } else {
            throw std::invalid_argument("unrecognized argument '" + arg + "'");
        }
    }
    if (!s.timed && !s.killed) throw std::invalid_argument("--no-kill and --kill-only leave nothing to run");
    return s;
}

std::vector<CacheMode> cacheModes(const Settings& settings) {
    std::vector<std::string> names = settings.caches;
    if (names.empty()) names = settings.backend == "sshfs" ? std::vector<std::string>{"off", "default"}
                                                         : std::vector<std::string>{"0", "3"};
    std::vector<CacheMode> modes;
    for (const auto& name : names) {
        if (name == "default" || name == "defaults") {
            if (settings.backend != "sshfs")
                throw std::invalid_argument("--caches default: only sshfs has defaults of its own");
            modes.push_back({"sshfs defaults", 0, true});
        } else {
            const double seconds = name == "off" ? 0.0 : std::stod(name);
            char label[48];
            std::snprintf(label, sizeof label, seconds == 0 ? "cache off" : "cache %g s", seconds);
            modes.push_back({label, seconds, false});
        }
    }
    return modes;
}

// Why the back end cannot run here, or empty.
std::string backendUnavailable(const Settings& settings) {
    if (settings.backend == "sshfs") return SshServer::unavailable();
#ifdef LATENCYFS_PATH
    return {};
#else
    return "latencyfs was not built (libfuse3-dev was missing when the build was configured)";
#endif
}

std::unique_ptr<Share> makeShare(const Settings& settings, const SshServer* server, const fs::path& scratch,
                                 const fs::path& source, const CacheMode& cache) {
    if (settings.backend == "sshfs")
        return std::make_unique<SshfsShare>(*server, source, scratch / "share", scratch / "sshfs.log", cache);
#ifdef LATENCYFS_PATH
    return std::make_unique<LatencyfsShare>(LATENCYFS_PATH, source, scratch / "share", scratch / "latencyfs.log",
                                            settings.delayUs, cache.seconds);
#else
    throw std::logic_error("latencyfs was not built");
#endif
}

int benchmark(const Settings& settings) {
    const std::vector<CacheMode> caches = cacheModes(settings);
    const int fuse = ::open("/dev/fuse", O_RDWR);
    if (fuse == -1) {
        std::printf("SharedStorageBench skipped: /dev/fuse unavailable (%s); it needs root or fuse access.\n",
                    std::strerror(errno));
        return 0;
    }
    ::close(fuse);
    if (const std::string why = backendUnavailable(settings); !why.empty()) {
        std::printf("SharedStorageBench skipped: %s.\n", why.c_str());
        return 0;
    }

    const char* chosen = std::getenv("TALLY_CHECK");
    const std::string tallyCheck = chosen && *chosen ? chosen : TALLY_CHECK_PATH;
    if (::access(tallyCheck.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "SharedStorageBench: cannot run tally-check '%s'\n", tallyCheck.c_str());
        return 2;
    }
    const std::vector<std::string> tallyArgs = splitBlanks(std::getenv("TALLY_CHECK_ARGS"));

    const Scratch scratchFolder;
    const fs::path scratch = scratchFolder.path(), source = scratch / "tree", point = scratch / "share";
    fs::create_directories(point);
    const Tree tree = makeTree(source, settings);
    writeCheckList(scratch / "check.txt", point, tree, settings.paths);

    std::unique_ptr<SshServer> server;
    if (settings.backend == "sshfs") {
        server = std::make_unique<SshServer>(scratch / "ssh", DELAYPROXY_PATH, settings.delayUs);
        if (const std::string why = server->start(); !why.empty()) {
            std::printf("SharedStorageBench skipped: %s\n", why.c_str());
            return 0;
        }
    }
    const bool sshfs = settings.backend == "sshfs";
    const std::string client = sshfs ? "sshfs" : "latencyfs";

    std::string shownArgs;
    for (const auto& a : tallyArgs) shownArgs += " " + a;
    std::printf("Shared storage through %s: %s %u us; a tree of %zu folders, four levels, with %zu files;\n"
                "%d listed paths, half there (the missing ones beside a file or under a missing folder).\n"
                "tally-check: %s%s\n"
                "Best of %d runs (one when a run takes over %.0f s), each on a fresh mount; ratio = tally-check / peer;\n"
                "%s\n",
                sshfs ? "sshfs" : "latencyfs",
                sshfs ? "sshd on 127.0.0.1 behind a proxy that makes every round trip take"
                      : "every request waits",
                settings.delayUs, tree.folders.size(), tree.files.size(), settings.paths, tallyCheck.c_str(),
                shownArgs.c_str(), settings.runs, settings.longRun,
                sshfs ? "requests = the SFTP requests sshfs sent in that run (its debug output's count)."
                      : "requests = those latencyfs answered in that run (a lookup counts as a getattr).");

    const auto jobs = makeJobs(scratch / "check.txt", point);
    const auto wanted = [&](const Job& job) {
        return std::find(settings.jobs.begin(), settings.jobs.end(), job.name) != settings.jobs.end();
    };
    std::vector<Verdict> verdicts;
    for (const CacheMode& cache : caches) {
        if (!settings.timed) break;
        const auto share = makeShare(settings, server.get(), scratch, source, cache);
        if (const std::string why = share->mount(); !why.empty()) {
            std::printf("SharedStorageBench skipped: mounting %s failed: %s\n", client.c_str(), why.c_str());
            return 0;
        }
        if (cache.seconds == 0 && !cache.defaults) {
            // What one round trip really costs here: the wait plus serving it, which grows
            // when the machine is busy.
            constexpr int kAsked = 200;
            const auto start = Clock::now();
            struct stat st {};
            for (int i = 0; i < kAsked; ++i) ::stat(point.c_str(), &st);
            const double each = std::chrono::duration<double>(Clock::now() - start).count() / kAsked;
            std::printf("One request, asked alone: %.3f ms\n", each * 1000);
        }
        share->unmount();
        std::printf("\n== %s ==\n%-7s %-30s %9s %9s %8s  %s\n", cache.label.c_str(), "job", "program", "time",
                    "requests", "ratio", "");
        for (const auto& job : jobs) {
            if (!wanted(job)) continue;
            const Timing ours = timeIt(*share, tallyArgv(tallyCheck, job.oursArgs, {"--quiet"}, tallyArgs),
                                       {job.oursExit}, settings, scratch / "stderr.txt");
            std::printf("%-7s %-30s %8.3fs %9ld %8s  %s\n", job.name.c_str(), job.oursName.c_str(), ours.best,
                        ours.requests, "", ours.note.c_str());
            std::fflush(stdout);
            for (const auto& p : job.peers) {
                if (settings.referenceOnly && p.name != job.referencePeer) continue;
                if (p.argv.empty()) {
                    std::printf("%-7s %-30s %9s %9s %8s  skipped: %s not installed\n", "", p.name.c_str(), "-", "-",
                                "-", p.missingProgram.c_str());
                    continue;
                }
                const Timing theirs = timeIt(*share, p.argv, p.expectedExits, settings, scratch / "stderr.txt");
                const double ratio = ours.best / theirs.best;
                std::string mark;
                if (p.name == job.referencePeer) {
                    char text[64];
                    std::snprintf(text, sizeof text, "target <= %.2f: %s", job.target,
                                  ratio <= job.target ? "met" : "NOT MET");
                    mark = text;
                    verdicts.push_back({cache.label, job.name, ratio, job.target});
                }
                if (!theirs.note.empty()) mark += (mark.empty() ? "" : "; ") + theirs.note;
                std::printf("%-7s %-30s %8.3fs %9ld %8.3f  %s\n", "", p.name.c_str(), theirs.best, theirs.requests,
                            ratio, mark.c_str());
                std::fflush(stdout);
            }
        }
    }
    if (settings.killed && !caches.empty()) {
        const auto share = makeShare(settings, server.get(), scratch, source, caches.front());
        for (const FaultCase& f : faultsOf(settings)) {
            std::printf("\n== %s mid-run, %s ==\n", describe(f.fault, client, settings.freezeSeconds).c_str(),
                        caches.front().label.c_str());
            for (const auto& job : jobs)
                if (wanted(job))
                    faultCase(*share, server.get(), f.fault, job, tallyArgv(tallyCheck, job.oursArgs, {}, tallyArgs),
                              settings, scratch, source, client);
        }
    }
    if (!verdicts.empty()) {
        std::printf("\nTargets (tally-check / reference peer): check <= 0.06 x one-thread C loop, walk <= 0.3 x bfs,\n"
                    "drop <= 0.2 x find -type f; with a cache no worse than these.\n");
        for (const auto& v : verdicts)
            std::printf("  %-14s %-6s %6.3f (target %.2f) %s\n", v.mode.c_str(), v.job.c_str(), v.ratio, v.target,
                        v.ratio <= v.target ? "met" : "NOT MET");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(s, &action, nullptr);
    try {
        return benchmark(parse(argc, argv));
    } catch (const Interrupted&) {
        std::fprintf(stderr, "SharedStorageBench: interrupted; unmounted\n");
        return 128 + interruptedBy;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "SharedStorageBench: %s\n", e.what());
        usage(argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SharedStorageBench: %s\n", e.what());
        return 2;
    }
}
