// tally-check against the loops a script writer would otherwise use, in one run on the
// same lists: a plain C stat() loop (and its two-thread, order-keeping form), Python with
// os.path.exists/os.path.isdir, and a shell `while read` loop with test -e/-d.
//
// Usage: BatchBench [FILE_PATHS] [FOLDER_PATHS] [SCRATCH_FOLDER]
//        (defaults: 1000000, 100000, a new folder under /tmp, removed at the end; a given
//        scratch folder is kept and its tree reused by the next run)
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace {

using tally::bench::Stopwatch;

// Names the two list files and how many lines each was asked to hold; the counts are the requested
// numbers, not a count of what was written.
struct Lists {
    std::string files, folders;  // list files, CR LF lines
    long fileCount = 0, folderCount = 0;
};

// Half the paths exist, half name the same kind of thing one folder over that does not;
// spread over 1000 folders as a real tree would be.
Lists makeLists(const std::string& root, long filePaths, long folderPaths, const std::string& tag) {
    // The tag keeps the full and subset list files apart in the same root, so both can exist at
    // once.
    Lists lists{root + "/files-" + tag + ".txt", root + "/folders-" + tag + ".txt", filePaths, folderPaths};
    // The marker is named by both counts, for example ".made-1000000-100000", so a reused scratch
    // folder skips creating entries only when an earlier run finished the same sizes. The subset's
    // marker differs, but its paths are the first tenth of the full tree's, so recreating them
    // changes nothing.
    const bool made = std::filesystem::exists(root + "/.made-" + std::to_string(filePaths) + "-" +
                                              std::to_string(folderPaths));
    std::ofstream files(lists.files, std::ios::binary), folders(lists.folders, std::ios::binary);
    // Even indices exist and odd ones do not. For example, i = 2344 gives
    // data/d344/file-2-of-the-benchmark.dat, which is created, and i = 2345 gives
    // gone/d345/file-2-..., which never is.
    for (long i = 0; i < filePaths; ++i) {
        const std::string dir = root + "/data/d" + std::to_string(i % 1000);
        const std::string name = "/file-" + std::to_string(i / 1000) + "-of-the-benchmark.dat";
        if (i % 2 == 0) {
            if (!made) {
                std::filesystem::create_directories(dir);
                const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) ::close(fd);
            }
            files << dir << name << "\r\n";
        } else {
            files << root << "/gone/d" << i % 1000 << name << "\r\n";
        }
    }
    // i = 2344 gives tree/t344/sub2/, which is created; i = 2345 gives gone/2345/. Every folder
    // line ends in a slash, which stat accepts for a directory.
    for (long i = 0; i < folderPaths; ++i) {
        const std::string dir = root + "/tree/t" + std::to_string(i % 1000) + "/sub" + std::to_string(i / 1000);
        if (i % 2 == 0) {
            if (!made) std::filesystem::create_directories(dir);
            folders << dir << "/\r\n";
        } else {
            folders << root << "/gone/" << i << "/\r\n";
        }
    }
    // The marker is written only after both loops finish, so an interrupted run leaves none and
    // the next run builds the tree again.
    std::ofstream(root + "/.made-" + std::to_string(filePaths) + "-" + std::to_string(folderPaths));
    return lists;
}

// Reads a whole list into memory and strips every trailing CR and LF, so CR LF and LF-only lines
// give the same strings. A blank line is kept as an empty entry.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    FILE* in = std::fopen(path.c_str(), "rb");
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t size;
    while ((size = ::getline(&line, &capacity, in)) > 0) {
        while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) --size;
        lines.emplace_back(line, static_cast<std::size_t>(size));
    }
    std::free(line);
    std::fclose(in);
    return lines;
}

// For files, any entry that stat can reach counts; for folders, it must also be a directory. The
// Python loop and the shell loop apply the same rule: exists/isdir and test -e/-d.
bool present(const std::string& path, bool folder) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (!folder || S_ISDIR(st.st_mode));
}

// The loop a C programmer writes: read a line, stat it, write it to one of two files.
void plainLoop(const Lists& lists, const std::string& exist, const std::string& missing) {
    // Files are checked first and then folders, into one pair of outputs, so each output keeps
    // list order. The other contenders' outputs are compared against these bytes.
    FILE* e = std::fopen(exist.c_str(), "wb");
    FILE* m = std::fopen(missing.c_str(), "wb");
    char* line = nullptr;
    size_t capacity = 0;
    for (const bool folder : {false, true}) {
        FILE* in = std::fopen((folder ? lists.folders : lists.files).c_str(), "rb");
        ssize_t size;
        while ((size = ::getline(&line, &capacity, in)) > 0) {
            while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) line[--size] = 0;
            FILE* out = present(line, folder) ? e : m;
            std::fwrite(line, 1, static_cast<std::size_t>(size), out);
            std::fwrite("\r\n", 1, 2, out);
        }
        std::fclose(in);
    }
    std::free(line);
    std::fclose(e);
    std::fclose(m);
}

// The same with a second thread testing the odd-numbered paths; the answers are placed
// in list order before writing.
void twoThreadLoop(const Lists& lists, const std::string& exist, const std::string& missing) {
    // Each list is read whole before testing starts, so both threads index the same vector without
    // any locking.
    FILE* e = std::fopen(exist.c_str(), "wb");
    FILE* m = std::fopen(missing.c_str(), "wb");
    for (const bool folder : {false, true}) {
        const auto paths = readLines(folder ? lists.folders : lists.files);
        // A byte per answer, rather than vector<bool> with its packed bits, lets the two threads
        // write neighbouring entries without touching the same byte.
        std::vector<char> answers(paths.size());
        std::thread helper([&] {
            for (std::size_t i = 1; i < paths.size(); i += 2) answers[i] = present(paths[i], folder);
        });
        for (std::size_t i = 0; i < paths.size(); i += 2) answers[i] = present(paths[i], folder);
        // The join must come before writing, because the helper's odd-indexed answers are read in
        // the loop below.
        helper.join();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            FILE* out = answers[i] ? e : m;
            std::fwrite(paths[i].data(), 1, paths[i].size(), out);
            std::fwrite("\r\n", 1, 2, out);
        }
    }
    std::fclose(e);
    std::fclose(m);
}

// Runs a program and answers its exit status; `oneCore` pins it to the first usable core.
int runProgram(const std::vector<std::string>& args, bool oneCore = false) {
    std::vector<char*> argv;
    // execvp wants non-const char*, so a local copy supplies writable buffers that stay alive
    // until the exec.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Takes the lowest-numbered core in the child's current affinity mask. The exec'd program
        // inherits that one-core mask.
        if (oneCore) {
            cpu_set_t all, one;
            ::sched_getaffinity(0, sizeof all, &all);
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all)) {
                    CPU_SET(c, &one);
                    break;
                }
            ::sched_setaffinity(0, sizeof one, &one);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens the files in bytes mode so paths pass through unchanged; argv[1] to argv[4] are the files
// list, the folders list, the exist output and the missing output.
const char* const kPython = R"(
import os, sys
files, folders, exist, missing = sys.argv[1:5]
with open(exist, 'wb') as e, open(missing, 'wb') as m:
    for name, test in ((files, os.path.exists), (folders, os.path.isdir)):
        with open(name, 'rb') as f:
            for line in f:
                path = line.rstrip(b'\r\n')
                (e if test(path) else m).write(path + b'\r\n')
)";

// Descriptors 3 and 4 are opened once for the whole block, so each printf appends without
// reopening. ${p%$'\r'} removes the CR that read leaves behind. $0 is the "shell" argument passed
// by the caller.
const char* const kShell = R"(
files=$1 folders=$2 exist=$3 missing=$4
{
  while IFS= read -r p; do p=${p%$'\r'}
    if test -e "$p"; then printf '%s\r\n' "$p" >&3; else printf '%s\r\n' "$p" >&4; fi
  done <"$files"
  while IFS= read -r p; do p=${p%$'\r'}
    if test -d "$p"; then printf '%s\r\n' "$p" >&3; else printf '%s\r\n' "$p" >&4; fi
  done <"$folders"
} 3>"$exist" 4>"$missing"
)";

// Best of `rounds`: the machine is shared, and the least disturbed run is the truest.
template <class Body>
double timeBest(int rounds, Body body) {
    // With rounds = 1, as every caller here uses it, this is simply the time of one call.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        Stopwatch clock;
        body();
        best = std::min(best, clock.seconds());
    }
    return best;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives atol's 0, so that list is empty.
    const long filePaths = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const long folderPaths = argc > 2 ? std::atol(argv[2]) : 100'000;
    std::string root = argc > 3 ? argv[3] : "";
    const bool ownRoot = root.empty();
    if (ownRoot) {
        // mkdtemp fills in the X's in place, so root then holds the real folder name.
        root = "/tmp/tally-batch-bench-XXXXXX";
        if (!::mkdtemp(root.data())) return 1;
    }
    // Needed when a scratch folder is given that does not exist yet. It does nothing for one that
    // mkdtemp just made.
    std::filesystem::create_directories(root);
    std::printf("Preparing %ld file paths and %ld folder paths under %s ...\n", filePaths,
                folderPaths, root.c_str());
    const Lists full = makeLists(root, filePaths, folderPaths, "full");
    // The shell loop is far slower: it runs a tenth of the lists and is scaled up.
    const long shellScale = 10;
    // With the defaults, the subset is 100,000 file paths and 10,000 folder paths.
    const Lists subset = makeLists(root, filePaths / shellScale, folderPaths / shellScale, "subset");
    const std::string out = root + "/out-";
    const std::string tallyCheck = TALLY_CHECK_PATH;
    const int rounds = 5;

    // The warm-up's outputs are never compared. It exists only so that no contender pays for a
    // cold cache.
    plainLoop(full, out + "warm-e", out + "warm-m");  // warm the caches for everyone alike

    // The contenders take turns, round after round, so that a passing load on the shared
    // machine falls on all of them alike; each keeps its best round.
    int status = 0;
    const std::vector<std::string> ours = {tallyCheck, "--files", full.files, "--folders", full.folders,
                                           "--exist", out + "tc-e", "--missing", out + "tc-m", "--quiet"};
    double plain = 1e300, twoThreads = 1e300, tally = 1e300, tallyOneCore = 1e300;
    std::vector<double> ratios, oneCoreRatios;
    for (int round = 0; round < rounds; ++round) {
        // Each round runs the same order: plain, tally-check, tally-check on one core, two
        // threads. Only the unpinned run's exit status is kept.
        const double p = timeBest(1, [&] { plainLoop(full, out + "plain-e", out + "plain-m"); });
        const double t = timeBest(1, [&] { status = runProgram(ours); });
        const double t1 = timeBest(1, [&] { runProgram(ours, true); });
        const double two = timeBest(1, [&] { twoThreadLoop(full, out + "two-e", out + "two-m"); });
        plain = std::min(plain, p);
        tally = std::min(tally, t);
        tallyOneCore = std::min(tallyOneCore, t1);
        twoThreads = std::min(twoThreads, two);
        // Ratios pair runs from the same round, so load that hits one round cancels out. This
        // differs from the best-of figures above, which may come from different rounds.
        ratios.push_back(t / p);
        oneCoreRatios.push_back(t1 / p);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(oneCoreRatios.begin(), oneCoreRatios.end());
    const double python = timeBest(1, [&] {
        runProgram({"python3", "-c", kPython, full.files, full.folders, out + "py-e", out + "py-m"});
    });
    // The subset is a tenth of each list, so the measured time is multiplied by 10.
    const double shell = shellScale * timeBest(1, [&] {
        runProgram({"bash", "-c", kShell, "shell", subset.files, subset.folders, out + "sh-e", out + "sh-m"});
    });

    const std::string expectE = slurp(out + "plain-e"), expectM = slurp(out + "plain-m");
    // Compared byte for byte, order and CR LF included. The shell loop is left out because it ran
    // on the subset.
    const bool same = slurp(out + "tc-e") == expectE && slurp(out + "tc-m") == expectM &&
                      slurp(out + "py-e") == expectE && slurp(out + "py-m") == expectM &&
                      slurp(out + "two-e") == expectE && slurp(out + "two-m") == expectM;
    // The counts requested from makeLists, not lines read back.
    const long lines = full.fileCount + full.folderCount;

    std::printf("\n%ld paths (%ld files, %ld folders), best of %d unless said otherwise\n", lines,
                full.fileCount, full.folderCount, rounds);
    std::printf("%-44s %8.3f s\n", "plain C stat() loop, one thread", plain);
    std::printf("%-44s %8.3f s  (%.2f x plain)\n", "plain C loop, two threads, order kept", twoThreads,
                twoThreads / plain);
    std::printf("%-44s %8.3f s  (%.2f x plain)\n", "tally-check", tally, tally / plain);
    std::printf("%-44s %8.3f s  (%.2f x plain)\n", "tally-check on one core", tallyOneCore,
                tallyOneCore / plain);
    std::printf("%-44s %8.3f s  (one run)\n", "Python os.path loop", python);
    std::printf("%-44s %8.3f s  (one run of 1/%ld, scaled)\n", "shell while-read loop", shell, shellScale);
    std::printf("\n");
    tally::bench::printRatio("tally-check vs plain loop", tally, plain, 0.6);
    tally::bench::printRatio("tally-check on one core vs plain loop", tallyOneCore, plain, 1.2);
    std::printf("%-44s %8.3f s  vs Python %7.3f s  ratio %5.2f  (target <= 0.50) %s\n",
                "tally-check vs Python loop", tally, python, tally / python,
                tally / python <= 0.5 ? "ok" : "OVER");
    std::printf("%-44s %8.1f x faster than the shell loop\n", "tally-check", shell / tally);
    // With 5 rounds, index 2 of the sorted ratios is the median.
    std::printf("%-44s %8.2f / %.2f (median of the rounds' own ratios)\n",
                "tally-check / plain, on two / on one core", ratios[ratios.size() / 2],
                oneCoreRatios[oneCoreRatios.size() / 2]);
    std::printf("outputs identical to the plain loop's: %s; tally-check exit status %d\n",
                same ? "yes" : "NO", status);

    // A given scratch folder is kept along with its marker, so the next run reuses its tree.
    if (ownRoot) std::filesystem::remove_all(root);
    // Only identical outputs decide the exit code; tally-check's own status is printed but not
    // tested.
    return same ? 0 : 1;
}
