// tally-check on a share a round trip away, against the tools people run there: a tree and
// a list are generated, served through latencyfs (every request waits, 1 ms by default),
// and each job is timed for tally-check and its peers in the same run, first with the
// kernel keeping nothing (a share that revalidates every time), then with a 3 s cache of
// entries and attributes (NFS's default).
//
// Every timed run gets a fresh mount, so no run profits from what an earlier one left in
// the kernel's caches.
//
// Usage: SharedStorageBench [--delay-us N] [--runs N] [--long SECONDS] [--caches LIST]
//                           [--only JOBS] [--reference-only] [--folders-per-level N] [--files N]
//                           [--paths N]
// Environment: TALLY_CHECK names the tally-check to time (default: the one built here);
//              TALLY_CHECK_ARGS adds arguments to each of its runs (split at blanks).
// Needs /dev/fuse and the right to mount (root, or fusermount3); otherwise it says so and
// exits 0.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <chrono>
#include <unistd.h>
#include <vector>

#ifndef LATENCYFS_PATH
#error "LATENCYFS_PATH must name the built latencyfs"
#endif
#ifndef STATLOOP_PATH
#error "STATLOOP_PATH must name the built statloop"
#endif
#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t interruptedBy = 0;
volatile pid_t runningChild = 0;

void onSignal(int signal) {
    interruptedBy = signal;
    if (runningChild > 0) ::kill(runningChild, SIGTERM);
}

struct Interrupted {};

struct Settings {
    unsigned delayUs = 1000;
    int runs = 3;
    double longRun = 5.0;  // a first run longer than this is not repeated
    std::vector<double> caches{0.0, 3.0};
    std::vector<std::string> jobs{"check", "walk", "drop"};
    bool referenceOnly = false;  // time only the peer each target is set against
    int foldersPerLevel = 10;  // 1 + 10 + 100 + 1000 = 1,111 folders, four levels
    int files = 5000;
    int paths = 2000;
};

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::vector<std::string> splitBlanks(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::optional<std::string> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
    for (const auto& dir : splitAt(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin", ':')) {
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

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
// Processes

struct Outcome {
    double seconds = 0;
    int exitCode = -1;
    std::string firstErrorLine;
};

void throwIfInterrupted() {
    if (interruptedBy) throw Interrupted{};
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Runs argv with standard output to /dev/null and standard error to errorFile.
Outcome run(const std::vector<std::string>& argv, const fs::path& errorFile) {
    throwIfInterrupted();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == -1) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err == -1 ? null : err, 2);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    runningChild = pid;
    if (interruptedBy) ::kill(pid, SIGTERM);  // the signal came before the child was known
    Outcome outcome;
    outcome.exitCode = waitFor(pid);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    runningChild = 0;
    throwIfInterrupted();
    std::ifstream errors(errorFile);
    std::getline(errors, outcome.firstErrorLine);
    return outcome;
}

// ---------------------------------------------------------------------------------------
// The mount

class Mount {
public:
    Mount(std::string latencyfs, fs::path source, fs::path point, fs::path log, unsigned delayUs,
          double cache)
        : latencyfs_(std::move(latencyfs)), source_(std::move(source)), point_(std::move(point)),
          log_(std::move(log)), delayUs_(delayUs), cache_(cache) {}
    ~Mount() { unmount(); }

    // Mounts afresh; an empty answer means mounted, otherwise why not.
    std::string mount() {
        unmount();
        struct stat before {};
        ::stat(point_.c_str(), &before);
        const std::string options = "ro,fsname=latencyfs,stats,delay_us=" + std::to_string(delayUs_) +
                                    ",cache=" + std::to_string(cache_) + ",negative=" + std::to_string(cache_);
        daemon_ = ::fork();
        if (daemon_ == -1) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (daemon_ == 0) {
            // Its own process group, so Ctrl-C reaches only the bench, which unmounts;
            // should the bench die without unmounting, the server goes and unmounts itself.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err == -1 ? null : err, 2);
            ::execl(latencyfs_.c_str(), latencyfs_.c_str(), source_.c_str(), point_.c_str(), "-f", "-o",
                    options.c_str(), static_cast<char*>(nullptr));
            std::fprintf(stderr, "cannot run %s: %s\n", latencyfs_.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = 0;
                return "latencyfs ended before the mount was up: " + firstLine(log_);
            }
            struct stat now {};
            if (::stat(point_.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
                mounted_ = true;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        unmount();
        return "the mount did not come up within 10 s";
    }

    // Unmounts and waits for the server; answers the requests it counted, -1 if none.
    long unmount() {
        if (mounted_) {
            const std::vector<std::string> tries =
                findProgram("fusermount3")
                    ? std::vector<std::string>{*findProgram("fusermount3") + " -u", *findProgram("fusermount3") + " -uz"}
                    : std::vector<std::string>{"/bin/umount", "/bin/umount -l"};
            for (const auto& command : tries) {
                if (runQuietly(splitBlanks(command.c_str())) == 0) break;
            }
            mounted_ = false;
        }
        if (daemon_ > 0) {
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(daemon_, &status, WNOHANG) == 0) {
                if (Clock::now() > deadline) {
                    ::kill(daemon_, SIGKILL);
                    ::waitpid(daemon_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            daemon_ = 0;
            return requestsCounted();
        }
        return -1;
    }

    bool mounted() const { return mounted_; }

private:
    int runQuietly(std::vector<std::string> argv) {
        argv.push_back(point_.string());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return pid == -1 ? -1 : waitFor(pid);
    }

    static std::string firstLine(const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    }

    long requestsCounted() const {
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find(" total=");
            if (line.rfind("latencyfs requests:", 0) == 0 && at != std::string::npos)
                return std::strtol(line.c_str() + at + 7, nullptr, 10);
        }
        return -1;
    }

    std::string latencyfs_;
    fs::path source_, point_, log_;
    unsigned delayUs_;
    double cache_;
    pid_t daemon_ = 0;
    bool mounted_ = false;
};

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
    std::vector<std::string> oursArgv;
    int oursExit;
    std::vector<Contender> peers;
    std::string referencePeer;  // the target is a ratio to this one
    double target;
};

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

std::vector<Job> makeJobs(const std::string& tallyCheck, const std::vector<std::string>& tallyArgs,
                          const fs::path& list, const fs::path& mount) {
    const auto ours = [&](std::vector<std::string> args) {
        args.insert(args.begin(), tallyCheck);
        args.push_back("--quiet");
        args.insert(args.end(), tallyArgs.begin(), tallyArgs.end());
        return args;
    };
    const std::string fd = findProgram("fdfind") ? "fdfind" : "fd";
    const std::string python =
        "import os, sys\n"
        "n = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    if os.path.isfile(line.rstrip('\\n')): n += 1\n"
        "print(n)\n";
    const std::string m = mount.string(), l = list.string();
    return {
        {"check", "tally-check --files", ours({"--files", l}), 1,
         {peer("C stat loop, one thread", STATLOOP_PATH, {l}),
          peer("xargs -P 64 -n 16 stat", "xargs", {"-d", "\n", "-n", "16", "-P", "64", "-a", l, "stat", "--"}, {123}),
          peer("C stat loop, 64 threads", STATLOOP_PATH, {"-j", "64", l}),
          // The system's Python, not a version manager's shim that costs half a second to start.
          peer("Python os.path.isfile loop", fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
               {"-c", python, l})},
         "C stat loop, one thread", 0.06},
        {"walk", "tally-check --add-folder", ours({"--add-folder", m}), 0,
         {peer("bfs -type d", "bfs", {m, "-type", "d"}), peer("find -type d", "find", {m, "-type", "d"}),
          peer(fd + " -j 64 -t d", fd, {"-u", "-j", "64", "-t", "d", ".", m})},
         "bfs -type d", 0.3},
        {"drop", "tally-check --drop", ours({"--drop", m}), 0,
         {peer("find -type f", "find", {m, "-type", "f"}), peer("bfs -type f", "bfs", {m, "-type", "f"}),
          peer(fd + " -j 64 -t f", fd, {"-u", "-j", "64", "-t", "f", ".", m})},
         "find -type f", 0.2},
    };
}

// Best of a few runs, each on a fresh mount; a long first run is not repeated.
Timing timeIt(Mount& mount, const std::vector<std::string>& argv, const std::vector<int>& expectedExits,
              const Settings& settings, const fs::path& errorFile) {
    Timing timing;
    for (int i = 0; i < settings.runs; ++i) {
        if (const std::string why = mount.mount(); !why.empty()) throw std::runtime_error("remount: " + why);
        const Outcome outcome = run(argv, errorFile);
        const long requests = mount.unmount();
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

std::string cacheLabel(double cache) {
    if (cache == 0) return "cache off";
    char text[32];
    std::snprintf(text, sizeof text, "cache %g s", cache);
    return text;
}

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
        "Usage: %s [--delay-us N] [--runs N] [--long SECONDS] [--caches S,S...] [--only JOB,JOB...]\n"
        "          [--reference-only] [--folders-per-level N] [--files N] [--paths N]\n"
        "Times tally-check against find, bfs, fd, xargs stat, C and Python loops on a FUSE\n"
        "pass-through that makes every request wait (1000 us by default).\n"
        "  --caches   seconds the kernel keeps entries, attributes and missing names, 0 = off\n"
        "             (default 0,3)\n"
        "  --only     jobs among check, walk, drop (default all)\n"
        "  --reference-only  time only the peer each target is set against\n"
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
        if (arg == "--delay-us") s.delayUs = static_cast<unsigned>(std::stoul(value()));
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
        else if (arg == "--caches") {
            s.caches.clear();
            for (const auto& c : splitAt(value(), ',')) s.caches.push_back(std::stod(c));
        } else if (arg == "--help") {
            usage(argv[0]);
            std::exit(0);
        } else {
            throw std::invalid_argument("unrecognized argument '" + arg + "'");
        }
    }
    return s;
}

int benchmark(const Settings& settings) {
    const int fuse = ::open("/dev/fuse", O_RDWR);
    if (fuse == -1) {
        std::printf("SharedStorageBench skipped: /dev/fuse unavailable (%s); it needs root or fuse access.\n",
                    std::strerror(errno));
        return 0;
    }
    ::close(fuse);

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

    std::string shownArgs;
    for (const auto& a : tallyArgs) shownArgs += " " + a;
    std::printf("Shared storage: every request waits %u us; a tree of %zu folders, four levels, with %zu files;\n"
                "%d listed paths, half there (the missing ones beside a file or under a missing folder).\n"
                "tally-check: %s%s\n"
                "Best of %d runs (one when a run takes over %.0f s), each on a fresh mount; ratio = tally-check / peer;\n"
                "requests = those latencyfs answered in that run (a lookup counts as a getattr).\n",
                settings.delayUs, tree.folders.size(), tree.files.size(), settings.paths, tallyCheck.c_str(),
                shownArgs.c_str(), settings.runs, settings.longRun);

    std::vector<Verdict> verdicts;
    {
        for (const double cache : settings.caches) {
            Mount mount(LATENCYFS_PATH, source, point, scratch / "latencyfs.log", settings.delayUs, cache);
            if (const std::string why = mount.mount(); !why.empty()) {
                std::printf("SharedStorageBench skipped: mounting latencyfs failed: %s\n", why.c_str());
                break;
            }
            if (cache == 0) {
                // What one round trip really costs here: the wait plus serving it, which grows
                // when the machine is busy.
                constexpr int kAsked = 200;
                const auto start = Clock::now();
                struct stat st {};
                for (int i = 0; i < kAsked; ++i) ::stat(point.c_str(), &st);
                const double each = std::chrono::duration<double>(Clock::now() - start).count() / kAsked;
                std::printf("One request, asked alone: %.3f ms\n", each * 1000);
            }
            mount.unmount();
            std::printf("\n== %s ==\n%-7s %-30s %9s %9s %8s  %s\n", cacheLabel(cache).c_str(), "job", "program",
                        "time", "requests", "ratio", "");
            for (const auto& job : makeJobs(tallyCheck, tallyArgs, scratch / "check.txt", point)) {
                if (std::find(settings.jobs.begin(), settings.jobs.end(), job.name) == settings.jobs.end())
                    continue;
                const Timing ours = timeIt(mount, job.oursArgv, {job.oursExit}, settings, scratch / "stderr.txt");
                std::printf("%-7s %-30s %8.3fs %9ld %8s  %s\n", job.name.c_str(), job.oursName.c_str(), ours.best,
                            ours.requests, "", ours.note.c_str());
                std::fflush(stdout);
                for (const auto& p : job.peers) {
                    if (settings.referenceOnly && p.name != job.referencePeer) continue;
                    if (p.argv.empty()) {
                        std::printf("%-7s %-30s %9s %9s %8s  skipped: %s not installed\n", "", p.name.c_str(), "-",
                                    "-", "-", p.missingProgram.c_str());
                        continue;
                    }
                    const Timing theirs = timeIt(mount, p.argv, p.expectedExits, settings, scratch / "stderr.txt");
                    const double ratio = ours.best / theirs.best;
                    std::string mark;
                    if (p.name == job.referencePeer) {
                        char text[64];
                        std::snprintf(text, sizeof text, "target <= %.2f: %s", job.target,
                                      ratio <= job.target ? "met" : "NOT MET");
                        mark = text;
                        verdicts.push_back({cacheLabel(cache), job.name, ratio, job.target});
                    }
                    if (!theirs.note.empty()) mark += (mark.empty() ? "" : "; ") + theirs.note;
                    std::printf("%-7s %-30s %8.3fs %9ld %8.3f  %s\n", "", p.name.c_str(), theirs.best,
                                theirs.requests, ratio, mark.c_str());
                    std::fflush(stdout);
                }
            }
        }
    }
    if (!verdicts.empty()) {
        std::printf("\nTargets (tally-check / reference peer): check <= 0.06 x one-thread C loop, walk <= 0.3 x bfs,\n"
                    "drop <= 0.2 x find -type f; with a cache no worse than these.\n");
        for (const auto& v : verdicts)
            std::printf("  %-12s %-6s %6.3f (target %.2f) %s\n", v.mode.c_str(), v.job.c_str(), v.ratio, v.target,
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
