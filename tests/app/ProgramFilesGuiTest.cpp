/*
 * Checks the files the program ships, found under ProgramFilesSource(). It checks that pointer
 * images load with their hotspots and that anything else loads as an empty optional. It checks the
 * sample folder's listing, the application icon's sizes, and the window opened over an installed
 * copy, which must show its skin, hand pointer and icon without a Qt warning. Message boxes shown
 * under that window are compared with boxes under an unskinned window, whose program folder does
 * not exist.
 */
#include "app/qt/ApplicationIcon.h"
#include "check/ExistenceTests.h"
#include "folders/FolderFiles.h"
#include "platform/PosixFileSystem.h"
#include "platform/qt/PointerImage.h"
#include "platform/qt/QtMessageBox.h"
#include "support/BoxWatch.h"
#include "support/TempTree.h"
#include "support/WindowDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::ProgramFilesSource;
using testing::TempTree;
using testing::WhenTheBoxShows;
using testing::WindowDesk;

// Joins with a single slash, so "Samples/x" becomes the source folder, "/Samples/x".
std::string Source(const std::string& relative) { return ProgramFilesSource() + "/" + relative; }

TEST(ProgramFiles, ThePointerImagesLoadWithTheirHotspots) {
    const struct {
        const char* file;
        QPoint hotspot;
    } cases[] = {
        {"HAND-M.CUR", QPoint(12, 1)},  // the fingertip, from the cursor file's header
        {"drag.ico", QPoint(16, 16)},   // an icon points with its centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty optional means the load failed, so the ASSERT ends this case before the cursor
        // is dereferenced.
        const std::optional<QCursor> cursor = LoadPointerImage(Source(c.file));
        ASSERT_TRUE(cursor.has_value());
        EXPECT_EQ(cursor->pixmap().size(), QSize(32, 32));
        EXPECT_EQ(cursor->hotSpot(), c.hotspot);
        // Transparent around the picture, opaque in it.
        const QImage image = cursor->pixmap().toImage();
        // The bottom-left pixel (0, 31) must be fully transparent.
        EXPECT_EQ(qAlpha(image.pixel(0, 31)), 0);
        // Two rows below the hotspot must be opaque, inside the picture: (12, 3) for the hand and
        // (16, 18) for the icon.
        EXPECT_EQ(qAlpha(image.pixel(c.hotspot.x(), c.hotspot.y() + 2)), 255);
    }
}

TEST(ProgramFiles, WhatIsNoPointerImageLoadsAsNothing) {
    TempTree tree;
    // The length is passed because the literal holds zero bytes, which would end a plain C-string
    // construction early.
    const std::string cursorHeader("\0\0\2\0\1\0", 6);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "not a picture at all"},
        {"a cursor header and nothing after it", cursorHeader},
        {"a truncated image", cursorHeader + std::string(16, '\x20') + "xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LoadPointerImage(tree.file("pointer.cur", c.content)).has_value());
    }
    // A path that names nothing and a path that names a folder both give an empty optional, the
    // same as a bad file.
    EXPECT_FALSE(LoadPointerImage(tree.path("missing.ico")).has_value());
    EXPECT_FALSE(LoadPointerImage(tree.folder("a folder")).has_value());
}

TEST(ProgramFiles, ThreeSmallSamplesAndTheSampleFolder) {
    PosixFileSystem fs;
    std::vector<RuntimeError> unanswered;
    // Problems met while reading the folder are collected in unanswered rather than thrown, so an
    // empty list means the listing was complete.
    const NameArray names = GetFolderFiles(fs, Source("Samples"), "*.*", unanswered);
    EXPECT_TRUE(unanswered.empty());
    // NameArray is numbered from 1, so upperBound 3 means exactly three names, which the loop
    // reads as at(1) to at(3).
    ASSERT_EQ(names.upperBound(), 3);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(names.at(i));
        EXPECT_NE(names.at(i), "fake1.txt");
        EXPECT_NE(names.at(i), "fake2.txt");
        EXPECT_LT(QFile(QString::fromStdString(Source("Samples/" + names.at(i)))).size(), 2048);
    }
    // The folder "t" must exist, and "FakeFolder" must not be present as a file.
    EXPECT_TRUE(FolderIsPresent(fs, Source("t")));
    EXPECT_FALSE(FileIsPresent(fs, Source("FakeFolder")));
}

TEST(ProgramFiles, TheApplicationIconComesInEverySize) {
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
}

// The window over an installed copy: skin, hand pointer and icon all take, and the skin
// is a style sheet Qt reads without a complaint.
TEST(ProgramFiles, TheWindowStartsSkinnedWithTheHandAndTheIcon) {
    // The handler is a captureless lambda so that it converts to the QtMessageHandler function
    // pointer, so the list has to be static; clearing it drops anything left from an earlier run
    // in the same process.
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Debug output is not counted; warnings and worse are counted, which includes style
            // sheet parse complaints.
            if (type != QtDebugMsg) complaints << text;
        });
    TempTree program;
    testing::InstallProgramFiles(program.root());
    WindowDesk desk;
    MainWindow& window = desk.open(program.root());
    window.formLoad();
    window.show();
    window.grab();  // polishes and paints everything once
    // The previous handler is restored only after grab(), so that complaints raised while
    // polishing and painting are caught, and before the checks, so that nothing later is captured.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(desk.messages.shown.empty());
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(window.styleSheet().isEmpty());
    EXPECT_EQ(window.styleSheet(), window.skin().styleSheet());
    EXPECT_TRUE(window.pointer().hasCustomCursor());
    EXPECT_FALSE(window.windowIcon().isNull());
    // At least seven sizes, one for each size the icon test above requires.
    EXPECT_GE(window.windowIcon().availableSizes().size(), 7);
}

TEST(ProgramFiles, MessageBoxesUnderTheSkinKeepNaturalButtonsAndWholeLines) {
    TempTree program;
    testing::InstallProgramFiles(program.root());
    WindowDesk skinned;
    skinned.open(program.root()).formLoad();
    skinned.window->show();
    WindowDesk plain;
    // A program folder that does not exist gives the unskinned window used for comparison; only
    // the skinned one is asserted to have a style sheet.
    plain.open("/nonexistent").formLoad();
    plain.window->show();
    ASSERT_FALSE(skinned.window->styleSheet().isEmpty());

    const struct {
        const char* text;
        MessageIcon icon;
    } cases[] = {
        {"Permission denied\r\nin Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton10_Click at line 108"
         "\r\rPlease email screenshot of this message to support@quorvanta.example",
         MessageIcon::Exclamation},
        {"Questions? Please contact Team Quorvanta at https://www.quorvanta.example/contact",
         MessageIcon::None},
        {"Done.", MessageIcon::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Slot 0 holds the skinned box's Ok width and slot 1 the plain box's, following the order
        // of the parent list below.
        int okWidth[2] = {0, 0};
        int index = 0;
        for (MainWindow* parent : {skinned.window.get(), plain.window.get()}) {
            QtMessageBox messages;
            messages.setParent(parent);
            // The callback runs while the box is up, so it measures the laid-out button and label
            // before show() returns.
            WhenTheBoxShows([&](QMessageBox& box) {
                okWidth[index] = box.button(QMessageBox::Ok)->width();
                const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                const QFontMetrics metrics(label->font());
                // Every line of the text fits the label whole: nothing is broken inside it.
                for (const QString& line : QString::fromUtf8(c.text).split(QRegularExpression("\r\n?")))
                    EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                        << line.toStdString();
            });
            messages.show(c.text, "Caption", MessageButtons::Ok, c.icon);
            ++index;
        }
        // A positive plain width shows that the callback ran, so the equality below cannot pass as
        // 0 == 0.
        EXPECT_GT(okWidth[1], 0);
        EXPECT_EQ(okWidth[0], okWidth[1]);  // the skin leaves the box's button its natural size
    }
}

}  // namespace
}  // namespace tally
