// The Add Folders walk and the drop intake on large trees, against bfs and find.
//
//     build/bench/FolderWalkBench [work-folder] [runs]
//
// Builds a tree of about 100,000 folders and one of about 200,000 files under the work
// folder (default: the temporary folder), times the Add Folders command and the drop intake
// through their own code against `bfs ROOT -type d`, `find ROOT -type d` and
// `find ROOT -type f`, also on /usr, prints the best of `runs` (default 5) and the ratios,
// and removes the trees again. The program's lists are plain lists; the yield is the
// window's, with the longest time between two yields measured.
#include "app/CommandContext.h"
#include "folders/AddFoldersCommand.h"
#include "lists/DropIntake.h"
#include "platform/PosixFileSystem.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "platform/qt/QtYield.h"
#include "support/Fakes.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The window's yield, and the longest stretch the window went without one.
class MeasuredYield : public tally::Yield {
public:
    void yield() override {
        const Clock::time_point now = Clock::now();
        if (last_ != Clock::time_point{}) longest_ = std::max(longest_, now - last_);
        qt_.yield();
        last_ = Clock::now();
    }
    void start() {
        last_ = Clock::now();
        longest_ = {};
    }
    // The stretch from the last yield to the end counts as well.
    double longestSeconds() const { return Seconds(std::max(longest_, Clock::now() - last_)); }

private:
    tally::QtYield qt_;
    Clock::time_point last_{};
    Clock::duration longest_{};
};

struct Desk {
    tally::PlainPathList files, folders, exist, missing;
    tally::testing::FakeMessageBox messages;
    tally::testing::FakeCommonDialog dialog;
    tally::testing::FakeFolderBrowser folderBrowser;
    tally::testing::FakeShell shell;
    tally::testing::MemorySettingsStore settings;
    tally::PosixFileSystem fs;
    MeasuredYield yield;
    tally::PlainMousePointer pointer;
    tally::MessageBoxErrorReporter reporter{messages};
    tally::CommandContext ctx{files, folders, exist, missing, messages, dialog, folderBrowser, shell,
                              settings, fs, yield, pointer, reporter, "", "Lorvane Tally Desk"};
};

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void MakeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// 10 folders in each folder, five levels deep: 111,110 folders below the root.
void MakeFolderTree(const std::string& root, int depth = 5, int fanOut = 10) {
    MakeFolder(root);
    if (depth == 0) return;
    for (int i = 0; i < fanOut; ++i) MakeFolderTree(root + "/d" + std::to_string(i), depth - 1, fanOut);
}

// 20 x 100 folders with 100 files each, two of them dot-files: 200,000 files.
void MakeFileTree(const std::string& root) {
    MakeFolder(root);
    for (int i = 0; i < 20; ++i) {
        const std::string outer = root + "/group" + std::to_string(i);
        MakeFolder(outer);
        for (int j = 0; j < 100; ++j) {
            const std::string inner = outer + "/folder" + std::to_string(j);
            MakeFolder(inner);
            for (int k = 0; k < 98; ++k) MakeFile(inner + "/file" + std::to_string(k) + ".txt");
            MakeFile(inner + "/.dot1");
            MakeFile(inner + "/.dot2");
        }
    }
}

// Runs a tool with its output thrown away; the time from start to end.
double RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

struct Timing {
    double best = 1e300;
    void add(double seconds) { best = std::min(best, seconds); }
};

struct Result {
    Timing ours;
    std::size_t count = 0;
    double longestWithoutYield = 0;
};

Result TimeAddFolders(const std::string& root, int runs) {
    Result result;
    for (int run = 0; run < runs; ++run) {
        Desk desk;
        desk.folderBrowser.answer = root;
        desk.yield.start();
        const Clock::time_point start = Clock::now();
        tally::AddFoldersToList(desk.ctx);
        result.ours.add(Seconds(Clock::now() - start));
        result.count = desk.folders.texts().size();
        result.longestWithoutYield = std::max(result.longestWithoutYield, desk.yield.longestSeconds());
        if (!desk.messages.shown.empty()) std::fprintf(stderr, "%s\n", desk.messages.shown[0].text.c_str());
    }
    return result;
}

Result TimeDrop(const std::string& root, int runs) {
    Result result;
    for (int run = 0; run < runs; ++run) {
        Desk desk;
        desk.yield.start();
        const Clock::time_point start = Clock::now();
        tally::TakeInDrop(desk.ctx, {root});
        result.ours.add(Seconds(Clock::now() - start));
        result.count = desk.files.texts().size();
        result.longestWithoutYield = std::max(result.longestWithoutYield, desk.yield.longestSeconds());
    }
    return result;
}

Timing TimeTool(const std::vector<std::string>& args, int runs) {
    Timing timing;
    for (int run = 0; run < runs; ++run) timing.add(RunTool(args));
    return timing;
}

void Report(const char* what, const Result& ours, const std::vector<std::pair<std::string, Timing>>& tools) {
    std::printf("%s: %zu paths, ours %.3f s (longest without a yield %.1f ms)\n", what, ours.count,
                ours.ours.best, ours.longestWithoutYield * 1000);
    for (const auto& [name, timing] : tools)
        std::printf("    %-24s %.3f s   ratio %.2f\n", name.c_str(), timing.best, ours.ours.best / timing.best);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string work = base + "/tally-bench-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folderTree = work + "/folders";
    const std::string fileTree = work + "/files";
    std::printf("building the trees in %s ...\n", work.c_str());
    std::fflush(stdout);
    MakeFolderTree(folderTree);
    MakeFileTree(fileTree);

    // One untimed round each, so that every contender meets a warm cache.
    TimeAddFolders(folderTree, 1);
    RunTool({"bfs", folderTree, "-type", "d"});
    TimeDrop(fileTree, 1);
    RunTool({"find", fileTree, "-type", "f"});

    Report("Add Folders, generated tree", TimeAddFolders(folderTree, runs),
           {{"bfs ROOT -type d", TimeTool({"bfs", folderTree, "-type", "d"}, runs)},
            {"find ROOT -type d", TimeTool({"find", folderTree, "-type", "d"}, runs)}});
    Report("Drop, generated tree", TimeDrop(fileTree, runs),
           {{"find ROOT -type f", TimeTool({"find", fileTree, "-type", "f"}, runs)},
            {"bfs ROOT -type f", TimeTool({"bfs", fileTree, "-type", "f"}, runs)}});
    if (std::filesystem::is_directory("/usr")) {
        TimeAddFolders("/usr", 1);
        Report("Add Folders, /usr", TimeAddFolders("/usr", runs),
               {{"bfs /usr -type d", TimeTool({"bfs", "/usr", "-type", "d"}, runs)},
                {"find /usr -type d", TimeTool({"find", "/usr", "-type", "d"}, runs)}});
        TimeDrop("/usr", 1);
        Report("Drop, /usr", TimeDrop("/usr", runs),
               {{"find /usr -type f", TimeTool({"find", "/usr", "-type", "f"}, runs)}});
    }

    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
