/*
 * Tests the Load File List and Load Folder List commands. Each command shows an open-file dialog,
 * loads every chosen list file into its own list on TestDesk, and reports a failing file in a
 * message box before going on to the next file. kButtons pairs each command with the list it must
 * fill, the list it must leave alone and the tag expected in its error text, so most tests run one
 * loop body for both commands. A multiple selection comes back as a folder and then NUL-separated
 * names, and the tests check the order of loading, the mouse pointer while boxes show and after,
 * and that no input file stays open.
 */
#include "lists/LoadListCommands.h"

#include "app/ErrorTags.h"
#include "platform/MousePointer.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TempTree;
using testing::TestDesk;
using Items = std::vector<std::string>;

// `target` and `other` are member pointers into TestDesk, so one loop body can reach either list
// through desk.*.
struct LoadButton {
    const char* name;
    void (*command)(CommandContext&);
    PlainPathList TestDesk::*target;
    PlainPathList TestDesk::*other;
    const char* tag;
};

const LoadButton kButtons[] = {
    {"Load File List", LoadFileListFromTextFile, &TestDesk::files, &TestDesk::folders, tags::PushButton3},
    {"Load Folder List", LoadFolderListFromTextFile, &TestDesk::folders, &TestDesk::files, tags::PushButton12},
};

TEST(LoadListCommands, SetTheDialogUpBeforeEachShow) {
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TestDesk desk;
        // A name left from an earlier use must not reach the dialog; the show below must record an
        // empty file name.
        desk.dialog.fileName = "/left/over";
        button.command(desk.ctx);
        ASSERT_EQ(desk.dialog.shows.size(), 1u);
        const auto& show = desk.dialog.shows[0];
        EXPECT_FALSE(show.save);
        EXPECT_EQ(show.fileName, "");
        // The flags are compared as one raw number.
        EXPECT_EQ(show.flags, 0x280201);
        EXPECT_EQ(show.title, "Load List(s) - Hold Ctrl to select multiple list files");
        EXPECT_EQ(show.filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
    }
}

TEST(LoadListCommands, LoadOneFileAsTheDialogReturnedIt) {
    TempTree tree;
    tree.file("one/list.txt", "/a\r\n/b\r\n");
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TestDesk desk;
        // The dialog's answer holds a doubled separator after the root, and the load must still
        // read the file.
        desk.dialog.answers.push_back({tree.root() + "//one/list.txt"});
        button.command(desk.ctx);
        EXPECT_EQ((desk.*button.target).texts(), (Items{"/a", "/b"}));
        EXPECT_TRUE((desk.*button.other).texts().empty());
        EXPECT_TRUE(desk.messages.shown.empty());
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
    }
}

TEST(LoadListCommands, LoadSeveralFilesInTheDialogsOrderAndGoOnPastBadOnes) {
    TempTree tree;
    tree.file("lists/first.txt", "/1a\r\n/1b");
    tree.file("lists/second.txt", "/2a\n");
    tree.file("lists/empty.txt", "");
    tree.folder("lists/folder.txt");
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TestDesk desk;
        std::vector<int> pointerAtBox;
        // Records the pointer each time a message box is shown, to prove it is still busy while
        // the box is up.
        desk.messages.onShow = [&](const auto&) { pointerAtBox.push_back(desk.pointer.value()); };
        // Folder first, then names after NULs; the `s` suffix keeps the embedded NULs. The list
        // holds a missing file, a folder and an empty file among two good ones.
        desk.dialog.answers.push_back(
            {tree.root() + "/lists/\0second.txt\0missing.txt\0folder.txt\0empty.txt\0first.txt"s});
        button.command(desk.ctx);

        // Items follow the dialog's order of names, not file names. "/1b" is kept although
        // first.txt has no final line end, and the empty file adds nothing and shows no message.
        EXPECT_EQ((desk.*button.target).texts(), (Items{"/2a", "/1a", "/1b"}));
        EXPECT_TRUE((desk.*button.other).texts().empty());
        // Exactly two boxes: "File not found" for the missing file and an "Application Error" for
        // the folder.
        ASSERT_EQ(desk.messages.shown.size(), 2u);
        EXPECT_EQ(desk.messages.shown[0].text, "File not found");
        EXPECT_EQ(desk.messages.shown[0].caption, desk.ctx.appTitle);
        EXPECT_EQ(desk.messages.shown[0].icon, MessageIcon::None);
        EXPECT_EQ(desk.messages.shown[1].caption, "Application Error");
        EXPECT_EQ(desk.messages.shown[1].text.rfind("Is a directory: " + tree.path("lists/folder.txt") + "\r\n", 0),
                  0u);
        EXPECT_NE(desk.messages.shown[1].text.find(button.tag + "at line 132\r\r"s), std::string::npos);
        EXPECT_EQ(pointerAtBox, (std::vector<int>{pointer::Busy, pointer::Busy}));
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
        // No input is left open, even after the failing files.
        EXPECT_EQ(desk.fs.openInputs, 0);
    }
}

TEST(LoadListCommands, TellTheCallerOfEachFileReadToItsEnd) {
    TempTree tree;
    tree.file("lists/crlf.txt", "/1a\r\n");
    tree.file("lists/mixed.txt", "/2x\r/2a\n");
    tree.folder("lists/folder.txt");
    const std::string folder = tree.root() + "/lists";
    // The function-pointer type picks the overloads that take a ListFileLoaded callback.
    const std::pair<const char*, void (*)(CommandContext&, const ListFileLoaded&)> commands[] = {
        {"Load File List", LoadFileListFromTextFile},
        {"Load Folder List", LoadFolderListFromTextFile},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        TestDesk desk;
        desk.dialog.answers.push_back({folder + "/\0mixed.txt\0folder.txt\0missing.txt\0crlf.txt"s});
        std::vector<std::pair<std::string, bool>> told;
        // Records each path the callback is given and whether its summary says the file ended in a
        // bare LF.
        command(desk.ctx, [&](const std::string& path, const ListFileSummary& summary) {
            told.emplace_back(path, summary.endsInBareLf);
        });
        // mixed.txt starts with a CR line end and ends in a bare LF, so it reports true. The
        // missing file is told with false, while the folder, whose load raised an error, is not
        // told at all; the order is the dialog's.
        EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{
                            {folder + "/mixed.txt", true},
                            {folder + "/missing.txt", false},
                            {folder + "/crlf.txt", false},
                        }));
        EXPECT_EQ(desk.messages.shown.size(), 2u);  // the folder's failure, the missing file
    }
}

// With "/" as the folder, joining the names must not give "//": each Access call gets the path
// with one separator.
TEST(LoadListCommands, ListFilesInTheRootFolderGetOneSeparator) {
    TestDesk desk;
    desk.dialog.answers.push_back({"/\0tally-absent-1.txt\0tally-absent-2.txt"s});
    LoadFileListFromTextFile(desk.ctx);
    EXPECT_EQ(desk.fs.calls.askedByPath(SystemCall::Access), (Items{"/tally-absent-1.txt", "/tally-absent-2.txt"}));
    EXPECT_EQ(desk.messages.texts(), (Items{"File not found", "File not found"}));
}

TEST(LoadListCommands, AFailureInTheOneFileIsReportedAtItsLine) {
    TempTree tree;
    const std::string list = tree.file("list.txt", "/a\r\n/b\r\n/c");
    TestDesk desk;
    // The first four bytes, "/a" CR LF, arrive before reads fail, so only "/a" is kept.
    desk.fs.failReadsAfterBytes = 4;
    desk.dialog.answers.push_back({list});
    LoadFileListFromTextFile(desk.ctx);
    EXPECT_EQ(desk.files.texts(), Items{"/a"});
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_NE(desk.messages.shown[0].text.find(": " + list + "\r\n" + tags::PushButton3 + "at line 118\r\r"),
              std::string::npos);
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
    EXPECT_EQ(desk.fs.openInputs, 0);
}

// A line too long to be a path is reported once at the reader call's line, and the load
// goes on with the next line and the next file.
TEST(LoadListCommands, ALineTooLongIsReportedAndTheLoadGoesOn) {
    TempTree tree;
    // The middle line is one byte longer than the longest kept.
    const std::string list = tree.file("list.txt", "/a\n" + std::string(kLongestListLine + 1, 'x') + "\n/b\n");
    const std::string other = tree.file("other.txt", "/c\r\n");
    TestDesk desk;
    desk.dialog.answers.push_back({tree.root() + "/\0list.txt\0other.txt"s});
    LoadFileListFromTextFile(desk.ctx);
    // The long line is skipped, not taken as a failure: "/b" after it and the next file still
    // load.
    EXPECT_EQ(desk.files.texts(), (Items{"/a", "/b", "/c"}));
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
    // The message begins with the line's number and the file's path, and this is the only box
    // shown.
    EXPECT_EQ(desk.messages.shown[0].text.rfind("Line 2 is longer than 1 MiB: skipped: " + list + "\r\n", 0), 0u);
    EXPECT_NE(desk.messages.shown[0].text.find(tags::PushButton3 + "at line 132\r\r"s),
              std::string::npos);
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
}

TEST(LoadListCommands, CancelAddsNothingAndEndsNotBusy) {
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.name);
        TestDesk desk;
        (desk.*button.target).append("/kept");
        button.command(desk.ctx);
        EXPECT_EQ((desk.*button.target).texts(), Items{"/kept"});
        EXPECT_TRUE(desk.messages.shown.empty());
        EXPECT_EQ(desk.pointer.value(), pointer::Default);
    }
}

}  // namespace
}  // namespace tally
