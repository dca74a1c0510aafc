/*
 * Tests for StartChecking on a TestDesk. Each path in the Files list is tested as a file, then
 * each in the Folders list as a folder, and each result is appended in turn to Exist or Missing.
 * Results add to what the lists already hold, and two empty input lists give only a message. A
 * refused append is reported, and the run goes on.
 */
#include "check/CheckRun.h"
#include "platform/PlainPathList.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestDesk;
using Texts = std::vector<std::string>;

// The file test accepts a folder, but the folder test refuses a file; duplicates are kept, and the
// empty text counts as missing.
TEST(CheckRun, SortsFilesThenFoldersIntoExistAndMissing) {
    TempTree tree;
    const std::string file = tree.file("a.txt");
    const std::string folder = tree.folder("dir");
    TestDesk desk;
    desk.files.appendMany({file, folder, tree.path("gone.txt"), "", file});
    desk.folders.appendMany({folder + "/", file, tree.path("gone"), ""});

    StartChecking(desk.ctx);

    // Files give file, folder, file; Folders then add folder plus "/". The missing ones follow the
    // same order: three from Files, then two from Folders.
    EXPECT_EQ(desk.exist.texts(), (Texts{file, folder, file, folder + "/"}));
    EXPECT_EQ(desk.missing.texts(), (Texts{tree.path("gone.txt"), "", file, tree.path("gone"), ""}));
    EXPECT_EQ(desk.messages.texts(), Texts{"Done."});
    EXPECT_EQ(desk.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
    EXPECT_EQ(desk.files.count(), 5);  // the input lists are left as they were
}

// A second run appends to the same lists without clearing them, so every entry appears twice.
TEST(CheckRun, ResultsAccumulateOverRuns) {
    TempTree tree;
    TestDesk desk;
    desk.folders.append(tree.root());
    desk.files.append(tree.path("none"));
    StartChecking(desk.ctx);
    StartChecking(desk.ctx);
    EXPECT_EQ(desk.exist.texts(), (Texts{tree.root(), tree.root()}));
    EXPECT_EQ(desk.missing.texts(), (Texts{tree.path("none"), tree.path("none")}));
    EXPECT_EQ(desk.messages.texts(), (Texts{"Done.", "Done."}));
}

// With nothing to check, the pointer is left as it was, and the earlier Exist entry stays.
TEST(CheckRun, BothListsEmptySaysSoAndTouchesNothing) {
    TestDesk desk;
    desk.exist.append("/kept");
    desk.pointer.set(pointer::Custom);
    StartChecking(desk.ctx);
    EXPECT_EQ(desk.messages.texts(), Texts{"No files or folders added."});
    EXPECT_EQ(desk.exist.texts(), Texts{"/kept"});
    EXPECT_EQ(desk.pointer.value(), pointer::Custom);
}

// A result list that refuses one append: that path is reported with its line and left out
// of both lists, and the run goes on with the next one.
class RefusingList : public PlainPathList {
public:
    std::string refused;
    void append(std::string text) override {
        if (text == refused) throw RuntimeError(7, "Out of memory");
        PlainPathList::append(std::move(text));
    }
};

TEST(CheckRun, AFailingItemIsReportedOnceAndTheRunGoesOn) {
    TempTree tree;
    TestDesk desk;
    RefusingList missing;
    missing.refused = tree.path("b");
    CommandContext ctx = desk.ctx;
    // Only Missing is swapped for the refusing list; every other member comes from the desk's
    // context.
    CommandContext withRefusingList{ctx.files, ctx.folders, ctx.exist, missing, ctx.messages,
                                    ctx.dialog, ctx.folderBrowser, ctx.shell, ctx.settings, ctx.fs,
                                    ctx.yield, ctx.pointer, ctx.reporter, ctx.applicationPath,
                                    ctx.appTitle};
    desk.files.appendMany({tree.path("a"), tree.path("b"), tree.path("c")});
    desk.folders.append(tree.path("b"));

    StartChecking(withRefusingList);

    EXPECT_EQ(missing.texts(), (Texts{tree.path("a"), tree.path("c")}));
    ASSERT_EQ(desk.messages.shown.size(), 3u);
    const std::string firstReport =
        "Out of memory\r\nin Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton4_Click at line 112\r\r";
    EXPECT_EQ(desk.messages.shown[0].text.substr(0, firstReport.size()), firstReport);
    EXPECT_NE(desk.messages.shown[1].text.find("at line 124\r\r"), std::string::npos);
    EXPECT_EQ(desk.messages.shown[2].text, "Done.");
}

}  // namespace
}  // namespace tally
