// Loading a million-line list file and saving a million-entry result list through the
// window's own commands, each against the plain loop that does the same work.
//
//     ListFilesBench [folder]    (default: $TMPDIR or /tmp)
#include "app/qt/MainWindow.h"
#include "check/SaveResultsCommands.h"
#include "lists/LoadListCommands.h"
#include "platform/CommonDialog.h"
#include "platform/PosixFileSystem.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"
#include "platform/RandomSource.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/qt/QtYield.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tally;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 1'000'000;
constexpr int kRounds = 5;

// The person at the window: picks the file it is told and answers Yes.
struct Person : MessageBox, CommonDialog, FolderBrowser, Shell, SettingsStore, RandomSource {
    std::string pick;
    int boxes = 0;
    MessageAnswer show(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        if (text.rfind("Are you sure", 0) != 0) {
            ++boxes;
            std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
        }
        return MessageAnswer::Yes;
    }
    void showOpen() override { fileName = pick; }
    void showSave() override { fileName = pick; }
    std::string browseForFolder(const std::string&, const std::string&) override { return ""; }
    void openWebPage(const std::string&) override {}
    void openFolder(const std::string&) override {}
    std::string getSetting(const std::string&, const std::string&, const std::string&,
                           const std::string& fallback) override { return fallback; }
    void saveSetting(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void seedFromTimeOfDay() override {}
    double fraction() override { return 0.99; }
};

std::string ListLine(int i) {
    char line[96];
    std::snprintf(line, sizeof line, "/home/tally/projects/lorvane/archive-%03d/batch-%04d/record-%07d.txt",
                  i % 1000, i % 9973, i);
    return line;
}

// Wall-clock and processor time of one run. On a busy machine the processor time shows
// the work itself; the wall clock also counts waiting, for the disk or for other programs.
struct Run {
    double wall;
    double cpu;
};

double ProcessSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Run Measure(const std::function<void()>& run) {
    const auto start = Clock::now();
    const double cpuStart = ProcessSeconds();
    run();
    return {std::chrono::duration<double>(Clock::now() - start).count(), ProcessSeconds() - cpuStart};
}

struct Timing {
    Run command{1e9, 1e9};
    Run plain{1e9, 1e9};
};

void KeepBest(Run& best, const Run& run) {
    best.wall = std::min(best.wall, run.wall);
    best.cpu = std::min(best.cpu, run.cpu);
}

// The best of kRounds for each, the two taking turns so that both meet the same state
// of the machine; `reset` runs untimed before every run.
Timing Compare(const std::function<void()>& reset, const std::function<void()>& command,
               const std::function<void()>& plain) {
    Timing best;
    for (int round = 0; round < kRounds; ++round) {
        reset();
        KeepBest(best.command, Measure(command));
        reset();
        KeepBest(best.plain, Measure(plain));
    }
    return best;
}

void Print(const char* what, const Timing& t) {
    std::printf("%s\n", what);
    std::printf("  wall clock  command %8.1f ms   plain loop %8.1f ms   ratio %.2f\n",
                t.command.wall * 1e3, t.plain.wall * 1e3, t.command.wall / t.plain.wall);
    std::printf("  processor   command %8.1f ms   plain loop %8.1f ms   ratio %.2f\n",
                t.command.cpu * 1e3, t.plain.cpu * 1e3, t.command.cpu / t.plain.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
    folder += "/tally-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string listFile = folder + "/list.txt";
    const std::string resultsFile = folder + "/results.txt";
    const std::string plainFile = folder + "/plain.txt";
    {
        std::ofstream out(listFile, std::ios::binary);
        for (int i = 0; i < kLines; ++i) out << ListLine(i) << "\r\n";
    }

    Person person;
    PosixFileSystem fs;
    QtYield yield;
    MainWindow window(Platform{person, person, person, person, person, fs, yield, person, "/nonexistent"});
    CommandContext& ctx = window.context();

    // Loading: the command's reader into the Files list against getline into a vector.
    std::vector<std::string> plainLines;
    int loadedEntries = 0;
    person.pick = listFile;
    const Timing load = Compare(
        [&] {
            ctx.files.clear();
            plainLines = {};
        },
        [&] {
            LoadFileListFromTextFile(ctx);
            loadedEntries = ctx.files.count();
        },
        [&] {
            std::ifstream in(listFile, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) plainLines.push_back(std::move(line));
        });
    const bool loaded = loadedEntries == kLines && plainLines.size() == static_cast<std::size_t>(kLines);
    ctx.files.clear();
    plainLines = {};

    // Saving: the command's write loop from the Exist list against a buffered write of the
    // same bytes from a vector.
    std::vector<std::string> entries;
    for (int i = 0; i < kLines; ++i) entries.push_back(ListLine(i));
    ctx.exist.appendMany(entries);
    person.pick = resultsFile;
    const auto plainWrite = [&](bool flushToDisk) {
        std::FILE* out = std::fopen(plainFile.c_str(), "wb");
        std::vector<char> buffer(1 << 20);
        std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        for (const std::string& entry : entries) {
            std::fwrite(entry.data(), 1, entry.size(), out);
            std::fwrite("\r\n", 1, 2, out);
        }
        std::fflush(out);
        if (flushToDisk) ::fsync(::fileno(out));
        std::fclose(out);
    };
    const Timing save = Compare([] {}, [&] { SaveExistList(ctx); }, [&] { plainWrite(false); });
    // The save flushes the new file to the disk before it replaces the old one; on a disk
    // (not tmpfs) that wait is most of the difference, so it is shown on its own too.
    const Timing saveSynced = Compare([] {}, [&] { SaveExistList(ctx); }, [&] { plainWrite(true); });
    std::ifstream saved(resultsFile, std::ios::binary), plain(plainFile, std::ios::binary);
    const bool same = std::equal(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>(),
                                 std::istreambuf_iterator<char>(plain), std::istreambuf_iterator<char>());

    std::printf("%d lines, best of %d rounds\n", kLines, kRounds);
    Print("load list file into Files list", load);
    Print("save result list", save);
    Print("save result list, plain loop with fsync", saveSynced);
    std::printf("loaded %d entries; saved file %s the plain loop's bytes; %d unexpected boxes\n",
                loadedEntries, same ? "matches" : "DIFFERS FROM", person.boxes);

    for (const std::string& file : {listFile, resultsFile, plainFile}) ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    return loaded && same && person.boxes == 0 ? 0 : 1;
}
