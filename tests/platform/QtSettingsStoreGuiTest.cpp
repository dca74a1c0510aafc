/*
 * Checks that QtSettingsStore gives back every saved value byte for byte, and that sample files
 * with non-ASCII names survive recording and loading. Each value is saved by one store and read by
 * a second store on the same config folder. The second test runs the sample commands with a desk
 * context whose store is the real one.
 */
#include "app/CommandContext.h"
#include "app/Product.h"
#include "platform/qt/QtSettingsStore.h"
#include "samples/SampleCommands.h"
#include "samples/SampleRecord.h"
#include "samples/Scrambling.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tally {
namespace {

using testing::TempTree;

// Returns all 256 byte values from 0 to 255 in order, NUL included, so the string is 256
// characters long.
std::string EveryByte() {
    std::string text;
    for (int c = 0; c <= 255; ++c) text.push_back(static_cast<char>(c));
    return text;
}

TEST(QtSettingsStore, KeepsEveryValueByteForByte) {
    NoYield yield;
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"plain", "/opt/tally/Samples/a.txt"},
        {"every byte", EveryByte()},
        {"what an INI file holds dear", "a=b;c #d [e] \"f\" \\g\r\n@ByteArray(h) , %i "},
        {"a scrambled record", ScrambleText("/opt/tally/Samples/a.txt|/opt/tally/Samples/b.txt",
                                            kScramblingKey, yield)},
        {"a scrambled non-ASCII record",
         ScrambleText("/home/zoë/Grüße/Samples/日本.txt|/srv/Ωmega/Samples/ファイル.txt",
                      kScramblingKey, yield)},
        {"non-ASCII as it is", "/home/zoë/Grüße/日本.txt"},
        {"bytes that are no UTF-8", "\xff\xfe/a\x80\xc3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own empty config folder, so no case can read a value left by an
        // earlier one.
        TempTree config;
        // The writing store is a temporary and is gone before the reading store is made.
        QtSettingsStore(QString::fromStdString(config.root()))
            .saveSetting(kSettingsApplication, kProductName, kSnapshotKey, c.value);
        // A new store, as at the next start, reads the file afresh.
        QtSettingsStore later(QString::fromStdString(config.root()));
        EXPECT_EQ(later.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "<missing>"),
                  c.value);
    }
}

TEST(QtSettingsStore, NonAsciiSampleFilesAreRecordedAndLoadedBack) {
    TempTree program;
    TempTree config;
    const std::vector<std::string> names = {"Grüße.txt", "日本語.txt", "ファイル one.txt"};
    for (const auto& name : names) program.file("Samples/" + name, name);
    testing::TestDesk desk;
    QtSettingsStore store(QString::fromStdString(config.root()));
    CommandContext ctx = desk.ctx;
    // This is the desk's context with the real store and the temporary program root put in.
    CommandContext withStore{ctx.files, ctx.folders, ctx.exist, ctx.missing, ctx.messages,
                             ctx.dialog, ctx.folderBrowser, ctx.shell, store, ctx.fs,
                             ctx.yield, ctx.pointer, ctx.reporter, program.root(), ctx.appTitle};
    // Queues a No answer for a message the commands may show.
    desk.messages.answers = {MessageAnswer::No};

    RecordSampleFiles(withStore);
    LoadSampleFiles(withStore, desk.files);

    // Both lists are sorted, so the order in which files are loaded does not matter.
    std::vector<std::string> loaded = desk.files.texts();
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::string> expected;
    for (const auto& name : names) expected.push_back(program.path("Samples/" + name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);
}

}  // namespace
}  // namespace tally
