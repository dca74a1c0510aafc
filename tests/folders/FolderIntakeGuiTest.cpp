/*
 * Drives the main window's file and folder intake through Qt events and button clicks. Desk builds
 * a MainWindow over fake dialogs, settings and shell, with a real PosixFileSystem, so each test
 * works on a real temporary tree. DragAndDrop sends enter, move and drop to a list's viewport,
 * then runs pending events so the work a drop starts has finished before anything is checked. The
 * tests show that only local file URLs are taken, that a dropped folder goes in as its files, that
 * only list 1 takes drops, and that button 10 puts the chosen folder's tree into list 2.
 */
#include "app/qt/MainWindow.h"
#include "app/Platform.h"
#include "app/Product.h"
#include "platform/PosixFileSystem.h"
#include "platform/qt/PathListView.h"
#include "support/Fakes.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace tally {
namespace {

using namespace testing;

using Texts = std::vector<std::string>;

// Every fake is declared before window, because window is built from references to them and
// members are built in declaration order.
struct Desk {
    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    PosixFileSystem fs;
    CountingYield yield;
    FakeRandom random;
    MainWindow window{Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random,
                               "/nonexistent/lorvane"}};

    // List rows are read from 1 to count, matching the list's own indexing.
    Texts texts(int list) const {
        Texts result;
        for (int i = 1; i <= window.list(list)->count(); ++i) result.push_back(window.list(list)->text(i));
        return result;
    }
};

// The URL a file manager would put on the clipboard: the path's bytes, percent-encoded.
QUrl FileUrl(const std::string& path) {
    // Slashes stay as they are and every other byte is percent-encoded, so a name with a non-UTF-8
    // byte reaches the window unchanged.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

struct DragOutcome {
    bool enterAccepted;
    bool moveAccepted;
    bool dropAccepted;
};

// Enters, moves over and drops on the view as the window system would, then lets the
// event loop run what the drop started.
DragOutcome DragAndDrop(PathListView* view, const QMimeData& data) {
    const QPoint position(10, 10);
    QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(QPointF(position), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    // Without this, work queued by the drop would still be pending when the lists are checked.
    QCoreApplication::processEvents();
    return {enter.isAccepted(), move.isAccepted(), drop.isAccepted()};
}

// Plain text, a web URL, a file URL with a host and an empty drag are each refused at enter, at
// move and at drop.
TEST(FilesListDrop, ADragWithoutLocalFilesIsRefusedAndAddsNothing) {
    Desk desk;
    QMimeData text;
    text.setText(QStringLiteral("/etc/hostname"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://www.quorvanta.example/a.txt"))});
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("file://otherhost/etc/hostname"))});
    QMimeData empty;
    for (const QMimeData* data : {&text, &web, &remote, &empty}) {
        SCOPED_TRACE(data->formats().join(QLatin1Char(',')).toStdString());
        const DragOutcome outcome = DragAndDrop(desk.window.list(1), *data);
        EXPECT_FALSE(outcome.enterAccepted);
        EXPECT_FALSE(outcome.moveAccepted);
        EXPECT_FALSE(outcome.dropAccepted);
    }
    EXPECT_EQ(desk.window.list(1)->count(), 0);
    EXPECT_TRUE(desk.messages.shown.empty());
}

TEST(FilesListDrop, DroppedFilesGoInAsTheyAreAndFoldersAsTheirFiles) {
    TempTree tree;
    tree.file("single.txt");
    tree.file("drop/a.txt");
    tree.file("drop/Sub/b.txt");
    tree.file("bad\xFFname.txt");
    Desk desk;
    // The row already there must stay first, with the dropped entries appended after it.
    desk.window.list(1)->append("before");
    QMimeData data;
    // The web URL among the files is skipped, and the folder "drop" goes in as its files, those of
    // Sub included, in the order shown below.
    data.setUrls({FileUrl(tree.path("single.txt")), QUrl(QStringLiteral("https://www.quorvanta.example/")),
                  FileUrl(tree.path("drop")), FileUrl(tree.path("bad\xFFname.txt"))});

    const DragOutcome outcome = DragAndDrop(desk.window.list(1), data);
    EXPECT_TRUE(outcome.enterAccepted);
    EXPECT_TRUE(outcome.moveAccepted);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(desk.texts(1), (Texts{"before", tree.path("single.txt"), tree.path("drop/a.txt"),
                                    tree.path("drop/Sub/b.txt"), tree.path("bad\xFFname.txt")}));
    // Dropping a folder adds nothing to the folders list.
    EXPECT_EQ(desk.window.list(2)->count(), 0);
    EXPECT_EQ(desk.window.pointer().value(), pointer::Default);
    EXPECT_TRUE(desk.messages.shown.empty());
}

TEST(FilesListDrop, OnlyTheFilesListTakesDrops) {
    Desk desk;
    // List 1 takes drops on its viewport; lists 2 to 4 refuse them on both the widget and its
    // viewport.
    EXPECT_TRUE(desk.window.list(1)->viewport()->acceptDrops());
    for (int list : {2, 3, 4}) {
        SCOPED_TRACE(list);
        EXPECT_FALSE(desk.window.list(list)->acceptDrops());
        EXPECT_FALSE(desk.window.list(list)->viewport()->acceptDrops());
    }
}

TEST(AddFoldersButton, AddsTheChosenFolderAndItsTreeToTheFoldersList) {
    TempTree tree;
    tree.folder("top/only/deeper");
    const std::string top = tree.path("top");
    Desk desk;
    // The saved last folder is what the browser is opened on, as the check of its call shows.
    desk.settings.values[{kSettingsApplication, kProductName, kLastFolderDotKey}] = tree.root();
    desk.folderBrowser.answer = top;

    desk.window.button(10)->click();
    // The chosen folder and every folder below it, each ending in "/".
    EXPECT_EQ(desk.texts(2), (Texts{top + "/", top + "/only/", top + "/only/deeper/"}));
    ASSERT_EQ(desk.folderBrowser.calls.size(), 1u);
    EXPECT_EQ(desk.folderBrowser.calls[0], std::make_pair(std::string("Please select folder:"), tree.root()));
    EXPECT_EQ(desk.window.pointer().value(), pointer::Default);
    EXPECT_EQ(desk.window.list(1)->count(), 0);

    // An empty answer acts as a cancel: list 2 keeps its three rows and no message is shown.
    desk.folderBrowser.answer = "";
    desk.window.button(10)->click();
    EXPECT_EQ(desk.window.list(2)->count(), 3);
    EXPECT_TRUE(desk.messages.shown.empty());
}

}  // namespace
}  // namespace tally
