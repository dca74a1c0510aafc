/*
 * Checks the two commands that fill the lists with sample paths. LoadSampleFilesCommand reads the
 * scrambled record that start-up stores in the settings and splits it at bars. It appends each
 * recorded file that still exists and is not yet listed, then appends two fake paths under the
 * current program folder and asks once whether to open the Samples folder.
 * LoadSampleFoldersCommand appends two folder paths without a word. Each test builds a TestDesk
 * whose messages, files, folders and shell record what the commands did, with the answers to
 * questions queued in advance.
 */
#include "app/ErrorTags.h"
#include "app/Product.h"
#include "samples/SampleCommands.h"
#include "samples/SampleRecord.h"
#include "samples/Scrambling.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestDesk;

/// A program folder holding three sample files, recorded as start-up records them.
struct SampleDesk {
    TempTree tree;
    TestDesk desk;
    // The paths read back from the stored record, in record order; the tests compare against these
    // rather than building paths themselves, so they follow whatever order the folder listing
    // gave.
    std::vector<std::string> recorded;

    SampleDesk() {
        // RecordSampleFiles looks for Samples under applicationPath, so this must be set before it
        // runs.
        desk.ctx.applicationPath = tree.root();
        for (const char* name : {"first.txt", "second.txt", "third.txt"})
            tree.file(std::string("Samples/") + name, name);
        tree.folder("t");
        RecordSampleFiles(desk.ctx);
        // Read back as the command reads it: the stored setting is unscrambled with the product
        // key and split at bars, and an absent setting falls back to the empty default.
        recorded = SplitSampleRecord(UnscrambleText(
            desk.settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, ""),
            kScramblingKey, desk.yield));
    }
    std::string app(const std::string& suffix) const { return tree.root() + suffix; }
    // Both fakes name the current program folder's Samples, whatever folder the record names.
    std::vector<std::string> fakes() const {
        return {app("/Samples/fake1.txt"), app("/Samples/fake2.txt")};
    }
};

// Takes a by value so the joined list can be built in it and returned.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LoadSampleFilesCommand, AddsTheRecordedSamplesThenTheFakesAndAsksAboutTheFolder) {
    // One run per answer; only whether the folder opens should differ between them.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        SampleDesk s;
        ASSERT_EQ(s.recorded.size(), 3u);
        s.desk.messages.answers = {answer};
        // The fakes follow the answer: the list holds only the samples while it is asked.
        std::size_t listedWhenAsked = 0;
        s.desk.messages.onShow = [&](const auto&) { listedWhenAsked = s.desk.files.texts().size(); };

        LoadSampleFilesCommand(s.desk.ctx);

        EXPECT_EQ(s.desk.files.texts(), Concat(s.recorded, s.fakes()));
        EXPECT_EQ(listedWhenAsked, 3u);
        ASSERT_EQ(s.desk.messages.shown.size(), 1u);
        const auto& asked = s.desk.messages.shown[0];
        EXPECT_EQ(asked.text,
                  "Would you like this software to open the folder where these sample files are "
                  "stored (so that you can view them before working with them)?");
        // The question carries the application title as its caption, Yes and No buttons and no
        // icon.
        EXPECT_EQ(asked.caption, s.desk.ctx.appTitle);
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
        EXPECT_EQ(asked.icon, MessageIcon::None);
        // Yes opens the program's Samples folder, with a trailing slash; No opens nothing, and no
        // web page opens either way.
        EXPECT_EQ(s.desk.shell.folders, answer == MessageAnswer::Yes
                                            ? std::vector<std::string>{s.app("/Samples/")}
                                            : std::vector<std::string>{});
        EXPECT_TRUE(s.desk.shell.webPages.empty());
    }
}

TEST(LoadSampleFilesCommand, SkipsListedAndVanishedSamplesButAddsTheFakesAgain) {
    SampleDesk s;
    // Three answers for three runs, since each run asks once.
    s.desk.messages.answers = {MessageAnswer::No, MessageAnswer::No, MessageAnswer::No};
    LoadSampleFilesCommand(s.desk.ctx);
    LoadSampleFilesCommand(s.desk.ctx);
    // The second run adds no sample twice but appends both fakes again, so the list ends with them
    // twice.
    EXPECT_EQ(s.desk.files.texts(), Concat(Concat(s.recorded, s.fakes()), s.fakes()));

    // A sample deleted since start-up is skipped silently; one already listed is too.
    s.desk.files.clear();
    // With recorded[2] already listed and recorded[0] deleted, only recorded[1] is new: the list
    // keeps the entry already there first, then the one added, then the fakes.
    s.desk.files.append(s.recorded[2]);
    std::remove(s.recorded[0].c_str());
    LoadSampleFilesCommand(s.desk.ctx);
    EXPECT_EQ(s.desk.files.texts(), Concat({s.recorded[2], s.recorded[1]}, s.fakes()));
    // One question per run over three runs, and no report about the deleted file.
    EXPECT_EQ(s.desk.messages.shown.size(), 3u);
}

TEST(LoadSampleFilesCommand, ARecordFromAnEarlierProgramFolderAddsOnlyTheFakes) {
    SampleDesk s;
    TempTree moved;
    // Points the desk at a new, empty program folder after the record was taken in the old one.
    s.desk.ctx.applicationPath = moved.root();
    // The recorded paths still name the old folder; remove it as a move would.
    for (const auto& path : s.recorded) std::remove(path.c_str());
    s.desk.messages.answers = {MessageAnswer::Yes};

    LoadSampleFilesCommand(s.desk.ctx);

    // The fakes, and the folder opened on Yes, follow the current applicationPath rather than the
    // folder named in the record.
    EXPECT_EQ(s.desk.files.texts(),
              (std::vector<std::string>{moved.root() + "/Samples/fake1.txt",
                                        moved.root() + "/Samples/fake2.txt"}));
    EXPECT_EQ(s.desk.shell.folders, std::vector<std::string>{moved.root() + "/Samples/"});
}

TEST(LoadSampleFilesCommand, WithoutARecordOnlyAsksAndAddsTheFakes) {
    // A missing setting and one stored empty should behave the same.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "empty setting" : "missing setting");
        TestDesk desk;
        if (stored) desk.settings.saveSetting(kSettingsApplication, kProductName, kSnapshotKey, "");
        desk.messages.answers = {MessageAnswer::No};
        LoadSampleFilesCommand(desk.ctx);
        EXPECT_EQ(desk.files.texts(), (std::vector<std::string>{"/opt/tally/Samples/fake1.txt",
                                                                "/opt/tally/Samples/fake2.txt"}));
        EXPECT_EQ(desk.messages.shown.size(), 1u);
    }
}

TEST(LoadSampleFilesCommand, AnErrorWhileLoadingIsReportedAtLine100AndTheFakesStillCome) {
    TestDesk desk;
    // One character more than unscrambling accepts, so reading the record throws Overflow.
    desk.settings.saveSetting(kSettingsApplication, kProductName, kSnapshotKey,
                              std::string(kScrambleLimit + 1, 'x'));

    LoadSampleFilesCommand(desk.ctx);

    ASSERT_EQ(desk.messages.shown.size(), 1u);  // the report, and no question
    EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
    // The report starts with the error description, the command's tag and the line it names; rfind
    // at position 0 tests that prefix.
    EXPECT_EQ(desk.messages.shown[0].text.rfind(std::string("Overflow\r\n") + tags::PushButton8 +
                                                    "at line 100\r\r", 0),
              0u);
    EXPECT_EQ(desk.files.texts(), (std::vector<std::string>{"/opt/tally/Samples/fake1.txt",
                                                            "/opt/tally/Samples/fake2.txt"}));
    // After the error no question is asked, so no folder opens.
    EXPECT_TRUE(desk.shell.folders.empty());
}

TEST(LoadSampleFoldersCommand, AddsBothFolderPathsEveryTimeWithoutAWord) {
    TestDesk desk;
    // Run twice: both paths are appended again each time, with no check for duplicates.
    LoadSampleFoldersCommand(desk.ctx);
    LoadSampleFoldersCommand(desk.ctx);
    EXPECT_EQ(desk.folders.texts(),
              (std::vector<std::string>{"/opt/tally/t", "/opt/tally/FakeFolder", "/opt/tally/t",
                                        "/opt/tally/FakeFolder"}));
    EXPECT_TRUE(desk.messages.shown.empty());
    EXPECT_TRUE(desk.files.texts().empty());
}

}  // namespace
}  // namespace tally
