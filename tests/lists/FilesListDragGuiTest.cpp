/*
 * Drives the real main window's Files list with synthetic mouse events to check drag reordering.
 * Pressing any button picks an entry, and each move onto another entry exchanges the two texts.
 * Moves near fixed screen rows scroll the list by one entry, and a release restores the arrow
 * pointer. DragWindow installs the program's files in a temporary folder, opens the window on it
 * and fills the Files list with "/p/1" to "/p/20". Its helpers turn 1-based entry numbers into
 * points inside the viewport, and each test or case builds a fresh DragWindow so exchanges never
 * carry over.
 */
#include "lists/FilesListDrag.h"
#include "platform/qt/PathListView.h"
#include "support/TempTree.h"
#include "support/WindowDesk.h"

#include <QHeaderView>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::SendMouse;
using testing::TempTree;
using testing::WindowDesk;

// Screen y sent when a test does not care about scrolling; it lies between rows 305 and 364, which
// the scrolling cases show never scroll.
constexpr int kMiddleRow = 330;

/// The real window over the program's own files, its Files list holding /p/1 .. /p/20.
struct DragWindow {
    // Declared before desk so the program folder exists when the window opens on it, and outlives
    // the window when members are destroyed in reverse order.
    TempTree program;
    WindowDesk desk;
    MainWindow* window = nullptr;
    PathListView* files = nullptr;

    DragWindow() {
        // Must run before the window opens so it finds its files, among them the drag image that
        // the missing-image test deletes.
        testing::InstallProgramFiles(program.root());
        window = &desk.open(program.root());
        // Loaded and shown so the list has a real layout, which visualRect and hitTest depend on.
        window->formLoad();
        window->show();
        // List 1 is the Files list; its entries are numbered from 1, so text(i) holds "/p/i".
        files = window->list(1);
        for (int i = 1; i <= 20; ++i) files->append("/p/" + std::to_string(i));
        // Handles pending events so the appended rows have their places before any test measures
        // them.
        QApplication::processEvents();
    }

    // Entries are 1-based but model rows 0-based: entry 3 is row 2, and the press lands on the
    // centre of its rectangle.
    QPoint centreOf(int entry) const {
        return files->visualRect(files->pathModel().index(entry - 1)).center();
    }
    // Point (5, 2) sits just inside the viewport's top-left corner, so the hit is the entry drawn
    // at the top.
    int topEntry() const { return files->hitTest(QPoint(5, 2)); }
    // The button is sent both as the one that changed and as the one held, as a real press reports
    // it.
    void press(int entry, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(files->viewport(), QEvent::MouseButtonPress, centreOf(entry),
                  QPoint(100, kMiddleRow), button, button);
    }
    // The local point picks the entry under the pointer, while screenY alone feeds the scrolling
    // rule; a move changes no button.
    void moveTo(QPoint local, int screenY, Qt::MouseButtons held = Qt::LeftButton) {
        SendMouse(files->viewport(), QEvent::MouseMove, local, QPoint(100, screenY), Qt::NoButton, held);
    }
    void moveTo(int entry, int screenY = kMiddleRow, Qt::MouseButtons held = Qt::LeftButton) {
        moveTo(centreOf(entry), screenY, held);
    }
    // After a release no button is held any more.
    void release(int entry, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(files->viewport(), QEvent::MouseButtonRelease, centreOf(entry),
                  QPoint(100, kMiddleRow), button, Qt::NoButton);
    }
    std::string text(int entry) const { return files->text(entry); }
};

// With entries 1 to 20, pressing 3 and moving over 3, 4 and 5 exchanges 3 with 4, then 4 with 5,
// leaving "/p/4", "/p/5", "/p/3" at entries 3 to 5.
TEST(FilesListDragGui, AnyButtonCarriesTheClickedEntryAndTheListShowsTheDragPointer) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        // A new window for each button, so the exchanges checked below start from the unchanged
        // list.
        DragWindow d;
        d.press(3, button);
        EXPECT_EQ(d.files->selectedIndex(), 3);
        EXPECT_EQ(d.window->filesListDrag().dragItem(), 3);
        EXPECT_EQ(d.window->filesListPointer().value(), pointer::Custom);
        EXPECT_EQ(d.files->cursor().shape(), Qt::BitmapCursor);

        // A move over the pressed entry itself exchanges nothing.
        d.moveTo(3, kMiddleRow, button);
        d.moveTo(4, kMiddleRow, button);
        d.moveTo(5, kMiddleRow, button);
        EXPECT_EQ(d.text(3), "/p/4");
        EXPECT_EQ(d.text(4), "/p/5");
        EXPECT_EQ(d.text(5), "/p/3");
        EXPECT_EQ(d.files->selectedIndex(), 5);

        // The release ends the drag but keeps the selection on the entry carried there.
        d.release(5, button);
        EXPECT_FALSE(d.window->filesListDrag().dragActive());
        EXPECT_EQ(d.files->selectedIndex(), 5);
        EXPECT_EQ(d.window->filesListPointer().value(), pointer::Arrow);
        EXPECT_EQ(d.files->cursor().shape(), Qt::ArrowCursor);

        // Moves without a button exchange nothing.
        d.moveTo(1, kMiddleRow, Qt::NoButton);
        EXPECT_EQ(d.text(1), "/p/1");
        EXPECT_EQ(d.text(5), "/p/3");
    }
}

// Entry 4 is given entry 3's text, so an exchange would leave both texts as they are; only
// unchanged texts can pass here.
TEST(FilesListDragGui, EqualTextsAndPlacesOffTheEntriesExchangeNothing) {
    DragWindow d;
    d.files->setText(4, "/p/3");
    d.press(3);
    d.moveTo(4);
    EXPECT_EQ(d.text(3), "/p/3");
    EXPECT_EQ(d.text(4), "/p/3");
    // Held beyond the list's edge, the pointer is over no entry, even where entries lie
    // out of sight.
    d.moveTo(QPoint(d.centreOf(3).x(), d.files->viewport()->height() + 40), 500);
    d.moveTo(QPoint(d.centreOf(3).x(), -30), 200);
    d.release(3);
    // Entries 3 and 4 were checked above; every other entry from 5 on must still hold its own
    // path.
    for (int i = 5; i <= 20; ++i) EXPECT_EQ(d.text(i), "/p/" + std::to_string(i));
}

// Each case puts an anchor entry at the top or bottom, drags from one entry onto the next at a
// given screen row, and checks the scroll. For example, with entry 5 at the top, dragging 6 onto 5
// at row 304 must bring entry 4 wholly into view.
TEST(FilesListDragGui, ScrollsByOneEntryBeyondTheFixedScreenRows) {
    const struct {
        const char* name;
        int anchor;  // the entry at the top (or, when negative, at the bottom) before the drag
        int from, to, screenY;
        int shown;  // the entry that must be visible afterwards, 0: no scrolling at all
    } cases[] = {
        {"entry 1 at row 304", 1, 2, 1, 304, 0},
        {"entry 5 at row 304 shows entry 4", 5, 6, 5, 304, 4},
        {"rows 305 and 364 never scroll", 5, 6, 5, 305, 0},
        {"row 364", 5, 6, 5, 364, 0},
        {"the last entry at row 365", -20, 19, 20, 365, 0},
        {"selecting a partly shown entry does not scroll", -19, 19, 20, kMiddleRow, 0},
        {"the entry before the last at row 365 shows the last", -19, 18, 19, 365, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragWindow d;
        d.files->verticalScrollBar()->setValue(0);
        // A negative anchor means the entry is placed at the bottom: -19 puts entry 19 at the
        // bottom with entry 20 only partly shown.
        const int anchor = c.anchor > 0 ? c.anchor : -c.anchor;
        d.files->scrollTo(d.files->pathModel().index(anchor - 1),
                          c.anchor > 0 ? QAbstractItemView::PositionAtTop
                                       : QAbstractItemView::PositionAtBottom);
        if (c.anchor > 0) {
            // Only a top anchor can be confirmed, because topEntry looks at the top edge.
            ASSERT_EQ(d.topEntry(), anchor);
        }
        if (c.shown != 0) {
            const QRect hidden = d.files->visualRect(d.files->pathModel().index(c.shown - 1));
            // The entry to be shown must start hidden, or the check after the drag would pass
            // without any scroll.
            ASSERT_FALSE(d.files->viewport()->rect().contains(hidden));  // not wholly shown
        }
        // The scroll position before the drag, compared afterwards to tell whether the list
        // scrolled.
        const int scrolled = d.files->verticalScrollBar()->value();
        // Just inside the entry's top edge: the last entry may be only partly shown.
        const QPoint to(d.centreOf(c.to).x(),
                        d.files->visualRect(d.files->pathModel().index(c.to - 1)).top() + 2);

        d.press(c.from);
        d.moveTo(to, c.screenY);
        // The exchange must happen first; scrolling is judged only after an exchange.
        EXPECT_EQ(d.text(c.to), "/p/" + std::to_string(c.from));
        if (c.shown == 0) {
            EXPECT_EQ(d.files->verticalScrollBar()->value(), scrolled);
        } else {
            // The list must have moved, and far enough that the entry is wholly inside the
            // viewport.
            EXPECT_NE(d.files->verticalScrollBar()->value(), scrolled);
            const QRect shown = d.files->visualRect(d.files->pathModel().index(c.shown - 1));
            EXPECT_TRUE(d.files->viewport()->rect().contains(shown)) << shown.y();
        }
    }
}

// A plain move over any of the four lists, on the rows or on the header, turns the custom pointer
// back to the default but leaves the busy pointer alone.
TEST(FilesListDragGui, MovingOverAnyListResetsTheWindowPointerUnlessTheHourglassShows) {
    DragWindow d;
    for (int number : {1, 2, 3, 4}) {
        SCOPED_TRACE(number);
        PathListView* list = d.window->list(number);
        for (QWidget* part : {list->viewport(), list->header()->viewport()}) {
            d.window->pointer().set(pointer::Custom);
            SendMouse(part, QEvent::MouseMove, QPoint(5, 5), QPoint(100, kMiddleRow), Qt::NoButton,
                      Qt::NoButton);
            EXPECT_EQ(d.window->pointer().value(), pointer::Default);
            d.window->pointer().set(pointer::Busy);
            SendMouse(part, QEvent::MouseMove, QPoint(6, 6), QPoint(100, kMiddleRow), Qt::NoButton,
                      Qt::NoButton);
            EXPECT_EQ(d.window->pointer().value(), pointer::Busy);
        }
    }
}

// With the drag image deleted, the press leaves the list pointer at the default instead of the
// custom image, yet the move still carries entry 1 onto entry 2.
TEST(FilesListDragGui, AMissingDragImageKeepsTheListPointerAndTheDrag) {
    DragWindow d;
    std::remove(d.program.path("drag.ico").c_str());
    d.press(1);
    EXPECT_EQ(d.window->filesListPointer().value(), pointer::Default);
    d.moveTo(2);
    EXPECT_EQ(d.text(2), "/p/1");
}

}  // namespace
}  // namespace tally
