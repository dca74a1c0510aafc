// tally-check over LF lists of 1, 10 and 50 million paths, most of them missing, each run
// a process of its own: its peak resident memory must not grow with the list.
//
//     StreamBench [--millions 1,10,50] [--baseline TALLY_CHECK] [SCRATCH_FOLDER]
//
// Targets: peak memory at most 64 MiB at every size. At 1 million paths the outputs are
// compared byte for byte with the window's own commands over whole lists (load, check,
// save), and with --baseline (a tally-check that holds its lists whole, built from an
// earlier commit) with that program's outputs; the time per path must then stay within
// 1.1 times the baseline's.
#include "BenchSupport.h"

#include "app/CommandContext.h"
#include "check/CheckRun.h"
#include "check/ResultsWriter.h"
#include "lists/TextListReader.h"
#include "platform/PosixFileSystem.h"
#include "support/TestDesk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace {

using namespace tally;
namespace fs = std::filesystem;

constexpr double kPeakLimitMiB = 64;
constexpr double kTimeLimit = 1.1;

// One path in a hundred exists: a file of the generated tree; the rest are missing names
// in its folders and below a missing folder.
void WriteList(const std::string& tree, long paths, const std::string& list) {
    std::FILE* out = std::fopen(list.c_str(), "w");
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    for (long i = 0; i < paths; ++i) {
        if (i % 100 == 0) std::fprintf(out, "%s/d%02ld/f%03ld.txt\n", tree.c_str(), i / 100 % 50, i / 5000 % 20);
        else if (i % 10 == 1) std::fprintf(out, "%s/gone/d%02ld/r%09ld.txt\n", tree.c_str(), i % 50, i);
        else std::fprintf(out, "%s/d%02ld/r%09ld.txt\n", tree.c_str(), i % 50, i);
    }
    std::fclose(out);
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window's commands over the whole list: what tally-check wrote before it streamed.
void WholeListRun(const std::string& list, const std::string& exist, const std::string& missing) {
    testing::TestDesk desk;
    PosixFileSystem posix;
    CommandContext ctx{desk.files, desk.folders, desk.exist, desk.missing, desk.messages,
                       desk.dialog, desk.folderBrowser, desk.shell, desk.settings, posix,
                       desk.yield, desk.pointer, desk.reporter, "", "", ListFormat::LfTerminated};
    LoadTextListFile(ctx, ctx.files, list);
    StartChecking(ctx);
    WriteResults(ctx.exist, *posix.replaceFile(exist), ListFormat::LfTerminated);
    WriteResults(ctx.missing, *posix.replaceFile(missing), ListFormat::LfTerminated);
}

struct Timed {
    double wall = 1e9, cpu = 1e9, peakMiB = 0;
    void keep(const bench::ChildRun& run) {
        wall = std::min(wall, run.wall);
        cpu = std::min(cpu, run.cpu);
        peakMiB = std::max(peakMiB, run.peakMiB);
    }
};

bench::ChildRun RunOnce(const std::string& program, const std::string& list, const std::string& exist,
                        const std::string& missing) {
    return bench::RunChild({program, "--lf", "-q", "--files", list, "--exist", exist, "--missing", missing});
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<long> millions = {1, 10, 50};
    std::string baseline;
    std::string scratch;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--millions" && i + 1 < argc) {
            millions.clear();
            std::stringstream sizes(argv[++i]);
            for (std::string size; std::getline(sizes, size, ',');) millions.push_back(std::stol(size));
        } else if (arg == "--baseline" && i + 1 < argc) {
            baseline = argv[++i];
        } else {
            scratch = arg;
        }
    }
    const bool ownScratch = scratch.empty();
    if (ownScratch) {
        char name[] = "/tmp/tally-stream-bench-XXXXXX";
        scratch = ::mkdtemp(name);
    }
    const std::string tree = scratch + "/tree";
    for (int d = 0; d < 50; ++d) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "/d%02d", d);
        fs::create_directories(tree + folder);
        for (int f = 0; f < 20; ++f) {
            char file[32];
            std::snprintf(file, sizeof file, "/f%03d.txt", f);
            std::ofstream(tree + folder + file) << "x";
        }
    }

    bool ok = true;
    for (const long m : millions) {
        const long paths = m * 1'000'000;
        const std::string list = scratch + "/list.lst";
        const std::string exist = scratch + "/exist.lst", missing = scratch + "/missing.lst";
        WriteList(tree, paths, list);
        // Where the times are compared, the two programs take turns, so that a busy
        // machine slows both alike; the best of five rounds counts.
        const bool compare = !baseline.empty() && m == 1;
        const int rounds = compare ? 5 : 1;
        Timed ours, old;
        for (int round = 0; round < rounds; ++round) {
            ours.keep(RunOnce(TALLY_CHECK_PATH, list, exist, missing));
            if (compare) old.keep(RunOnce(baseline, list, exist + ".old", missing + ".old"));
        }
        const bool peakOk = ours.peakMiB <= kPeakLimitMiB;
        ok = ok && peakOk;
        std::printf("%3ld M paths: %8.2f s (processor %6.2f s), %6.3f us a path, peak %6.1f MiB "
                    "(target <= %.0f) %s\n",
                    m, ours.wall, ours.cpu, ours.wall / static_cast<double>(paths) * 1e6, ours.peakMiB,
                    kPeakLimitMiB, peakOk ? "ok" : "OVER");
        if (m == 1) {
            const std::string e = Read(exist), mi = Read(missing);
            WholeListRun(list, exist + ".whole", missing + ".whole");
            const bool same = e == Read(exist + ".whole") && mi == Read(missing + ".whole");
            ok = ok && same;
            std::printf("    outputs against the whole-list run of the window's commands: %s\n",
                        same ? "byte-identical" : "DIFFERENT");
        }
        if (compare) {
            const bool sameOld = Read(exist) == Read(exist + ".old") && Read(missing) == Read(missing + ".old");
            const double ratio = ours.wall / old.wall;
            ok = ok && sameOld && ratio <= kTimeLimit;
            std::printf("    baseline: %8.2f s (processor %6.2f s), peak %6.1f MiB; outputs %s; time ratio "
                        "%.3f (target <= %.2f) %s\n",
                        old.wall, old.cpu, old.peakMiB, sameOld ? "byte-identical" : "DIFFERENT", ratio,
                        kTimeLimit, ratio <= kTimeLimit ? "ok" : "OVER");
        }
        for (const std::string& file : {list, exist, missing}) fs::remove(file);
        for (const char* suffix : {".whole", ".old"}) {
            fs::remove(exist + suffix);
            fs::remove(missing + suffix);
        }
    }
    if (ownScratch) fs::remove_all(scratch);
    return ok ? 0 : 1;
}
