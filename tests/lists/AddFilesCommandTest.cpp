/*
 * Checks that the add-files command sets up and shows the file dialog on every call, appends what
 * the dialog returns to the file list in the dialog's order, and reports dialog failures by
 * message. Each test builds a fresh TestDesk. Its fake dialog records every show and hands back
 * queued answers, so the list and the shown messages can be checked after the command runs through
 * the desk's context.
 */
#include "lists/AddFilesCommand.h"

#include "app/ErrorTags.h"
#include "platform/RuntimeError.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TestDesk;
using Items = std::vector<std::string>;

// A leftover name and flags are planted first, so each of the two calls must overwrite them; every
// recorded show must carry the same empty name and fixed flags.
TEST(AddFilesToList, SetsTheDialogUpBeforeEachShow) {
    TestDesk desk;
    desk.dialog.fileName = "/left/over";
    desk.dialog.flags = 7;
    AddFilesToList(desk.ctx);
    AddFilesToList(desk.ctx);
    ASSERT_EQ(desk.dialog.shows.size(), 2u);
    for (const auto& show : desk.dialog.shows) {
        EXPECT_FALSE(show.save);
        EXPECT_EQ(show.fileName, "");
        EXPECT_EQ(show.flags, 0x280201);
        EXPECT_EQ(show.title, "Add File(s) - Hold Ctrl or Shift to select multiple files");
        EXPECT_EQ(show.filter, "All Files (*.*;*.*)|*.*;*.*|");
    }
}

TEST(AddFilesToList, AppendsWhatTheDialogReturnsInItsOrder) {
    // A name holding NUL characters (built with the s suffix so the NULs survive) is a folder
    // followed by file names joined with one separator, so "/\0x" gives "/x" and "/data/\0x" gives
    // "/data/x". A name with no NUL is taken exactly as returned, doubled slash and trailing space
    // included. Nothing is deduplicated, and a cancel (empty name) leaves the list as it was.
    const struct {
        const char* name;
        Items before;
        std::string fileName;
        Items after;
    } cases[] = {
        {"cancelled", {"/a"}, "", {"/a"}},
        {"one file, exactly as returned", {}, "/home//me/a b.txt ", {"/home//me/a b.txt "}},
        {"several files, in the dialog's order", {}, "/home/me\0c.txt\0a.txt\0b.txt"s,
         {"/home/me/c.txt", "/home/me/a.txt", "/home/me/b.txt"}},
        {"several files in the root folder", {}, "/\0x\0y\0z"s, {"/x", "/y", "/z"}},
        {"several files, folder with a trailing separator", {}, "/data/\0x\0y"s,
         {"/data/x", "/data/y"}},
        {"files already listed are added again", {"/a", "/d/b"}, "/d\0b\0b"s,
         {"/a", "/d/b", "/d/b", "/d/b"}},
        {"one file already listed", {"/a"}, "/a", {"/a", "/a"}},
    };
    // Each case gets its own desk so appends cannot carry over, and one queued answer feeds the
    // single show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesk desk;
        desk.files.appendMany(c.before);
        desk.dialog.answers.push_back({c.fileName});
        AddFilesToList(desk.ctx);
        EXPECT_EQ(desk.files.texts(), c.after);
        // None of these answers may show a message or touch the folder list.
        EXPECT_TRUE(desk.messages.shown.empty());
        EXPECT_TRUE(desk.folders.texts().empty());
    }
}

// The buffer-too-small error gets its own OK-only message with no icon and leaves the existing
// entry untouched.
TEST(AddFilesToList, ASelectionTooLongForTheDialogGetsItsOwnMessage) {
    TestDesk desk;
    desk.files.append("/kept");
    desk.dialog.answers.push_back({"", errnum::DialogBufferTooSmall});
    AddFilesToList(desk.ctx);
    EXPECT_EQ(desk.files.texts(), Items{"/kept"});
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].text,
              "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    EXPECT_EQ(desk.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    EXPECT_EQ(desk.messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(desk.messages.shown[0].icon, MessageIcon::None);
}

// An error number with no special handling falls through to the general error report, whose text
// names the button tag and the place it was raised.
TEST(AddFilesToList, AnyOtherDialogFailureIsReportedAtItsLine) {
    TestDesk desk;
    desk.dialog.answers.push_back({"", 32755});
    AddFilesToList(desk.ctx);
    EXPECT_TRUE(desk.files.texts().empty());
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
    EXPECT_NE(desk.messages.shown[0].text.find("\r\n"s + tags::PushButton5 + "at line 108\r\r"),
              std::string::npos);
}

}  // namespace
}  // namespace tally
