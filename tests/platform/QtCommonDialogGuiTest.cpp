/*
 * Tests the Qt common dialog in two ways. The first is the pure conversion of chosen paths into
 * the dialog's fileName form, along with the error raised when that form would not fit. The second
 * drives the real QFileDialog through a timer that plays the person. WhenTheDialogShows must be
 * armed before showOpen or showSave, because those calls return only once the dialog has closed.
 * The timer polls for the modal dialog, runs the person's steps, and rejects any dialog still open
 * five seconds later.
 */
#include "platform/qt/QtCommonDialog.h"

#include "platform/RuntimeError.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <string>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TempTree;

TEST(QtCommonDialog, GivesFileNameInTheCommonDialogsForms) {
    const struct {
        const char* name;
        QStringList chosen;
        std::string fileName;
    } cases[] = {
        {"nothing", {}, ""},
        {"one file", {"/srv/a b.txt"}, "/srv/a b.txt"},
        {"several files, in the dialog's order", {"/srv/d/b", "/srv/d/a"}, "/srv/d\0b\0a"s},
        {"several files in the root folder", {"/x", "/y"}, "/\0x\0y"s},
        {"files from different folders", {"/srv/d/x", "/srv/e/y", "/srv/z"}, "/srv\0d/x\0e/y\0z"s},
        {"a folder name that is a prefix of another", {"/srv/ab/x", "/srv/a/y"}, "/srv\0ab/x\0a/y"s},
        {"a root file and a deeper one", {"/x", "/d/y"}, "/\0x\0d/y"s},
        {"non-ASCII names", {QString::fromUtf8("/d/\xC3\xA9"), "/d/b"}, "/d\0\xC3\xA9\0b"s},
    };
    // One path gives itself. Several paths give their deepest shared folder, then a NUL, then each
    // path relative to that folder, NUL-separated and in the dialog's order. The shared folder is
    // cut at whole names, so /srv/ab and /srv/a share only /srv, and at the root it is just '/'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QtCommonDialog::selectionFileName(c.chosen), c.fileName);
    }
}

TEST(QtCommonDialog, ASelectionThatDoesNotFitRaisesTheBufferError) {
    QStringList chosen;
    // Each name is 17 characters, so 3000 of them come to roughly 45,000 bytes and must raise
    // DialogBufferTooSmall, while the first 100, roughly 1,500 bytes, fit.
    for (int i = 0; i < 3000; ++i) chosen << QStringLiteral("/d/file-%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    try {
        QtCommonDialog::selectionFileName(chosen);
        ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), errnum::DialogBufferTooSmall);
    }
    chosen = chosen.mid(0, 100);
    EXPECT_NO_THROW(QtCommonDialog::selectionFileName(chosen));
}

// Types into the dialog's file name box, as a person would: selectFile() leaves the box
// alone while it has the focus.
void TypeFileName(QFileDialog& dialog, const QString& text) {
    // Where no line edit has that object name, the text goes through selectFile instead.
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(text);
    else dialog.selectFile(text);
}

// Plays the person at the dialog once it is up. Should the dialog not close as expected
// (or ask something of its own), every dialog still open is rejected a little later, so
// that the test fails instead of waiting for a person.
void WhenTheDialogShows(const std::function<void(QFileDialog&)>& person) {
    // The timer lives on the heap and deletes itself through deleteLater once it has found the
    // dialog. It polls every 10 ms because the dialog only appears inside the show call that
    // blocks.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, person] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        // The single shot is tied to the dialog, so if the dialog closes normally and is destroyed
        // first, the fallback never runs.
        QTimer::singleShot(5000, dialog, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible()) open->reject();
        });
        person(*dialog);
    });
    timer->start(10);
}

TEST(QtCommonDialog, TheRealDialogReturnsTheChosenFilesAndStartsWhereItWasLastUsed) {
    TempTree tree;
    tree.file("lists/a.txt", "");
    tree.file("lists/b.txt", "");
    QtCommonDialog dialog;
    dialog.flags = kOpenDialogFlags;
    dialog.dialogTitle = "Load List(s) - Hold Ctrl to select multiple list files";
    dialog.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";

    QString title;
    WhenTheDialogShows([&](QFileDialog& shown) {
        title = shown.windowTitle();
        shown.setDirectory(QString::fromStdString(tree.path("lists")));
        // Two quoted names in the box select both files, and fileName lists them in the order
        // typed, b before a.
        TypeFileName(shown, QStringLiteral("\"b.txt\" \"a.txt\""));
        static_cast<QDialog&>(shown).accept();
    });
    dialog.showOpen();
    EXPECT_EQ(title.toStdString(), dialog.dialogTitle);
    EXPECT_EQ(dialog.fileName, tree.path("lists") + "\0b.txt\0a.txt"s);

    QString startFolder;
    // The second open starts in the folder of the last accepted choice, and rejecting leaves
    // fileName empty.
    WhenTheDialogShows([&](QFileDialog& shown) {
        startFolder = shown.directory().absolutePath();
        shown.reject();
    });
    dialog.showOpen();
    EXPECT_EQ(dialog.fileName, "");
    EXPECT_EQ(startFolder.toStdString(), tree.path("lists"));
}

TEST(QtCommonDialog, TheSaveDialogAddsNoExtensionAndAsksNothing) {
    TempTree tree;
    // The file named results exists and has no extension. Saving must return that name unchanged,
    // with no '.txt' taken from the filter and no overwrite question; such a question would stay
    // open until the five-second reject and so fail the test.
    tree.file("results", "old");
    QtCommonDialog dialog;
    dialog.flags = kOpenDialogFlags;
    dialog.dialogTitle = "Save";
    dialog.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";
    WhenTheDialogShows([&](QFileDialog& shown) {
        shown.setDirectory(QString::fromStdString(tree.root()));
        TypeFileName(shown, QStringLiteral("results"));
        static_cast<QDialog&>(shown).accept();
    });
    dialog.showSave();
    EXPECT_EQ(dialog.fileName, tree.path("results"));
}

TEST(QtCommonDialog, KeepsTheChosenFilterEntryByItsPlaceInTheList) {
    TempTree tree;
    tree.file("a.txt", "");
    // A filter is pairs of description and pattern separated by '|', and the dialog shows an entry
    // written as 'All Files (*.*)' as 'All Files (*)'.
    const std::string addFiles = "All Files (*.*;*.*)|*.*;*.*|";
    const std::string lists = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";
    const struct {
        std::string filter;
        const char* shows;   // the filter entry selected when the dialog comes up
        const char* choose;  // the entry the person picks before OK, or none
    } uses[] = {
        {addFiles, "All Files (*)", nullptr},
        {lists, "Text Files (*.txt)", "All Files (*)"},  // the same text, but not the same place
        {lists, "All Files (*)", nullptr},
        {addFiles, "All Files (*)", nullptr},  // the second place is beyond its list
        {lists, "Text Files (*.txt)", nullptr},
    };
    QtCommonDialog dialog;
    dialog.flags = kOpenDialogFlags;
    int step = 0;
    // One dialog object is reused across all steps, and the chosen entry is kept as a place in the
    // list. So step 3 opens on the second entry of lists. Step 4 falls back to the first, since
    // addFiles has only one entry, and step 5 then opens lists on its first entry again.
    for (const auto& use : uses) {
        SCOPED_TRACE(++step);
        dialog.filter = use.filter;
        QString shows;
        WhenTheDialogShows([&](QFileDialog& shown) {
            shows = shown.selectedNameFilter();
            if (use.choose) shown.selectNameFilter(QString::fromUtf8(use.choose));
            shown.setDirectory(QString::fromStdString(tree.root()));
            TypeFileName(shown, QStringLiteral("a.txt"));
            static_cast<QDialog&>(shown).accept();
        });
        dialog.showOpen();
        EXPECT_EQ(shows.toStdString(), use.shows);
        EXPECT_EQ(dialog.fileName, tree.path("a.txt"));
    }
}

}  // namespace
}  // namespace tally
