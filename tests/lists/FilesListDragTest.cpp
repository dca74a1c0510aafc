#include "lists/FilesListDrag.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::FakeListPointer;

/// A plain list that remembers which entries it was asked to show.
class ScrollRecordingList : public PlainPathList {
public:
    using PlainPathList::PlainPathList;
    void makeVisible(int index) override {
        checkListIndex(index, texts().size());
        shown.push_back(index);
    }
    std::vector<int> shown;
};

constexpr int kMiddleRow = 330;

struct DragDesk {
    ScrollRecordingList files{{"/p/1", "/p/2", "/p/3", "/p/4", "/p/5", "/p/6"}};
    PlainMousePointer window;
    FakeListPointer listPointer;
    FilesListDrag drag{files, window, listPointer, "/opt/tally/drag.ico"};

    /// A press on an entry: the view selects it, the button goes down, the item is clicked.
    void pressOn(int index) {
        files.select(index);
        drag.mouseDown();
        drag.itemClick();
    }
};

TEST(FilesListDrag, CarriesTheClickedEntryThroughTheList) {
    DragDesk d;
    d.pressOn(3);
    EXPECT_TRUE(d.drag.dragActive());
    EXPECT_EQ(d.drag.dragItem(), 3);

    d.drag.mouseMove(3, kMiddleRow);  // still over itself
    d.drag.mouseMove(4, kMiddleRow);
    EXPECT_EQ(d.files.texts(), (std::vector<std::string>{"/p/1", "/p/2", "/p/4", "/p/3", "/p/5", "/p/6"}));
    EXPECT_EQ(d.files.selectedIndex(), 4);
    EXPECT_EQ(d.drag.dragItem(), 4);
    EXPECT_EQ(d.drag.hitItem(), 0);

    d.drag.mouseMove(5, kMiddleRow);
    d.drag.mouseMove(0, kMiddleRow);  // past the last entry
    // A jump exchanges directly with the entry reached; the ones between keep their places.
    d.drag.mouseMove(1, kMiddleRow);
    EXPECT_EQ(d.files.texts(), (std::vector<std::string>{"/p/3", "/p/2", "/p/4", "/p/5", "/p/1", "/p/6"}));
    EXPECT_EQ(d.files.selectedIndex(), 1);

    d.drag.mouseUp();
    EXPECT_FALSE(d.drag.dragActive());
    EXPECT_EQ(d.drag.dragItem(), 1);  // kept after the release
    d.drag.mouseMove(2, kMiddleRow);
    EXPECT_EQ(d.files.text(1), "/p/3");
    EXPECT_TRUE(d.files.shown.empty());
}

TEST(FilesListDrag, MovesWithoutAPressOrOverEqualTextsExchangeNothing) {
    DragDesk d;
    d.drag.mouseMove(2, kMiddleRow);  // no button ever went down
    d.files.setText(4, "/p/3");       // two entries hold the same path
    d.pressOn(3);
    d.drag.mouseMove(4, kMiddleRow);
    d.drag.mouseMove(0, kMiddleRow);
    EXPECT_EQ(d.files.texts(), (std::vector<std::string>{"/p/1", "/p/2", "/p/3", "/p/3", "/p/5", "/p/6"}));
    EXPECT_EQ(d.drag.dragItem(), 3);
}

TEST(FilesListDrag, APressOnTheEmptyAreaDragsTheEntryClickedBefore) {
    DragDesk d;
    d.pressOn(2);
    d.drag.mouseUp();
    d.drag.mouseDown();  // below the last entry: no item click
    d.drag.mouseMove(5, kMiddleRow);
    EXPECT_EQ(d.files.text(5), "/p/2");
    EXPECT_EQ(d.files.text(2), "/p/5");
}

TEST(FilesListDrag, ADraggedEntryThatIsGoneIsNoDrag) {
    DragDesk d;
    d.pressOn(6);
    d.drag.mouseUp();
    d.files.remove(6);
    d.drag.mouseDown();
    d.drag.mouseMove(2, kMiddleRow);
    EXPECT_EQ(d.files.texts(), (std::vector<std::string>{"/p/1", "/p/2", "/p/3", "/p/4", "/p/5"}));
    d.files.clear();
    d.drag.mouseMove(1, kMiddleRow);
    EXPECT_EQ(d.files.count(), 0);
}

TEST(FilesListDrag, ScrollsByOneEntryOnlyBeyondTheFixedRows) {
    const struct {
        const char* name;
        int from, to, screenY;
        std::vector<int> shown;
    } cases[] = {
        {"entry 1 at row 304: nothing above it", 2, 1, 304, {}},
        {"entry 5 at row 304: entry 4 shows", 6, 5, 304, {4}},
        {"far above the rows", 3, 2, -40, {1}},
        {"row 305", 6, 5, 305, {}},
        {"row 364", 2, 3, 364, {}},
        {"the last entry at row 365: nothing below it", 5, 6, 365, {}},
        {"the entry before the last at row 365: the last shows", 4, 5, 365, {6}},
        {"entry 1 at row 365", 2, 1, 365, {2}},
        {"the last entry at row 304", 5, 6, 304, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragDesk d;
        d.pressOn(c.from);
        d.drag.mouseMove(c.to, c.screenY);
        EXPECT_EQ(d.files.shown, c.shown);
        // Without an exchange there is no scrolling, wherever the pointer is.
        d.drag.mouseMove(c.to, c.screenY);
        EXPECT_EQ(d.files.shown, c.shown);
    }
}

TEST(FilesListDrag, TheListShowsTheDragImageFromAClickAndTheArrowFromARelease) {
    DragDesk d;
    d.pressOn(1);
    EXPECT_EQ(d.listPointer.value(), pointer::Custom);
    EXPECT_EQ(d.listPointer.image, "/opt/tally/drag.ico");
    d.drag.mouseUp();
    EXPECT_EQ(d.listPointer.value(), pointer::Arrow);

    // A drag image that cannot be read keeps the pointer; the drag still works.
    d.listPointer.unreadable = "/opt/tally/drag.ico";
    d.listPointer.image.clear();
    d.pressOn(1);
    EXPECT_EQ(d.listPointer.value(), pointer::Arrow);
    d.drag.mouseMove(2, kMiddleRow);
    EXPECT_EQ(d.files.text(2), "/p/1");
}

TEST(FilesListDrag, MovingOverAListResetsTheWindowPointerUnlessTheHourglassShows) {
    const struct {
        int before, after;
    } cases[] = {
        {pointer::Custom, pointer::Default},
        {pointer::Default, pointer::Default},
        {pointer::Busy, pointer::Busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        DragDesk d;
        d.window.set(c.before);
        d.drag.mouseMove(0, kMiddleRow);
        EXPECT_EQ(d.window.value(), c.after);
        PlainMousePointer other;
        other.set(c.before);
        FilesListDrag::ResetWindowPointer(other);
        EXPECT_EQ(other.value(), c.after);
    }
    // The hourglass does not hold the drag back.
    DragDesk d;
    d.window.set(pointer::Busy);
    d.pressOn(1);
    d.drag.mouseMove(2, kMiddleRow);
    EXPECT_EQ(d.files.text(2), "/p/1");
}

}  // namespace
}  // namespace tally
