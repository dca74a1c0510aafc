// The check run through the window's own code path against a plain stat() loop over the
// same paths, and the cost of showing a list of a million paths.
//
// Usage: CheckRunBench [PATHS] [SCRATCH_FOLDER]   (defaults: 1000000, a new /tmp folder)
//        CheckRunBench --memory [PATHS]           (resident memory with one list shown)
#include "BenchSupport.h"

#include "app/qt/MainWindow.h"
#include "platform/PosixFileSystem.h"
#include "platform/qt/PathListView.h"
#include "support/FakePlatform.h"

#include <QApplication>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tally;

namespace {

// Half the paths name files or folders that exist, half the same names one folder over
// that does not exist; spread over 1000 folders as a real tree would be.
struct Workload {
    std::vector<std::string> files, folders;
};

Workload makeWorkload(const std::string& root, long total) {
    Workload w;
    const long folderPaths = total / 10;
    const long filePaths = total - folderPaths;
    const long perFolder = 1000;
    for (long i = 0; i < filePaths; ++i) {
        const std::string dir = root + "/data/d" + std::to_string(i % 1000);
        const std::string name = "/file-" + std::to_string(i / 1000) + "-of-the-benchmark.dat";
        if (i % 2 == 0) {
            std::filesystem::create_directories(dir);
            const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
            w.files.push_back(dir + name);
        } else {
            w.files.push_back(root + "/gone/d" + std::to_string(i % 1000) + name);
        }
    }
    for (long i = 0; i < folderPaths; ++i) {
        const std::string dir = root + "/tree/t" + std::to_string(i % perFolder) + "/sub" + std::to_string(i / perFolder);
        if (i % 2 == 0) {
            std::filesystem::create_directories(dir);
            w.folders.push_back(dir + "/");
        } else {
            w.folders.push_back(root + "/gone/" + std::to_string(i) + "/");
        }
    }
    return w;
}

double plainStatLoop(const Workload& w, std::size_t& existing) {
    bench::Stopwatch clock;
    std::vector<std::string> exist, missing;
    struct stat st;
    for (const auto& path : w.files)
        (::stat(path.c_str(), &st) == 0 ? exist : missing).push_back(path);
    for (const auto& path : w.folders)
        (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? exist : missing).push_back(path);
    existing = exist.size();
    return clock.seconds();
}

}  // namespace

// The real window, started and shown; the fakes answer for the person, and the file
// system is the real one, not the recording fake.
struct BenchWindow {
    BenchWindow() : window(withRealFileSystem(fakes.platform("/nonexistent"), fs)) {
        window.formLoad();
        window.show();
        QApplication::processEvents();
    }
    static Platform withRealFileSystem(Platform p, FileSystem& fs) {
        return Platform{p.messages, p.dialog, p.folderBrowser, p.shell, p.settings, fs, p.yield,
                        p.random, p.applicationPath};
    }
    testing::FakePlatform fakes;
    PosixFileSystem fs;
    MainWindow window;
};

// The whole program's resident memory with one list of a million 60-byte paths shown.
int memoryRun(long total) {
    BenchWindow bench;
    MainWindow& window = bench.window;
    const double before = bench::residentMiB();
    bench::Stopwatch clock;
    {
        std::vector<std::string> paths;
        for (long i = 0; i < total; ++i) {
            // Fed in batches, as the list-file reader does, so that no second copy of the
            // whole list is ever alive.
            if (paths.size() == 65536) {
                window.list(1)->appendMany(std::move(paths));
                paths.clear();
            }
            std::string path = "/srv/archive/projects/2026/batch-" + std::to_string(i % 977) + "/item-" + std::to_string(i);
            path.resize(60, '_');
            paths.push_back(std::move(path));
        }
        window.list(1)->appendMany(std::move(paths));
    }
    std::printf("%-44s %8.1f MiB\n", "resident memory before the view lays out", bench::residentMiB());
    QApplication::processEvents();
    window.repaint();
    std::printf("%-44s %8.3f s  (target well under 1 s)\n", "make, append and show 1M paths", clock.seconds());
    std::printf("%-44s %8.1f MiB (the list: +%.1f MiB; target < 200 MiB)\n",
                "resident memory of the whole program", bench::residentMiB(), bench::residentMiB() - before);
    return 0;
}

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--memory") return memoryRun(argc > 2 ? std::atol(argv[2]) : 1'000'000);
    const long total = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    std::string root = argc > 2 ? argv[2] : "";
    bool ownRoot = false;
    if (root.empty()) {
        root = "/tmp/tally-bench-XXXXXX";
        if (!::mkdtemp(root.data())) return 1;
        ownRoot = true;
    }

    std::printf("Preparing %ld paths under %s ...\n", total, root.c_str());
    Workload work = makeWorkload(root, total);

    BenchWindow bench;
    MainWindow& window = bench.window;

    // Showing a million paths: append, announce, paint.
    const double before = bench::residentMiB();
    bench::Stopwatch showClock;
    window.list(1)->appendMany(work.files);
    window.list(2)->appendMany(work.folders);
    QApplication::processEvents();
    window.repaint();
    const double showSeconds = showClock.seconds();
    std::printf("%-44s %8.3f s  (target well under 1 s)\n", "append and show the input lists", showSeconds);
    std::printf("%-44s %8.1f MiB (lists: +%.1f MiB; the benchmark holds its own copy too, see --memory)\n",
                "resident memory with the lists shown", bench::residentMiB(), bench::residentMiB() - before);

    // Warm the caches once for both contenders alike.
    std::size_t plainExisting = 0;
    plainStatLoop(work, plainExisting);

    bench::Stopwatch checkClock;
    window.button(4)->click();
    QApplication::processEvents();
    const double checkSeconds = checkClock.seconds();
    const double plainSeconds = plainStatLoop(work, plainExisting);

    const std::size_t existing = window.list(3)->pathModel().size();
    std::printf("results: %zu exist, %zu do not (plain loop: %zu exist)\n", existing,
                window.list(4)->pathModel().size(), plainExisting);
    bench::printRatio("check run (window) vs plain stat() loop", checkSeconds, plainSeconds, 1.5);

    if (ownRoot) std::filesystem::remove_all(root);
    return existing == plainExisting ? 0 : 1;
}
