/*
 * Checks how an entry is removed from a path list and how each of the four lists is cleared, with
 * the window's pointer gating the work. Removal goes through a click path or a key path, and the
 * test desk supplies lists, pointer and message box.
 */
#include "lists/ListEditing.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::TestDesk;
using Texts = std::vector<std::string>;

// Removal needs a selection, a pointer that is not the hourglass and, on the key path, the Delete
// key. The hand pointer does not block it: with entry 1 selected, "/a" goes and "/b", "/c" stay.
TEST(RemoveSelectedEntry, RemovesOnlyTheSelectedEntryWhenNotBusy) {
    const struct {
        const char* name;
        int selected;
        int pointerValue;
        // A nonzero code takes the key path, where only kDeleteKeyCode removes anything.
        int keyCode;  // 0: a click or double-click
        Texts expected;
    } cases[] = {
        {"selected, idle", 2, pointer::Default, 0, {"/a", "/c"}},
        {"nothing selected", 0, pointer::Default, 0, {"/a", "/b", "/c"}},
        {"hourglass", 2, pointer::Busy, 0, {"/a", "/b", "/c"}},
        {"hand pointer", 1, pointer::Custom, 0, {"/b", "/c"}},
        {"Delete key", 3, pointer::Default, kDeleteKeyCode, {"/a", "/b"}},
        {"other key", 3, pointer::Default, 'A', {"/a", "/b", "/c"}},
        {"Delete while busy", 3, pointer::Busy, kDeleteKeyCode, {"/a", "/b", "/c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainPathList list({"/a", "/b", "/c"});
        // Zero leaves the list with nothing selected.
        if (c.selected) list.select(c.selected);
        PlainMousePointer pointer;
        pointer.set(c.pointerValue);
        if (c.keyCode) RemoveSelectedEntryOnKey(list, pointer, c.keyCode);
        else RemoveSelectedEntry(list, pointer);
        EXPECT_EQ(list.texts(), c.expected);
    }
}

// Removal goes by the selected position, so only one of two equal paths goes. A second call finds
// no selection, and an empty list stays empty.
TEST(RemoveSelectedEntry, OneOfTwoEqualEntriesGoes) {
    PlainPathList list({"/same", "/same"});
    list.select(2);
    PlainMousePointer pointer;
    RemoveSelectedEntry(list, pointer);
    EXPECT_EQ(list.texts(), Texts{"/same"});
    RemoveSelectedEntry(list, pointer);  // the selection went with the entry
    EXPECT_EQ(list.texts(), Texts{"/same"});
    PlainPathList empty;
    RemoveSelectedEntry(empty, pointer);
    EXPECT_EQ(empty.count(), 0);
}

// Only the Files list keeps its entries while the hourglass shows. The other three clear either
// way, the pointer keeps its value and no message appears.
TEST(ClearList, OnlyTheFilesListWaitsForTheHourglass) {
    for (int pointerValue : {pointer::Default, pointer::Busy}) {
        SCOPED_TRACE(pointerValue);
        TestDesk desk;
        // Two entries each, so a Files list held back by the hourglass still counts 2.
        for (PlainPathList* list : {&desk.files, &desk.folders, &desk.exist, &desk.missing})
            list->appendMany({"/x", "/y"});
        desk.pointer.set(pointerValue);

        ClearFilesList(desk.ctx);
        ClearFoldersList(desk.ctx);
        ClearExistList(desk.ctx);
        ClearMissingList(desk.ctx);

        EXPECT_EQ(desk.files.count(), pointerValue == pointer::Busy ? 2 : 0);
        EXPECT_EQ(desk.folders.count(), 0);
        EXPECT_EQ(desk.exist.count(), 0);
        EXPECT_EQ(desk.missing.count(), 0);
        EXPECT_EQ(desk.pointer.value(), pointerValue);
        EXPECT_TRUE(desk.messages.shown.empty());
    }
}

}  // namespace
}  // namespace tally
