/*
 * Drives the main window under Qt with fake message boxes, shell, random source and file system,
 * through a TestWindow fixture. The fixture builds the window, reaches the lists by number, and
 * reads what each list shows. The tests check several things: controls stand where the twips
 * layout tables put them, the tab order, the command buttons, and each list's removal gestures.
 * They also cover resizing and the minimum size, accessible names and table access, tooltips, and
 * pointer shapes. Finally they check how formLoad copes with the random draw, the skin file,
 * failing settings, and FIFOs standing where files are expected.
 */
#include "app/FormLayout.h"
#include "app/Product.h"
#include "support/TempTree.h"
#include "support/TestWindow.h"
#include "support/WindowDesk.h"
#include "platform/qt/QtSettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestWindow;
using Texts = std::vector<std::string>;

// Turns the layout table's twips into pixels: left and top are truncated, while width and height
// are rounded by adding 7 first. For example, a width of 7800 twips gives 520 pixels, and 7808
// gives 521.
QRect twipsRect(int left, int top, int width, int height) {
    // 15 twips a pixel at the offscreen screen's 96 DPI.
    return QRect(left / 15, top / 15, (width + 7) / 15, (height + 7) / 15);
}

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    TestWindow t;
    t.window.formLoad();
    MainWindow& w = t.window;
    // 1064 × 466 is the default client size, and the resize test returns to it later.
    EXPECT_EQ(w.size(), QSize(1064, 466));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(kProductName));
    EXPECT_EQ(w.context().appTitle, "Lorvane Tally Desk for Marked Path");
    // The window offers minimize but not maximize.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    for (const auto& place : layout::kButtons) {
        SCOPED_TRACE(place.caption);
        QPushButton* button = w.button(place.number);
        EXPECT_EQ(button->text(), QString::fromUtf8(place.caption));
        EXPECT_EQ(button->geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_EQ(button->font().family(), QStringLiteral("Arial"));
        EXPECT_TRUE(button->font().bold());
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
    }
    for (const auto& place : layout::kLists) {
        SCOPED_TRACE(place.header);
        PathListView& list = t.list(place.number);
        EXPECT_EQ(list.geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(place.header));
        // At the default size each list's single path column is 467 pixels wide; the resize test
        // expects it to grow pixel for pixel with its list.
        EXPECT_EQ(list.header()->sectionSize(0), 467);
        EXPECT_EQ(list.font().pointSizeF(), 9.0);
        EXPECT_EQ(list.model()->columnCount(), 1);
    }
    EXPECT_EQ(t.list(1).toolTip(), QString::fromUtf8(layout::kFilesListToolTip));
    EXPECT_TRUE(t.list(2).toolTip().isEmpty());
    // Only the Files list accepts drops.
    EXPECT_TRUE(t.list(1).acceptDrops());
    EXPECT_FALSE(t.list(2).acceptDrops());
}

TEST(MainWindow, TabOrderFollowsTheLayout) {
    TestWindow t;
    std::vector<std::pair<int, QString>> expected;
    // Buttons and lists are merged and sorted by tab number to give the expected focus order. The
    // walk below starts at ListView1, so that list must hold the lowest tab number.
    for (const auto& p : layout::kButtons) expected.emplace_back(p.tab, QStringLiteral("PushButton%1").arg(p.number));
    for (const auto& p : layout::kLists) expected.emplace_back(p.tab, QStringLiteral("ListView%1").arg(p.number));
    std::sort(expected.begin(), expected.end());
    QWidget* widget = &t.list(1);
    for (const auto& [tab, name] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(widget->objectName().toStdString(), name.toStdString());
        // Skip the lists' own inner widgets (viewports, scroll bars, headers).
        do widget = widget->nextInFocusChain();
        // Stopping when the walk comes back to list 1 keeps the loop finite if the focus chain
        // wraps around early.
        while (!widget->objectName().startsWith(QLatin1String("PushButton")) &&
               !widget->objectName().startsWith(QLatin1String("ListView")) && widget != &t.list(1));
    }
}

TEST(MainWindow, StartCheckingFillsBothResultListsFromTheInputLists) {
    TempTree tree;
    TestWindow t;
    t.window.formLoad();
    // tree.file creates a.txt while tree.path only names b.txt, so a.txt exists and b.txt does
    // not. The Folders list gets the existing folder d and the file a.txt.
    t.list(1).appendMany({tree.file("a.txt"), tree.path("b.txt")});
    t.list(2).appendMany({tree.folder("d") + "/", tree.path("a.txt")});

    // Button 4 starts the check.
    t.press(4);

    EXPECT_EQ(t.shown(3), (Texts{tree.path("a.txt"), tree.path("d/")}));
    // a.txt appears among the missing results because it was listed as a folder and is a file; the
    // same path given as a file lands among those that exist.
    EXPECT_EQ(t.shown(4), (Texts{tree.path("b.txt"), tree.path("a.txt")}));
    EXPECT_EQ(t.messages.texts(), Texts{"Done."});
    EXPECT_EQ(t.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    // When the command has finished, the pointer is back to the default arrow.
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    t.list(1).clear();
    t.list(2).clear();
    t.press(4);
    // With both input lists empty, the command only reports that nothing was added.
    EXPECT_EQ(t.messages.texts().back(), "No files or folders added.");
}

TEST(MainWindow, ClearButtonsEmptyTheirListsAndOnlyTheFilesListWaitsWhileBusy) {
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        TestWindow t;
        for (int n = 1; n <= 4; ++n) t.list(n).appendMany({"/one", "/two"});
        if (busy) t.window.pointer().set(pointer::Busy);
        // Buttons 11, 13, 9 and 2 clear lists 1 to 4, matching the accessible names checked
        // further down. Under the Busy pointer only the Files list keeps its two entries, and no
        // clear shows a message.
        for (int button : {11, 13, 9, 2}) t.press(button);
        EXPECT_EQ(t.shown(1).size(), busy ? 2u : 0u);
        for (int n = 2; n <= 4; ++n) EXPECT_TRUE(t.shown(n).empty());
        EXPECT_TRUE(t.messages.shown.empty());
    }
}

QPoint entryCentre(PathListView& list, int index) {
    // Pending events are processed first so the view has laid out its rows before visualRect is
    // read; index is 1-based, hence index - 1.
    QCoreApplication::processEvents();
    return list.visualRect(list.model()->index(index - 1, 0)).center();
}

// A double-click as the window system delivers it: press, release, double-click, release;
// some platforms send the second press as a press too, just before the double-click.
void DoubleClick(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 bool secondPress = false) {
    QTest::mousePress(widget, button, {}, at);
    QTest::mouseRelease(widget, button, {}, at);
    if (secondPress) QTest::mousePress(widget, button, {}, at);
    QTest::mouseDClick(widget, button, {}, at);
    QTest::mouseRelease(widget, button, {}, at);
}

TEST(MainWindow, RemovalGesturesActOnTheSelectedEntryUnlessBusy) {
    TestWindow t;
    t.window.show();
    for (int n = 1; n <= 4; ++n) t.list(n).appendMany({"/a", "/b", "/c"});

    // Files list: double-click, and the Delete key.
    DoubleClick(t.list(1).viewport(), entryCentre(t.list(1), 2));
    EXPECT_EQ(t.shown(1), (Texts{"/a", "/c"}));
    t.list(1).append("/b");
    // select is 1-based: 3 picks /b, which is now last after being appended again.
    t.list(1).select(3);
    QTest::keyClick(&t.list(1), Qt::Key_Delete);
    EXPECT_EQ(t.shown(1), (Texts{"/a", "/c"}));
    // Folders list: Delete key, with Shift held too.
    t.list(2).select(1);
    // Holding Shift does not stop Delete from removing the selected entry.
    QTest::keyClick(&t.list(2), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(t.shown(2), (Texts{"/b", "/c"}));
    // A letter key removes nothing.
    QTest::keyClick(&t.list(2), Qt::Key_A);
    EXPECT_EQ(t.shown(2).size(), 2u);
    // Exist list: a single click.
    QTest::mouseClick(t.list(3).viewport(), Qt::LeftButton, {}, entryCentre(t.list(3), 3));
    EXPECT_EQ(t.shown(3), (Texts{"/a", "/b"}));
    // Missing list: no gesture removes anything.
    QTest::mouseDClick(t.list(4).viewport(), Qt::LeftButton, {}, entryCentre(t.list(4), 1));
    t.list(4).select(1);
    QTest::keyClick(&t.list(4), Qt::Key_Delete);
    EXPECT_EQ(t.shown(4).size(), 3u);

    // While a command runs (the hourglass), nothing is removed.
    t.window.pointer().set(pointer::Busy);
    DoubleClick(t.list(1).viewport(), entryCentre(t.list(1), 1));
    t.list(1).select(1);
    QTest::keyClick(&t.list(1), Qt::Key_Delete);
    QTest::mouseClick(t.list(3).viewport(), Qt::LeftButton, {}, entryCentre(t.list(3), 1));
    // Both lists keep the counts they had before the Busy pointer was set.
    EXPECT_EQ(t.shown(1).size(), 2u);
    EXPECT_EQ(t.shown(3).size(), 2u);
}

TEST(MainWindow, EachGestureRemovesAtMostTheOneEntryItActsOn) {
    const Texts entries{"/a", "/b", "/c", "/d"};
    enum class Gesture { DoubleClick, Click, KeyDelete, KeyPeriod };
    const struct {
        const char* name;
        int list;
        Gesture gesture;
        Qt::MouseButton button;
        int entry;     // the entry under the pointer; 0: the empty area below the entries
        int selected;  // selected before the gesture; 0: none
        Texts left;
    } cases[] = {
        {"Exist list, double-click on an entry", 3, Gesture::DoubleClick, Qt::LeftButton, 2, 0, {"/a", "/c", "/d"}},
        {"Files list, double-click on an entry", 1, Gesture::DoubleClick, Qt::LeftButton, 2, 0, {"/a", "/c", "/d"}},
        {"Folders list, double-click below the entries", 2, Gesture::DoubleClick, Qt::LeftButton, 0, 3, {"/a", "/b", "/d"}},
        {"Files list, double-click below the entries", 1, Gesture::DoubleClick, Qt::LeftButton, 0, 3, {"/a", "/b", "/d"}},
        {"Exist list, double-click below the entries", 3, Gesture::DoubleClick, Qt::LeftButton, 0, 3, {"/a", "/b", "/d"}},
        {"Exist list, click below the entries", 3, Gesture::Click, Qt::LeftButton, 0, 1, {"/b", "/c", "/d"}},
        {"Exist list, right click", 3, Gesture::Click, Qt::RightButton, 2, 0, entries},
        {"Exist list, middle click", 3, Gesture::Click, Qt::MiddleButton, 2, 0, entries},
        {"Exist list, right double-click", 3, Gesture::DoubleClick, Qt::RightButton, 2, 0, entries},
        {"Files list, right double-click", 1, Gesture::DoubleClick, Qt::RightButton, 2, 0, entries},
        {"Exist list, period key", 3, Gesture::KeyPeriod, Qt::NoButton, 0, 2, entries},
        {"Folders list, period key", 2, Gesture::KeyPeriod, Qt::NoButton, 0, 2, entries},
        {"Exist list, Delete key", 3, Gesture::KeyDelete, Qt::NoButton, 0, 2, {"/a", "/c", "/d"}},
        {"Files list, Delete key", 1, Gesture::KeyDelete, Qt::NoButton, 0, 2, {"/a", "/c", "/d"}},
        {"Files list, period key", 1, Gesture::KeyPeriod, Qt::NoButton, 0, 2, entries},
    };
    for (const auto& c : cases) {
        // Each case runs twice, with and without the extra press some platforms send, so neither
        // way of delivering a double-click may remove a second entry.
        for (bool secondPress : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (secondPress ? ", with a second press" : ""));
            TestWindow t;
            t.window.show();
            PathListView& list = t.list(c.list);
            list.appendMany(entries);
            if (c.selected) list.select(c.selected);
            // For entry 0 the point is 5 pixels above the bottom of the viewport, below all four
            // entries. A removal there can only come from the selection, as the cases with entry 3
            // or entry 1 selected show.
            const QPoint at = c.entry ? entryCentre(list, c.entry) : QPoint(20, list.viewport()->height() - 5);
            switch (c.gesture) {
            case Gesture::DoubleClick: DoubleClick(list.viewport(), at, c.button, secondPress); break;
            case Gesture::Click: QTest::mouseClick(list.viewport(), c.button, {}, at); break;
            case Gesture::KeyDelete: QTest::keyClick(&list, Qt::Key_Delete); break;
            case Gesture::KeyPeriod: QTest::keyClick(&list, Qt::Key_Period); break;
            }
            EXPECT_EQ(t.shown(c.list), c.left);
            // Removing leaves nothing selected, so no second gesture removes what the
            // first one moved up into the selection.
            if (c.left != entries) EXPECT_EQ(list.selectedIndex(), 0);
        }
    }
}

TEST(MainWindow, EnterReturnAndSpacePressAFocusedButton) {
    // Each of these keys must activate the focused Help button, and exactly one message box shows
    // that it did.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        TestWindow t;
        t.window.show();
        QPushButton* help = t.window.button(7);
        help->setFocus();
        QTest::keyClick(help, key);
        EXPECT_EQ(t.messages.shown.size(), 1u);
    }
}

TEST(MainWindow, OpensCentredOnTheScreen) {
    TestWindow t;
    const QRect available = t.window.screen()->availableGeometry();
    const QRect expected = CentredOn(t.window.size(), available);
    EXPECT_EQ(t.window.geometry(), expected);
    // The opened window's top is below the work area's top, so the window is not pushed against
    // the edge as it is when it does not fit.
    EXPECT_GT(expected.top(), available.top());  // the window fits the screen's height

    const struct {
        QSize window;
        QRect available;
        QPoint topLeft;
    } cases[] = {
        {{1064, 466}, {0, 0, 1920, 1080}, {428, 307}},
        {{1064, 466}, {100, 30, 1280, 1000}, {208, 297}},
        {{1064, 466}, {0, 0, 800, 600}, {0, 67}},  // wider than the screen: the left edge stays on it
    };
    // CentredOn splits the spare room evenly. On 1920 × 1080, (1920 − 1064) / 2 = 428 and (1080 −
    // 466) / 2 = 307. On the offset area, 100 + 108 = 208 and 30 + 267 = 297. On 800 × 600 the
    // window is wider than the area, so left stays at 0 while top is (600 − 466) / 2 = 67.
    for (const auto& c : cases) EXPECT_EQ(CentredOn(c.window, c.available), QRect(c.topLeft, c.window));
}

// The window and its frame open inside the work area, at the default size where that
// fits; on a smaller work area its minimum size is no larger than the work area, so that
// every button can be reached.
TEST(MainWindow, OpensInsideTheWorkAreaWithAMinimumSizeThatFitsIt) {
    // The frame is 4 pixels at the sides and bottom and 28 on top, so it adds 8 to the width and
    // 32 to the height.
    const QMargins frame(4, 28, 4, 4);
    const QSize at144(1596, 699), min144(1206, 525);
    const struct {
        const char* name;
        QSize defaultSize, layoutMinimum;
        QRect available;
        QMargins frame;
        Opening opening;
    } cases[] = {
        {"96 dpi on 1920 x 1080", {1064, 466}, {850, 370}, {0, 0, 1920, 1080}, frame,
         {{1064, 466}, {850, 370}, {424, 291}}},
        {"no frame (no window manager)", {1064, 466}, {850, 370}, {0, 0, 1920, 1080}, {},
         {{1064, 466}, {850, 370}, {428, 307}}},
        {"150 % on 1280 x 720", at144, min144, {0, 0, 1280, 720}, frame, {{1272, 688}, min144, {0, 0}}},
        {"150 % on 1024 x 600", at144, min144, {0, 0, 1024, 600}, frame,
         {{1016, 568}, {1016, 525}, {0, 0}}},
        {"150 % on 1024 x 600 with a bottom panel", at144, min144, {0, 0, 1024, 560}, frame,
         {{1016, 528}, {1016, 525}, {0, 0}}},
        {"a panel on the left and a tiny work area", at144, min144, {60, 0, 964, 500}, frame,
         {{956, 468}, {956, 468}, {60, 0}}},
    };
    // OpeningIn centres the framed window, or shrinks it to fit. With the frame on 1920 × 1080,
    // (1920 − 1072) / 2 = 424 and (1080 − 498) / 2 = 291. On 1280 × 720 the framed 1596 × 699 is
    // too large, so the size becomes 1272 × 688 at the corner. On 1024 × 600 the minimum width
    // 1206 is also cut, to 1016.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Opening got = OpeningIn(c.defaultSize, c.layoutMinimum, c.available, c.frame);
        EXPECT_EQ(got.size, c.opening.size);
        EXPECT_EQ(got.minimum, c.opening.minimum);
        EXPECT_EQ(got.topLeft, c.opening.topLeft);
        // In every case the window together with its frame lies wholly inside the work area.
        EXPECT_TRUE(c.available.contains(QRect(got.topLeft, got.size.grownBy(c.frame))));
    }
}

// Every control of the window, for the checks that nothing overlaps and all is inside.
std::vector<QWidget*> Controls(MainWindow& w) {
    std::vector<QWidget*> all;
    for (const auto& place : layout::kButtons) all.push_back(w.button(place.number));
    for (const auto& place : layout::kLists) all.push_back(w.list(place.number));
    return all;
}

void ExpectNothingOverlapsAndAllIsInside(MainWindow& w) {
    const std::vector<QWidget*> all = Controls(w);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->objectName().toStdString());
        // Each control lies inside the window's client rectangle and meets none of the controls
        // after it, so every pair is checked exactly once.
        EXPECT_TRUE(w.rect().contains(all[i]->geometry()));
        for (std::size_t k = i + 1; k < all.size(); ++k)
            EXPECT_FALSE(all[i]->geometry().intersects(all[k]->geometry())) << all[k]->objectName().toStdString();
    }
}

TEST(MainWindow, ResizedTheListsGrowAndShrinkAndTheButtonsKeepTheirPlaceByTheirList) {
    TestWindow t;
    t.window.formLoad();
    MainWindow& w = t.window;
    w.show();
    ASSERT_EQ(w.size(), QSize(1064, 466));

    // This is 200 pixels more each way than the default. Each list gets half of it, 100 more width
    // and 100 more height, and the right column and the lower row move over and down by 100.
    w.resize(1264, 666);
    EXPECT_EQ(t.list(1).geometry(), QRect(8, 42, 620, 238));    // Files
    EXPECT_EQ(t.list(3).geometry(), QRect(636, 42, 620, 272));  // Exist
    EXPECT_EQ(t.list(2).geometry(), QRect(8, 354, 620, 238));   // Folders
    EXPECT_EQ(t.list(4).geometry(), QRect(636, 354, 620, 272)); // Missing
    const struct {
        int number;
        QRect at;
    } buttons[] = {
        {7, {8, 8, 520, 27}},      // Help: above every list, where it was
        {4, {636, 8, 520, 27}},    // Start Checking: with the Exist list's left edge
        {5, {8, 286, 256, 27}},    // below the Files list, as far from it as before
        {11, {8, 320, 256, 27}},
        {8, {272, 320, 256, 27}},
        {6, {636, 320, 256, 27}},  // below the Exist list
        {9, {900, 320, 256, 27}},
        {12, {272, 598, 256, 27}}, // below the Folders list
        {14, {272, 632, 256, 27}},
        {2, {900, 632, 256, 27}},  // below the Missing list
    };
    // Each button keeps its size and its distance from the list above it. Help and Start Checking
    // stay on the top row, Start Checking with the Exist list's left edge.
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.number);
        EXPECT_EQ(w.button(b.number)->geometry(), b.at);
        EXPECT_DOUBLE_EQ(w.button(b.number)->font().pointSizeF(), 11.25);
    }
    ExpectNothingOverlapsAndAllIsInside(w);
    // The path column grows with its list, 100 pixels wider.
    for (const auto& place : layout::kLists) EXPECT_EQ(t.list(place.number).header()->sectionSize(0), 567);

    // Down to the smallest size: narrower buttons, one smaller font in which every caption
    // fits, and nothing overlaps.
    const QSize smallest = w.minimumSize();
    // The minimum is well below the default: less than four fifths of it each way.
    EXPECT_LT(smallest.width(), 1064 * 4 / 5);
    EXPECT_LT(smallest.height(), 466 * 4 / 5);
    w.resize(smallest);
    ExpectNothingOverlapsAndAllIsInside(w);
    // At the minimum all buttons share one point size smaller than 11.25. Each caption's sizeHint
    // fits the narrower button, and the button height stays 27.
    const double points = w.button(1)->font().pointSizeF();
    EXPECT_LT(points, 11.25);
    for (const auto& place : layout::kButtons) {
        SCOPED_TRACE(place.caption);
        QPushButton* button = w.button(place.number);
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), points);
        EXPECT_LE(button->sizeHint().width(), button->width());
        EXPECT_EQ(button->height(), 27);
    }
    // No list is squeezed below 80 pixels tall.
    for (const auto& place : layout::kLists) EXPECT_GE(t.list(place.number).height(), 80);

    // And back: the layout table's own places and fonts.
    w.resize(1064, 466);
    for (const auto& place : layout::kButtons) {
        EXPECT_EQ(w.button(place.number)->geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_DOUBLE_EQ(w.button(place.number)->font().pointSizeF(), 11.25);
    }
    for (const auto& place : layout::kLists) {
        EXPECT_EQ(t.list(place.number).geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_EQ(t.list(place.number).header()->sectionSize(0), 467);
    }

    // A width the user sets is where the column grows from.
    t.list(1).header()->resizeSection(0, 300);
    w.resize(1164, 466);
    // The window is 100 wider, so each list is 50 wider. List 1's column grows from the user's 300
    // to 350, while list 2's grows from its default 467 to 517. Back at the default size, list 1
    // returns to 300.
    EXPECT_EQ(t.list(1).header()->sectionSize(0), 350);
    EXPECT_EQ(t.list(2).header()->sectionSize(0), 517);
    w.resize(1064, 466);
    EXPECT_EQ(t.list(1).header()->sectionSize(0), 300);
}

TEST(MainWindow, ScreenReadersReadEachControlByANameOfItsOwnAndEachEntryByItsPath) {
    TestWindow t;
    t.window.formLoad();
    // The second path holds a space, so the entry's accessible name must be the path exactly as
    // stored.
    t.list(1).appendMany({"/srv/a.txt", "/srv/b c.txt"});
    t.shown(1);
    std::set<QString> names;
    const std::pair<int, const char*> lists[] = {
        {1, "File(s)"}, {2, "Folder(s)"}, {3, "Results - These exist:"}, {4, "Results - These do not exist:"}};
    for (const auto& [number, name] : lists) {
        SCOPED_TRACE(name);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&t.list(number));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), QString::fromUtf8(name));
        // Child 0 of each list is its column header, so entries start at child 1.
        ASSERT_NE(list->child(0), nullptr);
        EXPECT_EQ(list->child(0)->role(), QAccessible::ColumnHeader);
        names.insert(list->text(QAccessible::Name));
    }
    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(&t.list(1));
    // Two entries plus the header make three children.
    ASSERT_EQ(files->childCount(), 3);
    for (int k : {1, 2}) {
        QAccessibleInterface* entry = files->child(k);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::ListItem);
        EXPECT_EQ(entry->text(QAccessible::Name).toStdString(), t.list(1).text(k));
        EXPECT_EQ(files->indexOfChild(entry), k);
        EXPECT_EQ(entry->parent(), files);
    }
    // A removal renumbers the entries: the second is now the first.
    t.list(1).remove(1);
    ASSERT_EQ(files->childCount(), 2);
    EXPECT_EQ(files->child(1)->text(QAccessible::Name).toStdString(), "/srv/b c.txt");

    // These buttons have an accessible name that differs from their caption; every other button is
    // read by its caption.
    const std::pair<int, const char*> renamed[] = {
        {11, "Clear the Files list"}, {13, "Clear the Folders list"},
        {9, "Clear the list of results that exist"}, {2, "Clear the list of results that do not exist"},
        {6, "Save the results that exist as a text file"},
        {1, "Save the results that do not exist as a text file"}};
    for (const auto& place : layout::kButtons) {
        SCOPED_TRACE(place.caption);
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(t.window.button(place.number));
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(t.window.button(place.number)->text(), QString::fromUtf8(place.caption));
        const auto* own = std::find_if(std::begin(renamed), std::end(renamed),
                                       [&](const auto& r) { return r.first == place.number; });
        EXPECT_EQ(button->text(QAccessible::Name).toStdString(),
                  own != std::end(renamed) ? own->second : place.caption);
        names.insert(button->text(QAccessible::Name));
    }
    // 4 lists and 14 buttons, each with a distinct accessible name.
    EXPECT_EQ(names.size(), 18u);  // no two controls share a name
}

// Someone with the keyboard alone, or a screen reader, can do what a mouse does: Delete
// acts on the entry the focus frame is on, a reader selects entries through the list's
// table rows and hears what a removal did, and the window is a frame.
TEST(MainWindow, KeysAndScreenReadersSelectAndRemoveEntries) {
    TestWindow t;
    t.window.formLoad();
    t.window.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&t.window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);

    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        PathListView& list = t.list(n);
        list.appendMany({"/a", "/b", "/c"});
        t.shown(n);
        list.setFocus();
        // This moves the focus frame to /b without selecting it. Delete must therefore act on the
        // current entry even though selectedIndex reports none.
        list.selectionModel()->setCurrentIndex(list.pathModel().index(1), QItemSelectionModel::NoUpdate);
        ASSERT_EQ(list.selectedIndex(), 0);
        QTest::keyClick(&list, Qt::Key_Delete);
        EXPECT_EQ(t.shown(n), (Texts{"/a", "/c"}));
        // The accessible description tells what was removed and how many entries remain, with
        // "entry" in the singular for one, as the last check shows.
        EXPECT_EQ(list.accessibleDescription(), QStringLiteral("Removed /b; 2 entries left"));
    }

    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(&t.list(1));
    QAccessibleTableInterface* rows = files->tableInterface();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->columnCount(), 1);
    // Table rows are 0-based while selectedIndex is 1-based: row 1 is entry 2, /c.
    EXPECT_TRUE(rows->selectRow(1));
    EXPECT_EQ(t.list(1).selectedIndex(), 2);
    EXPECT_EQ(rows->selectedRows(), QList<int>{1});
    EXPECT_TRUE(rows->isRowSelected(1));
    EXPECT_EQ(rows->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("/c"));
    // Row 2 is past the last of the two rows, so selecting it fails.
    EXPECT_FALSE(rows->selectRow(2));
    EXPECT_TRUE(rows->unselectRow(1));
    // Unselecting the row leaves selectedIndex at 0, meaning nothing is selected.
    EXPECT_EQ(t.list(1).selectedIndex(), 0);
    // Selected through the reader, removed by the key.
    rows->selectRow(0);
    QTest::keyClick(&t.list(1), Qt::Key_Delete);
    EXPECT_EQ(t.shown(1), (Texts{"/c"}));
    EXPECT_EQ(t.list(1).accessibleDescription(), QStringLiteral("Removed /a; 1 entry left"));
}

TEST(MainWindow, OnlyTheFilesListHasATooltipOverItsEntriesUnlessOneIsShortened) {
    TestWindow t;
    t.window.formLoad();
    t.window.show();
    // At kShownBytes + 11 bytes this entry is longer than a list shows, so it is shortened on
    // screen and its tooltip gives the full path.
    const std::string longEntry = "/" + std::string(PathListModel::kShownBytes + 10, 'p');
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        PathListView& list = t.list(n);
        list.appendMany({"/short", longEntry});
        const struct {
            int entry;
            QString tip;
        } cases[] = {
            {1, n == 1 ? QString::fromUtf8(layout::kFilesListToolTip) : QString()},
            {2, QString::fromStdString(longEntry)},
        };
        // Over the short entry only the Files list shows a tip, the list's own text. Over the
        // shortened entry every list shows the full path.
        for (const auto& c : cases) {
            QToolTip::hideText();
            // Waits up to a second for any tip still showing to close, so the next check reads
            // only the tip this event brings up.
            for (int wait = 0; wait < 100 && QToolTip::isVisible(); ++wait) QTest::qWait(10);
            // x = 20 puts the point over the entry's text near the left edge, at the entry's own
            // height.
            const QPoint at = QPoint(20, entryCentre(list, c.entry).y());
            QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QApplication::sendEvent(list.viewport(), &help);
            EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip) << c.entry;
        }
    }
    QToolTip::hideText();
}

TEST(WindowPointer, EveryChangeIsPushedToTheDisplayAtOnce) {
    QWidget window;
    std::vector<Qt::CursorShape> pushed;
    // The callback records the cursor shape each time the pointer pushes a change to the display.
    WindowPointer pointer(window, [&] { pushed.push_back(window.cursor().shape()); });
    pointer.set(pointer::Busy);
    pointer.set(pointer::Busy);
    pointer.set(pointer::Default);
    // Setting Busy a second time pushes nothing; only real changes reach the display.
    EXPECT_EQ(pushed, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}));
}

TEST(MainWindow, HelpNamesTheContactPage) {
    TestWindow t;
    t.window.formLoad();
    t.press(7);
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text,
              "Questions? Please contact Team Quorvanta at https://www.quorvanta.example/contact");
    EXPECT_EQ(t.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    EXPECT_EQ(t.messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(t.messages.shown[0].icon, MessageIcon::None);
}

TEST(MainWindow, PointerShowsTheHandOverButtonsAndKeepsTheHourglass) {
    TestWindow t;
    t.window.show();
    QPushButton* button = t.window.button(4);
    QTest::mouseMove(button, button->rect().center());
    QMouseEvent overButton(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &overButton);
    // Over a button the pointer becomes Custom; a move over the window surface or over a list's
    // viewport returns it to Default.
    EXPECT_EQ(t.window.pointer().value(), pointer::Custom);

    QMouseEvent overSurface(QEvent::MouseMove, QPointF(2, 2), t.window.mapToGlobal(QPointF(2, 2)),
                            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&t.window, &overSurface);
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    QApplication::sendEvent(button, &overButton);
    QMouseEvent overList(QEvent::MouseMove, QPointF(5, 5), QPointF(200, 200), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(t.list(4).viewport(), &overList);
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    t.window.pointer().set(pointer::Busy);
    for (QWidget* target : {static_cast<QWidget*>(button), static_cast<QWidget*>(&t.window),
                            t.list(2).viewport()}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // While the pointer is Busy, no mouse move changes it, whether over a button, the window
        // or a list.
        EXPECT_EQ(t.window.pointer().value(), pointer::Busy);
    }
}

TEST(FormLoad, OpensTheHomePageOnlyOnADrawOfSeven) {
    const struct {
        double fraction;
        bool opens;
    } cases[] = {{0.06, true}, {0.0699, true}, {0.07, false}, {0.05, false}, {0.0, false}, {0.9999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        TestWindow t("/nonexistent", c.fraction);
        t.window.formLoad();
        EXPECT_EQ(t.shell.webPages, c.opens ? Texts{kHomePage} : Texts{});
        // The random source is seeded exactly once during start-up.
        EXPECT_EQ(t.random.seeds, 1);
        EXPECT_TRUE(t.messages.shown.empty());
    }
}

TEST(FormLoad, SkinsTheWindowOnlyWhenTheSkinFileIsThere) {
    TempTree tree;
    // x/o.cjs under the program folder becomes the window's style sheet. When it is there, the
    // window background takes the application palette's button colour; without it, the background
    // is white.
    tree.file("x/o.cjs", "QPushButton { color: #123456; }");
    TestWindow skinned(tree.root());
    skinned.window.formLoad();
    EXPECT_EQ(skinned.window.styleSheet(), QStringLiteral("QPushButton { color: #123456; }"));
    EXPECT_EQ(skinned.window.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));

    TestWindow plain("/nonexistent");
    plain.window.formLoad();
    EXPECT_TRUE(plain.window.styleSheet().isEmpty());
    EXPECT_EQ(plain.window.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(plain.messages.shown.empty());
}

// A settings store whose reads fail, and a pointer file that is no picture: each failing
// step is reported with its own line, and start-up goes on to title the window.
class FailingSettings : public testing::MemorySettingsStore {
public:
    std::string getSetting(const std::string&, const std::string&, const std::string&,
                           const std::string&) override {
        // Every settings read throws, so each start-up step that reads a setting fails on its own.
        throw RuntimeError(75, "Settings unreadable");
    }
};

TEST(FormLoad, EachFailingStepGetsItsOwnReportAndStartUpGoesOn) {
    TempTree tree;
    tree.file("HAND-M.CUR", "this is no cursor");
    FailingSettings settings;
    testing::FakePlatform fakes;
    Platform platform = fakes.platform(tree.root());
    // The fake platform's parts are reused and only the settings store is replaced.
    MainWindow window(Platform{platform.messages, platform.dialog, platform.folderBrowser, platform.shell,
                               settings, platform.fs, platform.yield, platform.random, tree.root()});
    testing::FakeMessageBox& messages = fakes.messages;

    window.formLoad();

    const std::string tag = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.Form_Load ";
    const std::string request = "\r\rPlease email screenshot of this message to support@quorvanta.example";
    // The three reports come in start-up order: step 106 names the pointer file that is no
    // picture, and steps 108 and 124 fail reading settings. Start-up still goes on to title the
    // window and label the lists.
    EXPECT_EQ(messages.texts(), (Texts{
                                    "Invalid picture: " + tree.path("HAND-M.CUR") + "\r\n" + tag +
                                        "at line 106" + request,
                                    "Settings unreadable\r\n" + tag + "at line 108" + request,
                                    "Settings unreadable\r\n" + tag + "at line 124" + request,
                                }));
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "Application Error");
        EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    }
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kProductName));
    EXPECT_EQ(window.list(4)->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Results - These do not exist:"));
}

// Hands `content` to whoever opens the FIFO for reading until `done` is set. A reader
// that waited on the FIFO is released that way, with content it should never have taken.
std::thread FeedFifo(const std::string& fifo, std::string content, const std::atomic<bool>& done) {
    // A FIFO stands where a regular file is expected; opening it to read would block until a
    // writer appears.
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return std::thread([fifo, content = std::move(content), &done] {
        // The ten-second limit stops the thread even if done is never set.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // O_NONBLOCK makes the open fail at once while no reader has the FIFO open, so the
            // loop polls every 10 ms. As soon as a reader is waiting, the content is written and
            // the end closed.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t put = ::write(fd, content.data(), content.size());
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

TEST(FormLoad, ProgramFilesAndSettingsThatAreNoRegularFilesNeverHoldStartUp) {
    TempTree program;
    TempTree config;
    program.folder("x");
    config.folder("Quorvanta");
    // The genuine pointer file is fed through its FIFO, so a reader that took it would get a valid
    // picture; the "Invalid picture" report shows the FIFO was refused, not read.
    std::ifstream cursorFile(testing::ProgramFilesSource() + "/HAND-M.CUR", std::ios::binary);
    std::stringstream cursor;
    cursor << cursorFile.rdbuf();
    std::atomic<bool> done = false;
    // FIFOs take the places of the pointer file, the skin and the settings file. Each would hand
    // over content that the checks below would see if it were read.
    std::thread feeders[] = {
        FeedFifo(program.path("HAND-M.CUR"), cursor.str(), done),
        FeedFifo(program.path("x/o.cjs"), "QPushButton { color: #123456; }", done),
        FeedFifo(config.path("Quorvanta/Lorvane Tally Desk.ini"),
                 "[Lorvane%20Tally%20Desk%20for%20Marked%20Path%20Lists]\nSnapshot=filled\n", done),
    };
    QtSettingsStore settings(QString::fromStdString(config.root()));
    testing::FakePlatform fakes;
    Platform platform = fakes.platform(program.root());
    MainWindow window(Platform{platform.messages, platform.dialog, platform.folderBrowser, platform.shell,
                               settings, platform.fs, platform.yield, platform.random, program.root()});

    window.formLoad();
    // done is set only after formLoad returns, so the feeders offer content through the whole
    // start-up; joining them ends every thread before the checks.
    done = true;
    for (std::thread& feeder : feeders) feeder.join();

    // The skin counts as missing; the pointer file as no picture; the settings file as
    // missing when read and as unwritable when the sample record is stored.
    EXPECT_TRUE(window.styleSheet().isEmpty());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    const Texts shown = fakes.messages.texts();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].rfind("Invalid picture: " + program.path("HAND-M.CUR") + "\r\n", 0), 0u);
    const std::pair<std::string, std::string> storing[] = {{shown[1], "at line 108"},
                                                             {shown[2], "at line 124"}};
    for (const auto& [message, line] : storing) {
        EXPECT_EQ(message.rfind("The settings file is not a readable regular file: " +
                                    config.path("Quorvanta/Lorvane Tally Desk.ini") + "\r\n", 0),
                  0u) << message;
        // Both the settings read at step 108 and the storing of the sample record at step 124
        // report the settings file as no readable regular file.
        EXPECT_NE(message.find(line), std::string::npos) << message;
    }
    struct stat st;
    ASSERT_EQ(::stat(config.path("Quorvanta/Lorvane Tally Desk.ini").c_str(), &st), 0);
    // The settings path is still a FIFO: storing the record did not replace it with a regular
    // file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace tally
