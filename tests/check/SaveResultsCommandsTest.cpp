/*
 * Drives the Save commands for the exist and missing lists through a TestDesk. The scripted file
 * dialog supplies the name, and scripted message answers decide overwrites. The desk's file system
 * can refuse chosen opens, or refuse writes once a byte budget is spent. Most checks run once for
 * each button in kButtons, which pairs a command with the list it saves, the list it must leave
 * alone, and the tag its error reports carry. Tests then look at the written bytes, the folder
 * listing, the boxes shown and the mouse pointer.
 */
#include "check/SaveResultsCommands.h"

#include "app/ErrorTags.h"
#include "check/ResultsWriter.h"
#include "platform/MousePointer.h"
#include "platform/RuntimeError.h"
#include "support/StoppedSave.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::FolderNames;
using testing::ReadWholeFile;
using testing::TempTree;
using testing::TestDesk;
using Items = std::vector<std::string>;

// Member pointers into TestDesk let one loop body fill and check whichever list a button saves.
struct SaveButton {
    const char* name;
    void (*command)(CommandContext&);
    PlainPathList TestDesk::*source;
    PlainPathList TestDesk::*other;
    const char* tag;
};

const SaveButton kButtons[] = {
    {"Exist list", SaveExistList, &TestDesk::exist, &TestDesk::missing, tags::PushButton6},
    {"Missing list", SaveMissingList, &TestDesk::missing, &TestDesk::exist, tags::PushButton1},
};

// The label of each "Application Error" box, in order.
std::vector<int> ReportedLines(const TestDesk& desk, const char* tag) {
    std::vector<int> lines;
    const std::string marker = tag + "at line "s;
    for (const auto& shown : desk.messages.shown) {
        if (shown.caption != "Application Error") continue;
        // Only boxes captioned "Application Error" count. Each gives the number read after tag +
        // "at line ", or -1 when that marker is absent.
        const std::size_t at = shown.text.find(marker);
        lines.push_back(at == std::string::npos ? -1 : std::stoi(shown.text.substr(at + marker.size())));
    }
    return lines;
}

TEST(SaveResults, SetsTheDialogUpAndCancelWritesNothing) {
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TempTree tree;
        TestDesk desk;
        (desk.*button.source).append("/a");
        // A name left over from before must not reach the dialog; it opens with an empty name.
        desk.dialog.fileName = "/left/over";
        // No dialog answer is queued, so the dialog ends without a name and nothing may be
        // written.
        button.command(desk.ctx);
        ASSERT_EQ(desk.dialog.shows.size(), 1u);
        const auto& show = desk.dialog.shows[0];
        EXPECT_TRUE(show.save);
        EXPECT_EQ(show.fileName, "");
        EXPECT_EQ(show.flags, 0x280201);
        EXPECT_EQ(show.title, "Save");
        EXPECT_EQ(show.filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
        EXPECT_TRUE(desk.messages.shown.empty());
        // Ending before any writing means no yield happens and the pointer never leaves its
        // default.
        EXPECT_EQ(desk.yield.count, 0);
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
    }
}

TEST(SaveResults, WritesOnlyItsOwnListOneLinePerEntry) {
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TempTree tree;
        TestDesk desk;
        (desk.*button.source).appendMany({"/a b", "", "/c\0d"s, "/a b"});
        (desk.*button.other).appendMany({"/other"});
        std::vector<int> pointerAtYield;
        // Records the pointer at each yield. Here the four entries give four yields, and each must
        // find the pointer busy.
        desk.yield.during = [&](int) { pointerAtYield.push_back(desk.pointer.value()); };
        // Typed without an extension: none is added.
        desk.dialog.answers.push_back({tree.path("results")});
        button.command(desk.ctx);
        // Duplicates and empty entries are kept, and the NUL stays inside its entry.
        EXPECT_TRUE(tree.read("results") == "/a b\r\n\r\n/c\0d\r\n/a b\r\n"s);
        EXPECT_EQ(FolderNames(tree.root()), Items{"results"});
        EXPECT_TRUE(desk.messages.shown.empty());
        EXPECT_EQ(pointerAtYield, std::vector<int>(4, pointer::Busy));
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
        // Saving leaves the saved list itself untouched.
        EXPECT_EQ((desk.*button.source).count(), 4);
    }
}

TEST(SaveResults, EndsEachLineAsTheContextsListFormatSays) {
    const struct {
        ListFormat format;
        std::string bytes;
    } cases[] = {
        {ListFormat::WindowText, "/a\r\n\r\n/b\nc\r\n"},
        {ListFormat::LfTerminated, "/a\n\n/b\nc\n"},
        {ListFormat::NulTerminated, "/a\0\0/b\nc\0"s},
    };
    for (const auto& c : cases) {
        for (const auto& button : kButtons) {
            SCOPED_TRACE(button.name);
            TempTree tree;
            TestDesk desk;
            desk.ctx.listFormat = c.format;
            (desk.*button.source).appendMany({"/a", "", "/b\nc"});
            desk.dialog.answers.push_back({tree.path("results")});
            button.command(desk.ctx);
            // Only the line endings follow the format. A newline inside an entry is written as it
            // is, even when it matches the LF ending.
            EXPECT_TRUE(tree.read("results") == c.bytes);
        }
    }
}

TEST(SaveResults, AsksBeforeOverwritingAnythingThatExists) {
    const struct {
        const char* name;
        Items list;
        MessageAnswer answer;
        std::string after;
    } cases[] = {
        {"Yes overwrites", {"/new"}, MessageAnswer::Yes, "/new\r\n"},
        {"Yes with an empty list truncates", {}, MessageAnswer::Yes, ""},
        {"No keeps the file", {"/new"}, MessageAnswer::No, "old line\r\nold line 2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string path = tree.file("results.txt", "old line\r\nold line 2\r\n");
        TestDesk desk;
        desk.exist.appendMany(c.list);
        desk.dialog.answers.push_back({path});
        desk.messages.answers.push_back(c.answer);
        SaveExistList(desk.ctx);
        ASSERT_EQ(desk.messages.shown.size(), 1u);
        // The Yes/No question names the full path. No keeps the old bytes, and Yes with an empty
        // list leaves an empty file.
        EXPECT_EQ(desk.messages.shown[0].text, "Are you sure you wish to overwrite " + path + " ?");
        EXPECT_EQ(desk.messages.shown[0].caption, desk.ctx.appTitle);
        EXPECT_EQ(desk.messages.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(desk.messages.shown[0].icon, MessageIcon::None);
        EXPECT_EQ(ReadWholeFile(path), c.after);
        EXPECT_EQ(FolderNames(tree.root()), Items{"results.txt"});
    }
}

TEST(SaveResults, SavingTwiceOverwritesAndAnEmptyListGivesAnEmptyFile) {
    TempTree tree;
    TestDesk desk;
    desk.missing.appendMany({"/x", "/y"});
    // There is one dialog answer per save. Only the second save of r.txt meets an existing file,
    // so exactly one question is shown.
    desk.dialog.answers = {{tree.path("r.txt")}, {tree.path("r.txt")}, {tree.path("empty.txt")}};
    SaveMissingList(desk.ctx);
    SaveMissingList(desk.ctx);
    desk.missing.clear();
    SaveMissingList(desk.ctx);
    EXPECT_EQ(tree.read("r.txt"), "/x\r\n/y\r\n");
    EXPECT_EQ(tree.read("empty.txt"), "");
    EXPECT_EQ(desk.messages.texts(), Items{"Are you sure you wish to overwrite " + tree.path("r.txt") + " ?"});
}

// A save of the file that was killed half-way left its temporary file and a copy of its old
// content: the next save removes the one, puts the other back before saving and tells the
// user of each in a plain box, not as an error.
TEST(SaveResults, TellsWhatItSetRightOfAnEarlierSaveKilledHalfWay) {
    TempTree tree;
    TestDesk desk;
    const std::string target = tree.file("r.txt", "old\r\n");
    // A second name for the same file as the target. It must show the new list afterwards, so the
    // save reaches the file behind both names.
    ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
    // Leaves behind what a save killed half-way would leave, as the comment above the test
    // describes.
    ASSERT_TRUE(testing::StopASave(target, "nnnold\r\n"));
    desk.missing.appendMany({"/x"});
    desk.dialog.answers = {{target}};
    SaveMissingList(desk.ctx);
    EXPECT_EQ(tree.read("second-name.txt"), "/x\r\n");
    // Both the temporary file and the backup copy are gone, and only the two names remain.
    EXPECT_EQ(FolderNames(tree.root()), (Items{"r.txt", "second-name.txt"}));
    // Three boxes: the overwrite question first, as the target exists, then one notice for each
    // thing that was set right.
    ASSERT_EQ(desk.messages.shown.size(), 3u);
    EXPECT_EQ(desk.messages.shown[1].text.rfind(
                  "A save that was stopped before it was done left " + tree.path(".r.txt.tally-save-"),
                  0),
              0u)
        << desk.messages.shown[1].text;
    const auto& told = desk.messages.shown[2];
    EXPECT_EQ(told.text, "A save of " + target + " was stopped half-way; the earlier content it "
                         "kept in " + target + ".tally-backup was put back before saving");
    EXPECT_EQ(told.caption, desk.ctx.appTitle);
    EXPECT_EQ(told.buttons, MessageButtons::Ok);
    EXPECT_EQ(told.icon, MessageIcon::None);
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
}

// A save that cannot finish is reported once, ends there and loses nothing: the earlier
// file keeps its bytes and no half-written or temporary file is left behind.
TEST(SaveResults, AFailedSaveIsReportedOnceAndLeavesTheEarlierFile) {
    const std::size_t bigLine = 1000;
    const struct {
        const char* name;
        bool earlierFile;
        int failingOpen;        // the target refuses to be opened with this number
        long writeBudget;       // writes fail after this many bytes
        int shortenAtYield;     // another command empties the list in this yield
        bool missingFolder;
        int items;
        // The number expected after the button's tag in the single error report.
        int line;
    } cases[] = {
        {"the file cannot be opened", true, errnum::PermissionDenied, -1, 0, false, 3, 130},
        {"the folder is missing", false, 0, -1, 0, true, 3, 130},
        {"disk full in the middle of the list", true, 0, 1 << 20, 0, false, 3000, 136},
        {"disk full at the last bytes", true, 0, 10, 0, false, 3, 140},
        {"the list is shortened during the save", true, 0, -1, 2, false, 5, 136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        std::string path = tree.path("results.txt");
        if (c.earlierFile) tree.file("results.txt", "earlier\r\n");
        if (c.missingFolder) path = tree.path("gone/results.txt");
        TestDesk desk;
        // Entries of about 1000 bytes make the 3000-entry case run well past the 1 MiB budget.
        for (int i = 0; i < c.items; ++i) desk.exist.append(std::string(bigLine, 'a') + std::to_string(i));
        // failingOpens maps a path to the error number its open fails with.
        if (c.failingOpen) desk.fs.failingOpens[path] = c.failingOpen;
        desk.fs.failWritesAfterBytes = c.writeBudget;
        if (c.shortenAtYield)
            desk.yield.during = [&](int count) {
                // The list is emptied during the given yield, while the save is still going
                // through it.
                if (count == c.shortenAtYield) desk.exist.clear();
            };
        desk.dialog.answers.push_back({path});
        SaveExistList(desk.ctx);

        // Whatever fails, there is exactly one error report.
        EXPECT_EQ(ReportedLines(desk, tags::PushButton6), std::vector<int>{c.line});
        // The report's description ends with the file's name.
        ASSERT_FALSE(desk.messages.shown.empty());
        // The failing path closes the report's description, followed by CR LF.
        EXPECT_NE(desk.messages.shown.back().text.find(": " + path + "\r\n"), std::string::npos);
        // With no earlier file the folder is left empty: nothing half-written or temporary stays.
        EXPECT_EQ(FolderNames(tree.root()), c.earlierFile ? Items{"results.txt"} : Items{});
        if (c.earlierFile) {
            EXPECT_EQ(tree.read("results.txt"), "earlier\r\n");
        }
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
    }
}

TEST(SaveResults, ANameThatIsAFolderIsReportedOnce) {
    TempTree tree;
    const std::string folder = tree.folder("results");
    TestDesk desk;
    desk.missing.appendMany({"/a", "/b"});
    desk.dialog.answers.push_back({folder});
    SaveMissingList(desk.ctx);
    // A folder under the name counts as existing, so the overwrite question comes first. The
    // failure then gives one report, with 130 as in the cases where the open fails.
    EXPECT_EQ(desk.messages.shown.size(), 2u);  // the overwrite question, then the report
    EXPECT_EQ(ReportedLines(desk, tags::PushButton1), std::vector<int>{130});
    // The folder under that name is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(FolderNames(tree.root()), Items{"results"});
}

}  // namespace
}  // namespace tally
