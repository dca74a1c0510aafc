// The list-file, file-dialog and save buttons pressed on the real window, with the dialog
// and the message boxes answered by fakes.
#include "app/qt/MainWindow.h"
#include "app/Product.h"
#include "lists/ListFormatDialog.h"
#include "lists/TextListReader.h"
#include "platform/FileSystem.h"
#include "platform/qt/PathListView.h"
#include "support/FakeFileSystem.h"
#include "support/Fakes.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TempTree;
using Items = std::vector<std::string>;

// The main window built over fakes for every platform service, including an in-memory file system.
struct Desk {
    testing::FakeMessageBox messages;
    testing::FakeCommonDialog dialog;
    testing::FakeFolderBrowser folderBrowser;
    testing::FakeShell shell;
    testing::MemorySettingsStore settings;
    testing::FakeFileSystem fs;
    testing::CountingYield yield;
    testing::FakeRandom random;
    MainWindow window{Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random,
                               "/nonexistent/tally-program"}};

    // Clicks the numbered button, then handles pending events so work it queued has run before
    // checks.
    void press(int number) {
        window.button(number)->click();
        QApplication::processEvents();
    }
    // Reads the rows the view's model holds, which is what the list draws.
    Items shown(int list) {
        const PathListModel& model = window.list(list)->pathModel();
        Items rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(model.index(row).data().toString().toStdString());
        return rows;
    }
};

// A multi-select answer is a folder followed by names, each separated by NUL; each name joins the
// folder in the order given, so "b.txt" comes before "a.txt". A single path is kept as it stands,
// and an empty answer adds nothing.
TEST(ListFilesGui, AddFilesButtonAppendsTheChosenFiles) {
    Desk desk;
    // The s suffix keeps the embedded NULs, which a plain literal would cut at the first one.
    desk.dialog.answers = {{"/srv/data\0b.txt\0a.txt"s}, {"/one//file"}, {""}};
    desk.press(5);
    desk.press(5);
    desk.press(5);
    EXPECT_EQ(desk.shown(1), (Items{"/srv/data/b.txt", "/srv/data/a.txt", "/one//file"}));
    EXPECT_TRUE(desk.messages.shown.empty());
    EXPECT_EQ(desk.dialog.shows.size(), 3u);
}

// A too-small dialog buffer leaves the list empty and gives one box, captioned with the window's
// title.
TEST(ListFilesGui, AddFilesButtonSaysSoWhenTooManyFilesWereChosen) {
    Desk desk;
    desk.dialog.answers = {{"", errnum::DialogBufferTooSmall}};
    desk.press(5);
    EXPECT_TRUE(desk.shown(1).empty());
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].text,
              "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    EXPECT_EQ(desk.messages.shown[0].caption, desk.window.context().appTitle);
}

// Button 3 loads the Files list and 12 the Folders list; button 6 saves the Exist list and 1 the
// Missing list, each as CR LF lines. The pointer is back to the default after each.
TEST(ListFilesGui, LoadButtonsFillTheirOwnListsAndSaveButtonsWriteTheirOwn) {
    TempTree tree;
    tree.file("files.txt", "/f1\r\n/f2\r\n");
    tree.file("folders.txt", "/d1/\r\n");
    Desk desk;
    // The same name chosen twice in one answer is read twice, so the Folders list gets "/d1/"
    // twice.
    desk.dialog.answers = {{tree.path("files.txt")}, {tree.root() + "\0folders.txt\0folders.txt"s}};
    desk.press(3);
    desk.press(12);
    EXPECT_EQ(desk.shown(1), (Items{"/f1", "/f2"}));
    EXPECT_EQ(desk.shown(2), (Items{"/d1/", "/d1/"}));
    EXPECT_EQ(desk.window.pointer().value(), pointer::Default);

    desk.dialog.answers = {{tree.path("exist.txt")}, {tree.path("missing.txt")}};
    desk.window.context().exist.appendMany({"/e1", "/e2"});
    desk.window.context().missing.appendMany({"/m1/"});
    desk.press(6);
    desk.press(1);
    EXPECT_EQ(tree.read("exist.txt"), "/e1\r\n/e2\r\n");
    EXPECT_EQ(tree.read("missing.txt"), "/m1/\r\n");
    EXPECT_TRUE(desk.messages.shown.empty());
    EXPECT_EQ(desk.window.pointer().value(), pointer::Default);
}

// The same window over the real file system.
struct PosixDesk {
    testing::FakeMessageBox messages;
    testing::FakeCommonDialog dialog;
    testing::FakeFolderBrowser folderBrowser;
    testing::FakeShell shell;
    testing::MemorySettingsStore settings;
    PosixFileSystem fs;
    testing::CountingYield yield;
    testing::FakeRandom random;
    MainWindow window{Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random,
                               "/nonexistent/tally-program"}};

    void press(int number) {
        window.button(number)->click();
        QApplication::processEvents();
    }
    Items list(int number) {
        // Lists 1 to 4 are Files, Folders, Exist and Missing; list reads these path lists rather
        // than the views.
        const PathList& l = number == 1 ? window.context().files : number == 2 ? window.context().folders
                            : number == 3 ? window.context().exist : window.context().missing;
        Items texts;
        for (int i = 1; i <= l.count(); ++i) texts.push_back(l.text(i));
        return texts;
    }
};

// A list is read in the format its bytes show, whatever file type the dialog showed or
// an earlier save left remembered: a NUL anywhere makes it NUL-separated, else its first
// line end decides between LF lines and the window's rules.
TEST(ListFilesGui, AListIsReadInTheFormatItsBytesShowWhateverTheTypeRemembered) {
    TempTree tree;
    // One folder name holds a CR, to show that LF lines keep a CR inside a name.
    const std::string a = tree.folder("a"), b = tree.folder("b"), cr = tree.folder("c\rd");
    const std::string absent = tree.path("absent");
    // NUL-separated, so the LF in "/n\n2" stays inside one entry.
    tree.file("nul.lst", "/n1\0/n\n2\0"s);
    tree.file("three.txt", a + "\r\n" + absent + "\r\n" + b + "\r\n");
    tree.file("find.txt", a + "\n" + cr + "\n" + b + "\n");
    // A NUL anywhere wins over the earlier CR LF, so "/x\r\n/y" is read as one entry.
    tree.file("late-nul.txt", "/x\r\n/y\0/z"s);
    const struct {
        const char* name;
        const char* list;
        int button;  // 3 the Files list, 12 the Folders list
        int type;    // the file type chosen in the dialog
        Items items;
    } cases[] = {
        {"a NUL list chosen as text", "nul.lst", 3, 1, {"/n1", "/n\n2"}},
        {"CR LF, with NUL remembered", "three.txt", 12, 2, {a, absent, b}},
        {"LF lines as find writes them, a CR inside one name", "find.txt", 12, 1, {a, cr, b}},
        {"a NUL after CR LF lines", "late-nul.txt", 3, 1, {"/x\r\n/y", "/z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PosixDesk desk;
        // NUL is remembered before each load to show a load ignores it.
        desk.settings.values[{kSettingsApplication, kProductName, kListFileFormatKey}] = "NUL";
        // The third field is the file type the fake answers as chosen in the dialog.
        desk.dialog.answers = {{tree.path(c.list), 0, c.type}};
        desk.press(c.button);
        EXPECT_EQ(desk.list(c.button == 3 ? 1 : 2), c.items);
        EXPECT_TRUE(desk.messages.shown.empty());
        // The load neither offered a type nor changed the one remembered for saves.
        ASSERT_EQ(desk.dialog.shows.size(), 1u);
        // A load shows the plain two-type filter, not the save types.
        EXPECT_EQ(desk.dialog.shows[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
        EXPECT_EQ(desk.settings.values.at({kSettingsApplication, kProductName, kListFileFormatKey}), "NUL");
    }

    // A NUL list remembered, then a CR LF list of three folders, two of them there: the
    // check puts each where it belongs.
    PosixDesk desk;
    desk.settings.values[{kSettingsApplication, kProductName, kListFileFormatKey}] = "NUL";
    desk.dialog.answers = {{tree.path("nul.lst"), 0, 3}, {tree.path("three.txt"), 0, 3},
                           {tree.path("find.txt"), 0, 3}};
    desk.press(3);
    desk.press(12);
    desk.press(12);
    desk.press(4);
    EXPECT_EQ(desk.list(3), (Items{a, b, a, cr, b}));
    EXPECT_EQ(desk.list(4), (Items{"/n1", "/n\n2", absent}));
}

// A drop of many paths that are gone (a share that went away) gives a few reports and one
// that counts the rest, not a box for every path.
TEST(ListFilesGui, ADropOfManyPathsThatAreGoneGivesAFewReports) {
    // Twenty paths that are not there and one file that is; only the file is added.
    TempTree tree;
    std::vector<std::string> dropped;
    for (int i = 1; i <= 20; ++i) dropped.push_back(tree.path("gone" + std::to_string(i)));
    dropped.push_back(tree.file("here.txt", "h"));
    PosixDesk desk;
    desk.window.list(1)->hooks.dropFiles(dropped);
    EXPECT_EQ(desk.list(1), (Items{dropped.back()}));
    // The trailer each report must carry after its message line.
    const std::string tag = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.ListView1_OLEDragDrop at line 100\r\r";
    ASSERT_EQ(desk.messages.shown.size(), 4u);
    // rfind with position 0 checks that the text starts with the expected prefix. The first three
    // gone paths get a box each.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(desk.messages.shown[i].text.rfind("No such file or directory: " + dropped[i] + "\r\n" + tag, 0), 0u)
            << desk.messages.shown[i].text;
    // The fourth box names the fourth gone path and counts the 20 - 3 = 17 left.
    EXPECT_EQ(desk.messages.shown[3].text.rfind("17 more paths: No such file or directory: " + dropped[3] + "\r\n" + tag, 0), 0u)
        << desk.messages.shown[3].text;
    for (const auto& box : desk.messages.shown) EXPECT_EQ(box.caption, "Application Error");
}

// With NUL remembered, the first save opens on type 4 and, with 4 chosen, writes NUL-terminated
// paths. The second save still opens on 4 and, with type 3, writes LF lines. Saving Exist then
// opens on 3, and choosing type 1 leaves "CR LF" remembered.
TEST(ListFilesGui, TheSaveDialogSaysWhichFormatItWritesAndOpensOnTheOneChosenLast) {
    TempTree tree;
    Desk desk;
    desk.settings.values[{kSettingsApplication, kProductName, kListFileFormatKey}] = "NUL";
    // The third type is LF, the fourth NUL.
    desk.dialog.answers = {{tree.path("nul.lst"), 0, 4}, {tree.path("lf.txt"), 0, 3},
                           {tree.path("crlf.txt"), 0, 1}, {"/added"}};
    desk.window.context().missing.appendMany({"/m1", "/m2"});
    desk.press(1);
    EXPECT_EQ(tree.read("nul.lst"), "/m1\0/m2\0"s);
    desk.press(1);
    EXPECT_EQ(tree.read("lf.txt"), "/m1\n/m2\n");
    desk.press(6);
    // The Exist list is empty, so the file is written empty.
    EXPECT_EQ(tree.read("crlf.txt"), "");
    desk.press(5);

    ASSERT_EQ(desk.dialog.shows.size(), 4u);
    EXPECT_EQ(desk.dialog.shows[0].filter,
              "Text Files, CR LF (*.txt)|*.txt|All Files, CR LF (*.*)|*.*|"
              "One path per line, LF (*.txt)|*.txt|NUL-separated (*.*)|*.*|");
    EXPECT_EQ(desk.dialog.shows[0].filterIndex, 4);
    EXPECT_EQ(desk.dialog.shows[1].filterIndex, 4);
    EXPECT_EQ(desk.dialog.shows[2].filterIndex, 3);
    // The add-files dialog keeps its own filter; the save types are not offered there.
    EXPECT_EQ(desk.dialog.shows[3].filter, "All Files (*.*;*.*)|*.*;*.*|");
    EXPECT_EQ(desk.shown(1).back(), "/added");
    EXPECT_EQ(desk.settings.values.at({kSettingsApplication, kProductName, kListFileFormatKey}), "CR LF");
    EXPECT_TRUE(desk.messages.shown.empty());
}

// The same question is asked both times; No keeps the old contents and Yes writes the list.
TEST(ListFilesGui, TheOverwriteQuestionDecides) {
    TempTree tree;
    const std::string path = tree.file("results.txt", "old\r\n");
    Desk desk;
    desk.window.context().exist.appendMany({"/new"});
    desk.dialog.answers = {{path}, {path}};
    desk.messages.answers = {MessageAnswer::No, MessageAnswer::Yes};
    desk.press(6);
    EXPECT_EQ(tree.read("results.txt"), "old\r\n");
    desk.press(6);
    EXPECT_EQ(tree.read("results.txt"), "/new\r\n");
    EXPECT_EQ(desk.messages.texts(), Items(2, "Are you sure you wish to overwrite " + path + " ?"));
}

// The fake yield runs the callback on each yield; on the second it clicks button 9, the Exist
// list's Clear List, in the middle of the save.
TEST(ListFilesGui, ClearingTheListWhileItIsSavedEndsTheSaveWithOneReport) {
    TempTree tree;
    const std::string path = tree.file("results.txt", "earlier\r\n");
    Desk desk;
    desk.window.context().exist.appendMany({"/a", "/b", "/c", "/d"});
    desk.dialog.answers = {{path}};
    // The user presses the Exist list's "Clear List" while the save yields.
    desk.yield.during = [&](int count) {
        if (count == 2) desk.window.button(9)->click();
    };
    desk.press(6);
    EXPECT_TRUE(desk.shown(3).empty());
    ASSERT_EQ(desk.messages.shown.size(), 2u);  // the overwrite question, then one report
    EXPECT_EQ(desk.messages.shown[1].caption, "Application Error");
    EXPECT_NE(desk.messages.shown[1].text.find("PushButton6_Click at line 136\r\r"), std::string::npos);
    // The file keeps its earlier contents, and a single report names the save button's handler.
    EXPECT_EQ(tree.read("results.txt"), "earlier\r\n");
    EXPECT_EQ(desk.window.pointer().value(), pointer::Default);
}

// The longest line a list keeps loads as one entry and is drawn; a longer one is reported
// in the error box and skipped.
TEST(ListFilesGui, AHugeEntryLoadsAndIsDrawnWithoutFreezingTheWindow) {
    TempTree tree;
    const std::string huge(kLongestListLine, 'h');
    tree.file("huge.txt", "/before\r\n" + huge + "\r\n" + std::string(100u << 20, 'x') + "\r\n/after");
    Desk desk;
    desk.dialog.answers = {{tree.path("huge.txt")}};
    // Shown so that the repaint below really draws the huge row.
    desk.window.show();
    desk.press(3);
    ASSERT_EQ(desk.messages.shown.size(), 1u);
    EXPECT_EQ(desk.messages.shown[0].text.rfind("Line 3 is longer than 1 MiB: skipped: " + tree.path("huge.txt") + "\r\n", 0),
              0u);
    ASSERT_EQ(desk.window.context().files.count(), 3);
    // Compared with == so a failure does not print a million-character string.
    EXPECT_TRUE(desk.window.context().files.text(2) == huge);
    desk.window.list(1)->viewport()->repaint();
    EXPECT_FALSE(desk.window.list(1)->grab().isNull());
    EXPECT_EQ(desk.shown(1)[2], "/after");
}

}  // namespace
}  // namespace tally
