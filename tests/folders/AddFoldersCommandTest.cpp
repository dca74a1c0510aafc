/*
 * These tests drive AddFoldersToList through a TestDesk whose fakes (folder browser, settings,
 * mouse pointer, message box and file system) record what the command did. Each test sets the
 * browser's answer, runs the command, and then inspects the folder list's texts, the pointer
 * value, the messages shown and the count of settings writes. A TempTree supplies real folders on
 * disk, and entries on desk.fs such as redirects and failing listings steer the walk. The last
 * test wraps each command in a FoldingErrorReporter::Command scope, so its reports are shown only
 * when that scope ends.
 */
#include "folders/AddFoldersCommand.h"

#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "lists/DropIntake.h"
#include "platform/MousePointer.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestDesk;

using Texts = std::vector<std::string>;

// An empty browser answer counts as cancelling. The dialog is still asked once, starting from the
// stored last-folder setting, but the list, the pointer, the messages and the settings stay as
// they were.
TEST(AddFoldersToList, CancellingChangesNothing) {
    TestDesk desk;
    desk.settings.values[{kSettingsApplication, kProductName, kLastFolderDotKey}] = "/srv/start";
    desk.folders.append("kept");
    desk.pointer.set(pointer::Custom);
    desk.folderBrowser.answer = "";
    AddFoldersToList(desk.ctx);
    ASSERT_EQ(desk.folderBrowser.calls.size(), 1u);
    EXPECT_EQ(desk.folderBrowser.calls[0].first, "Please select folder:");
    EXPECT_EQ(desk.folderBrowser.calls[0].second, "/srv/start");
    EXPECT_EQ(desk.folders.texts(), Texts{"kept"});
    EXPECT_EQ(desk.pointer.value(), pointer::Custom);
    EXPECT_TRUE(desk.messages.shown.empty());
    EXPECT_EQ(desk.settings.writes, 0);
}

TEST(AddFoldersToList, AppendsTheChosenFolderAndEveryFolderBelowIt) {
    TempTree tree;
    tree.folder("top/a/x");
    tree.folder("top/b");
    tree.file("top/a/file.txt");
    const std::string top = tree.path("top");
    TestDesk desk;
    desk.folders.append(top + "/");
    desk.folderBrowser.answer = top;
    std::vector<int> pointerDuringWalk;
    // The hook records the pointer each time the walk yields, which shows it stays Busy for the
    // whole walk and is back to Default afterwards.
    desk.yield.during = [&](int) { pointerDuringWalk.push_back(desk.pointer.value()); };

    AddFoldersToList(desk.ctx);
    const Texts& folders = desk.folders.texts();
    // Five entries: the top/ added beforehand, the chosen top/, then a/ and b/ in listing order,
    // then a/x/. The file itself is never listed.
    ASSERT_EQ(folders.size(), 5u);
    EXPECT_EQ(folders[0], top + "/");  // already there: nothing is de-duplicated
    EXPECT_EQ(folders[1], top + "/");
    EXPECT_EQ(Texts({std::min(folders[2], folders[3]), std::max(folders[2], folders[3])}),
              Texts({top + "/a/", top + "/b/"}));
    EXPECT_EQ(folders[4], top + "/a/x/");
    EXPECT_EQ(desk.folderBrowser.calls.at(0).second, "");  // no LastFolderDot: the dialog's own start
    ASSERT_FALSE(pointerDuringWalk.empty());
    EXPECT_TRUE(std::all_of(pointerDuringWalk.begin(), pointerDuringWalk.end(),
                            [](int value) { return value == pointer::Busy; }));
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
    EXPECT_EQ(desk.settings.writes, 0);
    EXPECT_TRUE(desk.messages.shown.empty());

    // The same folder again: its whole tree again.
    AddFoldersToList(desk.ctx);
    // Running again appends the same four folders once more, so the list holds 5 + 4 = 9 entries.
    EXPECT_EQ(desk.folders.count(), 9);
}

TEST(AddFoldersToList, TheRootComesWithOneSeparator) {
    // The root's folders are those of a tree of the test's.
    TempTree tree;
    tree.folder("usr/lib");
    tree.folder("etc");
    tree.file("vmlinuz");
    TestDesk desk;
    // Redirecting "//" to the tree's root makes the walk of "/" list the test's folders rather
    // than the machine's real root.
    desk.fs.calls.redirects["//"] = tree.root() + "/";
    desk.fs.attributeValues["//"] = 22;
    desk.folderBrowser.answer = "/";
    AddFoldersToList(desk.ctx);
    Texts folders = desk.folders.texts();
    ASSERT_EQ(folders.size(), 4u);
    // Only entries 1 and 2, the root's own folders, come in listing order. "/" first and
    // "/usr/lib/" last are fixed, so only the middle pair needs sorting.
    std::sort(folders.begin() + 1, folders.begin() + 3);  // the root's folders in listing order
    EXPECT_EQ(folders, (Texts{"/", "/etc/", "/usr/", "/usr/lib/"}));
}

TEST(AddFoldersToList, WhatTheWalkCannotEnterGivesOneOrNoEntry) {
    TempTree tree;
    tree.folder("top/a");
    const std::string top = tree.path("top");
    // A nonzero listingError makes the chosen folder's listing fail with that number. The
    // "refused" and "gone" cases leave the list empty and show nothing. The "other failure" case
    // keeps the chosen folder and shows one message. A chosen folder that is not there is still
    // appended.
    const struct {
        const char* what;
        std::string chosen;
        int listingError;
        Texts expected;
    } cases[] = {
        {"refused", top, 70, {}},
        {"gone", top, 76, {}},
        {"other failure", top, 75, {top + "/"}},
        {"not there", tree.path("caf?"), 0, {tree.path("caf?") + "/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDesk desk;
        if (c.listingError) desk.fs.failingListings[c.chosen + "/"] = c.listingError;
        desk.folderBrowser.answer = c.chosen;
        AddFoldersToList(desk.ctx);
        EXPECT_EQ(desk.folders.texts(), c.expected);
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
        // A folder that could not be listed for any other reason is said to be so.
        if (c.listingError == 75) {
            ASSERT_EQ(desk.messages.shown.size(), 1u);
            EXPECT_NE(desk.messages.shown[0].text.find(": " + top + "/\r\nin BrannokTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 116"),
                      std::string::npos) << desk.messages.shown[0].text;
        } else {
            EXPECT_TRUE(desk.messages.shown.empty());
        }
    }
}

// A failing attribute lookup on the chosen folder is reported once, under the walk's tag, while
// the walk still gathers both top/ and a/.
TEST(AddFoldersToList, AFailureInsideTheWalkIsReportedWithTheWalksTag) {
    TempTree tree;
    tree.folder("top/a");
    const std::string top = tree.path("top");
    TestDesk desk;
    desk.fs.failingAttributes[top + "/"] = 75;
    desk.folderBrowser.answer = top;
    AddFoldersToList(desk.ctx);
    EXPECT_EQ(desk.folders.texts(), (Texts{top + "/", top + "/a/"}));
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
    EXPECT_NE(desk.messages.shown[0].text.find(
                  "\r\nin BrannokTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 112\r\r"),
              std::string::npos);
}

TEST(AddFoldersToList, TheFoldersTheWalkLeavesOutAreToldInOneReportWhenTheCommandEnds) {
    TempTree tree;
    // The four folders' names hold a newline, a question mark, a Latin-1 byte, or nothing unusual.
    for (const char* name : {"top/new\nline/in", "top/what?/in", "top/latin1-\xE9/in", "top/plain/in"}) tree.folder(name);
    tree.file("top/.hidden");
    const std::string top = tree.path("top");
    const struct {
        const char* name;
        bool drop;
        long count;
    } cases[] = {{"Add Folders", false, 3}, {"a drop", true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesk desk;
        desk.folderBrowser.answer = top;
        {
            // Reports are held while this object lives. Its destruction at the closing brace shows
            // the gathered ones as a single message, which is why nothing is shown inside the
            // scope and exactly one message after it.
            const FoldingErrorReporter::Command command(desk.reporter);
            if (c.drop) TakeInDrop(desk.ctx, {top});
            else AddFoldersToList(desk.ctx);
            EXPECT_TRUE(desk.messages.shown.empty());  // nothing while the command runs
        }
        // The gathering is as before: the screened folders and all below them are left out.
        EXPECT_EQ(desk.folders.count() + desk.files.count(), c.drop ? 0 : 3);
        ASSERT_EQ(desk.messages.shown.size(), 1u);
        const std::string& text = desk.messages.shown[0].text;
        EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
        EXPECT_EQ(text.rfind(std::to_string(c.count) + " paths left out; the first: ", 0), 0u) << text;
        EXPECT_NE(text.find(top + "/"), std::string::npos) << text;
        // The first is a folder the walk left out (a drop walks before it takes files).
        EXPECT_NE(text.find(tags::GetSubDirectories2016), std::string::npos) << text;

        // A command with nothing left out tells nothing.
        desk.messages.shown.clear();
        // plain/ holds only an ordinary folder, so this command leaves nothing out and its scope
        // ends silently.
        desk.folderBrowser.answer = top + "/plain";
        {
            const FoldingErrorReporter::Command command(desk.reporter);
            AddFoldersToList(desk.ctx);
        }
        EXPECT_TRUE(desk.messages.shown.empty());
    }
}

}  // namespace
}  // namespace tally
