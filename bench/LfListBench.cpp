// A million-line list file with LF-only line ends against the same paths with CR LF,
// through tally-check and through the window's "Load File List From Text File". Each run
// is a process of its own, so that its peak resident memory is its own.
//
//     LfListBench [LINES] [SCRATCH_FOLDER]   (defaults: 1000000, a new folder under /tmp)
//
// Targets: the LF-only file takes at most 1.5 times the CR LF file's time, and at most
// the CR LF run's peak memory plus the file's size.
#include "BenchSupport.h"

#include "app/qt/MainWindow.h"
#include "lists/LoadListCommands.h"
#include "platform/PosixFileSystem.h"
#include "platform/PathList.h"
#include "support/FakePlatform.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace {

using namespace tally;

constexpr int kRounds = 5;

std::string ListLine(long i) {
    char line[96];
    std::snprintf(line, sizeof line, "/home/tally/projects/lorvane/archive-%03ld/batch-%04ld/record-%07ld.txt",
                  i % 1000, i % 9973, i);
    return line;
}

double ProcessSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The child that loads one list file into the shown window's Files list and prints the
// command's wall-clock and processor seconds and the entries it added.
int LoadInWindow(int argc, char** argv, const std::string& listFile) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::FakePlatform fakes;
    PosixFileSystem fs;
    Platform base = fakes.platform("/nonexistent");
    MainWindow window(Platform{base.messages, base.dialog, base.folderBrowser, base.shell, base.settings,
                               fs, base.yield, base.random, base.applicationPath});
    window.formLoad();
    window.show();
    QApplication::processEvents();

    fakes.dialog.answers.push_back({listFile});
    const bench::Stopwatch clock;
    const double cpuStart = ProcessSeconds();
    LoadFileListFromTextFile(window.context());
    const double cpu = ProcessSeconds() - cpuStart;
    const double wall = clock.seconds();
    QApplication::processEvents();  // the view takes the new rows, as after a click
    std::printf("%f %f %d %zu\n", wall, cpu, window.context().files.count(), fakes.messages.shown.size());
    return 0;
}

using bench::ChildRun;
using bench::RunChild;

struct Best {
    double wall = 1e9, cpu = 1e9, peakMiB = 1e9;
    void keep(const ChildRun& run) {
        wall = std::min(wall, run.wall);
        cpu = std::min(cpu, run.cpu);
        peakMiB = std::min(peakMiB, run.peakMiB);
    }
};

bool Report(const char* what, const Best& lf, const Best& crlf, double fileMiB) {
    const bool timeOk = lf.cpu <= 1.5 * crlf.cpu;
    const bool memoryOk = lf.peakMiB <= crlf.peakMiB + fileMiB;
    std::printf("%s\n", what);
    std::printf("  wall clock  LF %8.3f s   CR LF %8.3f s   ratio %5.2f\n", lf.wall, crlf.wall, lf.wall / crlf.wall);
    std::printf("  processor   LF %8.3f s   CR LF %8.3f s   ratio %5.2f  (target <= 1.50) %s\n", lf.cpu,
                crlf.cpu, lf.cpu / crlf.cpu, timeOk ? "ok" : "OVER");
    std::printf("  peak memory LF %8.1f MiB CR LF %8.1f MiB  +%.1f MiB  (target <= +%.1f MiB, the file) %s\n",
                lf.peakMiB, crlf.peakMiB, lf.peakMiB - crlf.peakMiB, fileMiB, memoryOk ? "ok" : "OVER");
    return timeOk && memoryOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--load-in-window") return LoadInWindow(argc, argv, argv[2]);

    const long lines = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    std::string root = argc > 2 ? argv[2] : "";
    const bool ownRoot = root.empty();
    if (ownRoot) {
        root = "/tmp/tally-lf-bench-XXXXXX";
        if (!::mkdtemp(root.data())) {
            std::perror("mkdtemp");
            return 1;
        }
    }
    const std::string lfFile = root + "/list-lf.txt";
    const std::string crlfFile = root + "/list-crlf.txt";
    {
        std::ofstream lf(lfFile, std::ios::binary), crlf(crlfFile, std::ios::binary);
        for (long i = 0; i < lines; ++i) {
            const std::string line = ListLine(i);
            lf << line << '\n';
            crlf << line << "\r\n";
        }
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(lfFile)) / (1024.0 * 1024.0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");

    Best checkLf, checkCrlf, loadLf, loadCrlf;
    bool allRan = true;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool lf : {true, false}) {
            const std::string& list = lf ? lfFile : crlfFile;
            const ChildRun check = RunChild({TALLY_CHECK_PATH, "--quiet", "--files", list, "--exist",
                                             root + "/exist.txt", "--missing", root + "/missing.txt"});
            allRan = allRan && check.ok;
            (lf ? checkLf : checkCrlf).keep(check);

            ChildRun load = RunChild({self, "--load-in-window", list});
            double wall = 0, cpu = 0;
            long entries = 0, boxes = -1;
            if (std::sscanf(load.output.c_str(), "%lf %lf %ld %ld", &wall, &cpu, &entries, &boxes) != 4 ||
                entries != lines || boxes != 0) {
                std::fprintf(stderr, "the load in the window gave: %s", load.output.c_str());
                allRan = false;
            }
            load.wall = wall;
            load.cpu = cpu;
            (lf ? loadLf : loadCrlf).keep(load);
        }
    }

    std::printf("%ld lines, %.1f MiB LF-only, best of %d rounds\n", lines, fileMiB, kRounds);
    const bool checkOk = Report("tally-check --files LIST (the whole process)", checkLf, checkCrlf, fileMiB);
    const bool loadOk = Report("Load File List in the window (the command; memory: the whole process)", loadLf,
                               loadCrlf, fileMiB);

    for (const char* name : {"/list-lf.txt", "/list-crlf.txt", "/exist.txt", "/missing.txt"})
        ::unlink((root + name).c_str());
    if (ownRoot) ::rmdir(root.c_str());
    return allRan && checkOk && loadOk ? 0 : 1;
}
