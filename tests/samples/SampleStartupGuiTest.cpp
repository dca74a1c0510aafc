/*
 * Drives start-up and the sample buttons through the real main window. formLoad records the sample
 * files when the stored record is missing or empty, and it leaves a filled record untouched even
 * when that record names another folder. An overflowing record is reported and start-up carries
 * on. The first-run test uses the installed program files and a real settings store in a temporary
 * folder, then clicks buttons and reads the lists back, with the answers to messages queued
 * beforehand.
 */
#include "app/ErrorTags.h"
#include "app/Product.h"
#include "folders/FolderFiles.h"
#include "platform/qt/PathListView.h"
#include "platform/qt/QtSettingsStore.h"
#include "samples/SampleRecord.h"
#include "samples/Scrambling.h"
#include "support/TempTree.h"
#include "support/WindowDesk.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace tally {
namespace {

using testing::TempTree;
using testing::WindowDesk;

// PathList is 1-based, so this reads from 1 to count inclusive.
std::vector<std::string> Texts(const PathList& list) {
    std::vector<std::string> texts;
    for (int i = 1; i <= list.count(); ++i) texts.push_back(list.text(i));
    return texts;
}

std::string Unscrambled(const std::string& stored) {
    // Uses a yield of its own, since only the text matters to these checks.
    NoYield yield;
    return UnscrambleText(stored, kScramblingKey, yield);
}

TEST(StartUp, RecordsTheSampleFilesOnceAndAgainOnlyWhileThereAreNone) {
    NoYield yield;
    const std::string earlier = ScrambleText("/old/place/Samples/gone.txt", kScramblingKey, yield);
    const struct {
        const char* name;
        std::vector<std::string> samples;      // files in the Samples folder
        std::optional<std::string> stored;     // the setting before start-up
        int recordings;                        // RecordSampleFiles runs, one write each
        std::size_t recordedPaths;
    } cases[] = {
        {"first start with samples", {"one.txt", "two.txt", "three.txt"}, std::nullopt, 1, 3},
        {"an empty setting and samples", {"one.txt"}, "", 1, 1},
        {"no Samples folder", {}, std::nullopt, 2, 0},
        {"no sample files, as at every start", {}, "", 2, 0},
        {"a filled setting stays, though the folder changed", {"new.txt"}, earlier, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree program;
        for (const auto& name : c.samples) program.file("Samples/" + name, name);
        WindowDesk desk;
        // nullopt leaves the setting absent, which differs from storing an empty string.
        if (c.stored)
            desk.settings.saveSetting(kSettingsApplication, kProductName, kSnapshotKey, *c.stored);
        // Counted from here so that the write made in setup is not counted.
        const int writesBefore = desk.settings.writes;

        // formLoad does the recording; the cases without sample files expect two recordings, each
        // one a write.
        desk.open(program.root()).formLoad();

        EXPECT_EQ(desk.settings.writes - writesBefore, c.recordings);
        EXPECT_TRUE(desk.messages.shown.empty());
        const std::string stored =
            desk.settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "?");
        // A filled setting is not rewritten, so it still holds the old folder's record.
        if (c.recordings == 0) {
            EXPECT_EQ(stored, earlier);
            continue;
        }
        const std::vector<std::string> paths = SplitSampleRecord(Unscrambled(stored));
        EXPECT_EQ(paths.size(), c.recordedPaths);
        // Each recorded path must start with the new program folder's Samples path.
        for (const auto& path : paths) EXPECT_EQ(path.rfind(program.root() + "/Samples/", 0), 0u);
    }
}

TEST(StartUp, ARecordOverTheLimitIsReportedByBothStepsAndStartUpGoesOn) {
    TempTree program;
    // Enough long names to push the record past the scrambling limit.
    for (int i = 0; i < 170; ++i) program.file("Samples/" + std::to_string(i) + std::string(200, 'n'));
    WindowDesk desk;

    desk.open(program.root()).formLoad();

    // Two reports from two steps, both tagged FormLoad, each naming a different line.
    ASSERT_EQ(desk.messages.shown.size(), 2u);
    EXPECT_EQ(desk.messages.shown[0].text.rfind(std::string("Overflow\r\n") + tags::FormLoad + "at line 108\r\r", 0), 0u);
    EXPECT_EQ(desk.messages.shown[1].text.rfind(std::string("Overflow\r\n") + tags::FormLoad + "at line 124\r\r", 0), 0u);
    EXPECT_EQ(desk.settings.writes, 0);
    // The title is still set, which shows that start-up went on after both errors.
    EXPECT_EQ(desk.window->windowTitle(), QString::fromUtf8(kProductName));
}

// A newcomer's first run, end to end, over the program's own files and a real settings
// store that is empty.
TEST(NewcomersFirstRun, SamplesExistFakesDoNot) {
    TempTree program;
    // The program's own files, so that Samples holds what a newcomer finds.
    testing::InstallProgramFiles(program.root());
    TempTree config;
    // A settings store over an empty temporary folder, so the record starts out missing.
    QtSettingsStore settings(QString::fromStdString(config.root()));
    WindowDesk desk;
    MainWindow& window = desk.open(program.root(), &settings);
    window.formLoad();
    window.show();

    const std::vector<std::string> recorded = SplitSampleRecord(
        Unscrambled(settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "")));
    std::vector<RuntimeError> unanswered;
    const NameArray names = GetFolderFiles(desk.fs, program.path("Samples"), "*.*", unanswered);
    ASSERT_EQ(names.upperBound(), 3);
    ASSERT_EQ(recorded.size(), 3u);
    // The recorded paths match the listing one to one; NameArray is 1-based while the vector is
    // 0-based.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(recorded[i - 1], program.path("Samples/" + names.at(i)));

    // One No is queued, for the single question the clicks below raise.
    desk.messages.answers = {MessageAnswer::No};
    window.button(8)->click();
    window.button(14)->click();
    window.button(4)->click();

    std::vector<std::string> exist = recorded;
    exist.push_back(program.path("t"));
    // List 3 holds the recorded samples and t, all of which exist; list 4 holds the two fake files
    // and FakeFolder, none of which do.
    EXPECT_EQ(Texts(*window.list(3)), exist);
    EXPECT_EQ(Texts(*window.list(4)),
              (std::vector<std::string>{program.path("Samples/fake1.txt"),
                                        program.path("Samples/fake2.txt"), program.path("FakeFolder")}));
    const std::vector<std::string> shown = desk.messages.texts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Done.");
    // The answer was No, so no folder was opened.
    EXPECT_TRUE(desk.shell.folders.empty());

    desk.messages.answers = {MessageAnswer::No};
    // A second load into list 1 adds no sample twice but appends the fakes again, so they appear
    // once per round.
    window.button(8)->click();
    std::vector<std::string> files = recorded;
    for (int round = 0; round < 2; ++round) {
        files.push_back(program.path("Samples/fake1.txt"));
        files.push_back(program.path("Samples/fake2.txt"));
    }
    EXPECT_EQ(Texts(*window.list(1)), files);
}

}  // namespace
}  // namespace tally
