/*
 * Checks that taking in a drop adds dropped files exactly as delivered, expands dropped folders
 * into the files of their tree, leaves out certain names and attribute values, and reports failing
 * paths without stopping. The Drop helper runs each drop through the TestDesk's fake file system.
 * When no faults or attribute overrides are set, it runs the drop again through PosixFileSystem
 * into a separate list, so both file systems must agree on every path taken. Real trees come from
 * TempTree, and one test runs as an unprivileged user to meet real permission checks.
 */
#include "lists/DropIntake.h"

#include "support/TempTree.h"
#include "support/TestDesk.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::MakeSocketFile;
using testing::TempTree;
using testing::TestDesk;

using Texts = std::vector<std::string>;

// The drop handler's error reports carry this place tag ahead of their location suffix.
constexpr const char* kDropTag = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.ListView1_OLEDragDrop ";

// Takes its argument by value so sorting leaves the caller's list alone; it is used where only the
// set of paths is compared.
Texts Sorted(Texts texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The drop through the desk's file system, which reads every attribute, and again through
// the real one with its one-pass listings: both must take in the same paths.
Texts Drop(TestDesk& desk, const Texts& paths) {
    // Entries already in the desk's list before the call are cut off by this count, so the real
    // run is compared only with what this drop added.
    const std::size_t before = desk.files.texts().size();
    TakeInDrop(desk.ctx, paths);
    PlainPathList files;
    PosixFileSystem posix;
    // Same context as the desk's except for a fresh list and the real file system, so the two runs
    // differ only in the file system.
    CommandContext real{files, desk.folders, desk.exist, desk.missing, desk.messages,
                        desk.dialog, desk.folderBrowser, desk.shell, desk.settings,
                        posix, desk.yield, desk.pointer, desk.reporter, desk.ctx.applicationPath,
                        desk.ctx.appTitle};
    // The real run is skipped whenever the fake is told to override attributes or fail, since the
    // real file system would not reproduce those.
    if (desk.fs.attributeValues.empty() && desk.fs.failingAttributes.empty() &&
        desk.fs.failingListings.empty() && !desk.fs.calls.hasFaults()) {
        TakeInDrop(real, paths);
        EXPECT_EQ(files.texts(), Texts(desk.files.texts().begin() + before, desk.files.texts().end()))
            << "the real file system took in other paths";
    }
    return desk.files.texts();
}


TEST(TakeInDrop, FilesGoInAsDeliveredAndFoldersAsTheFilesOfTheirTreeInWalkOrder) {
    TempTree tree;
    tree.file("drop/a.txt");
    tree.file("drop/Sub/b.txt");
    tree.file("drop/Sub/Deeper/c.txt");
    tree.folder("drop/Sub/Empty");
    tree.file("single.txt");
    // The doubled separator shows that a dropped file path is kept as delivered, not normalised;
    // the same file dropped twice goes in twice.
    const std::string asDelivered = tree.root() + "//single.txt";
    TestDesk desk;
    desk.files.append("before");

    const Texts files = Drop(desk, {asDelivered, tree.path("drop"), tree.path("single.txt"), asDelivered});
    // The folder expands in walk order: a.txt, then Sub/b.txt, then Sub/Deeper/c.txt, while the
    // empty folder adds nothing.
    EXPECT_EQ(files, (Texts{"before", asDelivered, tree.path("drop/a.txt"), tree.path("drop/Sub/b.txt"),
                            tree.path("drop/Sub/Deeper/c.txt"), tree.path("single.txt"), asDelivered}));
    EXPECT_TRUE(desk.messages.shown.empty());
    // The pointer must be back at its default once the drop ends.
    EXPECT_EQ(desk.pointer.value(), pointer::Default);
}

// A trailing slash on the dropped folder must not give doubled separators in the file paths.
TEST(TakeInDrop, AFolderGivenWithItsSeparatorGivesPlainPaths) {
    TempTree tree;
    tree.file("drop/a.txt");
    tree.file("drop/Sub/b.txt");
    TestDesk desk;
    EXPECT_EQ(Drop(desk, {tree.path("drop") + "/"}),
              (Texts{tree.path("drop/a.txt"), tree.path("drop/Sub/b.txt")}));
}

TEST(TakeInDrop, LeavesOutTildeNamesAndFilesWhoseAttributesAreExactly34) {
    // The values come from the probe of each file (its mode, its name, whether it is a
    // link); the system bit never arises here.
    TempTree tree;
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"plain.txt", true},
        {"report~.txt", true},
        {"~report.txt", false},
        {".hidden", false},    // hidden + archive: 34
        {".readonly", true},   // hidden + read-only + archive: 35
        {"bad\xFFname", true},
        {std::string(255, 'n'), true},
    };
    for (const auto& c : cases) tree.file("drop/" + c.name, "x");
    ::chmod(tree.path("drop/.readonly").c_str(), 0444);
    tree.symlink("drop/.hiddenlink", "plain.txt");  // hidden + archive + link: 1058
    tree.folder("drop/sub");
    TestDesk desk;
    // The dot-named link is expected even though hidden-and-archive files are left out, because
    // the link bit moves its value away from 34.
    Texts expected{tree.path("drop/.hiddenlink")};
    for (const auto& c : cases)
        if (c.taken) expected.push_back(tree.path("drop/" + c.name));
    EXPECT_EQ(Sorted(Drop(desk, {tree.path("drop")})), Sorted(expected));
}

// The fifo, the socket and links to special files go in as files, and the walk must not wait on
// the fifo. Links to folders, including the loop to the parent, are not entered, and the dangling
// link adds nothing.
TEST(TakeInDrop, SpecialFilesGoInWithoutBlockingAndLinkedFoldersAreNotEntered) {
    TempTree tree;
    tree.file("drop/plain.txt");
    ::mkfifo(tree.path("drop/fifo").c_str(), 0644);
    ASSERT_TRUE(MakeSocketFile(tree.path("drop/socket")));
    tree.symlink("drop/null", "/dev/null");
    tree.symlink("drop/loop", "..");
    tree.symlink("drop/dangling", "nothing");
    tree.file("elsewhere/far.txt");
    tree.symlink("drop/elsewhere", tree.path("elsewhere"));
    tree.symlink("drop/filelink", tree.path("elsewhere/far.txt"));
    Texts expected{tree.path("drop/plain.txt"), tree.path("drop/fifo"), tree.path("drop/socket"),
                   tree.path("drop/null"), tree.path("drop/filelink")};
    // A device node of its own where the test may make one (root, outside a user namespace).
    if (::mknod(tree.path("drop/device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0)
        expected.push_back(tree.path("drop/device"));
    TestDesk desk;
    EXPECT_EQ(Sorted(Drop(desk, {tree.path("drop")})), Sorted(expected));
}

// Dropping the same folder twice walks it twice and adds its files twice; nothing is deduplicated
// across dropped items.
TEST(TakeInDrop, EachDroppedFolderIsWalkedOnItsOwn) {
    TempTree tree;
    tree.file("A/a.txt");
    tree.file("B/b.txt");
    TestDesk desk;
    EXPECT_EQ(Drop(desk, {tree.path("A"), tree.path("B"), tree.path("A")}),
              (Texts{tree.path("A/a.txt"), tree.path("B/b.txt"), tree.path("A/a.txt")}));
}

// The missing path and the unreadable dot-file each give one Application Error message, while
// everything else goes in, in drop order. Messages are compared only up to their first double
// carriage return.
TEST(TakeInDrop, APathThatFailsIsReportedAndTheDropGoesOn) {
    TempTree tree;
    tree.file("first.txt");
    tree.file("last.txt");
    tree.file("A/a.txt");
    tree.file("A/Sub/.dot");
    tree.file("A/Sub/s.txt");
    tree.file("A/Sub/Deeper/d.txt");
    tree.file("B/b.txt");
    TestDesk desk;
    // The probe of the dot-file cannot tell what it is while A/Sub is taken in: the file is
    // named and left out, and the rest of A/Sub goes in.
    desk.fs.calls.fail(SystemCall::Open, "A/Sub/.dot", EIO);
    const Texts files = Drop(desk, {tree.path("first.txt"), tree.path("gone"), tree.path("A"),
                                    tree.path("B"), tree.path("last.txt")});
    EXPECT_EQ(files, (Texts{tree.path("first.txt"), tree.path("A/a.txt"), tree.path("A/Sub/s.txt"),
                            tree.path("A/Sub/Deeper/d.txt"), tree.path("B/b.txt"), tree.path("last.txt")}));
    ASSERT_EQ(desk.messages.shown.size(), 2u);
    EXPECT_EQ(desk.messages.shown[0].caption, "Application Error");
    EXPECT_EQ(desk.messages.shown[0].text.substr(0, desk.messages.shown[0].text.find("\r\r")),
              "No such file or directory: " + tree.path("gone") + "\r\n" + kDropTag + "at line 100");
    EXPECT_EQ(desk.messages.shown[1].text.substr(0, desk.messages.shown[1].text.find("\r\r")),
              "Input/output error: " + tree.path("A/Sub/.dot") + "\r\n" + kDropTag + "at line 110");
}

// With this error number the failed listing of A is silent, and none of A's files, including those
// in its subfolder, goes in.
TEST(TakeInDrop, AFolderThatCannotBeListedAddsNothingAndSaysNothing) {
    TempTree tree;
    tree.file("A/a.txt");
    tree.file("A/Sub/s.txt");
    tree.file("B/b.txt");
    TestDesk desk;
    desk.fs.failingListings[tree.path("A") + "/"] = 70;
    EXPECT_EQ(Drop(desk, {tree.path("A"), tree.path("B")}), Texts{tree.path("B/b.txt")});
    EXPECT_TRUE(desk.messages.shown.empty());
}

// With another error number the same listing failure is reported once, tagged with the
// folder-walking routine rather than the drop handler.
TEST(TakeInDrop, AFolderTheWalkKeptButCouldNotListIsReportedOnce) {
    TempTree tree;
    tree.file("A/a.txt");
    tree.file("B/b.txt");
    TestDesk desk;
    desk.fs.failingListings[tree.path("A") + "/"] = 75;
    EXPECT_EQ(Drop(desk, {tree.path("A"), tree.path("B")}), Texts{tree.path("B/b.txt")});
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].text.substr(0, desk.messages.shown[0].text.find("\r\r")),
              "Input/output error: " + tree.path("A") + "/\r\nin BrannokTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 116");
}

// The yield hook clears the list at its first call, which removes "before" and the single file.
// The folder's file added afterwards must still be there, so later appends go to the list as it is
// now.
TEST(TakeInDrop, ClearingTheListDuringTheDropKeepsWhatComesAfter) {
    TempTree tree;
    tree.file("single.txt");
    tree.file("drop/a.txt");
    TestDesk desk;
    desk.files.append("before");
    desk.yield.during = [&](int count) {
        if (count == 1) desk.files.clear();
    };
    TakeInDrop(desk.ctx, {tree.path("single.txt"), tree.path("drop")});
    EXPECT_EQ(desk.files.texts(), Texts{tree.path("drop/a.txt")});
}

TEST(TakeInDrop, FoldersTheUserMayNotReadGiveNothing) {
    TempTree tree;
    tree.file("drop/a.txt", "x");
    tree.file("drop/locked/hidden.txt", "x");
    tree.file("drop/listonly/unreachable.txt", "x");
    tree.file("drop/open/b.txt", "x");
    // Permissions are set so that only the locked folder (no access) and the list-only folder
    // (read without search) stand in the way.
    for (const char* folder : {"", "drop", "drop/open"}) ::chmod(tree.path(folder).c_str(), 0755);
    for (const char* file : {"drop/a.txt", "drop/open/b.txt"}) ::chmod(tree.path(file).c_str(), 0644);
    ::chmod(tree.path("drop/locked").c_str(), 0);
    ::chmod(tree.path("drop/listonly").c_str(), 0444);
    // The drop runs as an unprivileged user and returns the message count and the sorted files as
    // text. An empty optional means it could not run, and the leading 0 in the expected text
    // records that neither folder raised a message.
    const auto taken = testing::RunUnprivileged([&] {
        TestDesk desk;
        PosixFileSystem posix;
        CommandContext ctx{desk.files, desk.folders, desk.exist, desk.missing, desk.messages,
                           desk.dialog, desk.folderBrowser, desk.shell, desk.settings, posix,
                           desk.yield, desk.pointer, desk.reporter, "", ""};
        TakeInDrop(ctx, {tree.path("drop")});
        std::string result = std::to_string(desk.messages.shown.size()) + "\n";
        for (const std::string& file : Sorted(desk.files.texts())) result += file + "\n";
        return result;
    });
    ASSERT_TRUE(taken.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*taken, "0\n" + tree.path("drop/a.txt") + "\n" + tree.path("drop/open/b.txt") + "\n");
}

}  // namespace
}  // namespace tally
