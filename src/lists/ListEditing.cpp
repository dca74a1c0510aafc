/*
 * Removes single entries from a path list on a mouse gesture or the Delete key, and clears each of
 * the four lists from its own button. Each removal first returns early while the pointer is busy
 * or the list is empty. Each clear runs as step 100 of an ErrorTrap under its button's tag, and
 * only the Files clear also waits out the busy pointer.
 */
#include "lists/ListEditing.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"

namespace tally {

void RemoveSelectedEntry(PathList& list, const MousePointer& pointer) {
    if (pointer.busy()) return;
    if (list.count() == 0) return;
    const int selected = list.selectedIndex();
    // Indexes start at 1, so an index of 0 or less means nothing is selected and nothing is
    // removed.
    if (selected > 0) list.remove(selected);
}

void RemoveSelectedEntryOnKey(PathList& list, const MousePointer& pointer, int keyCode) {
    if (keyCode != kDeleteKeyCode) return;
    if (pointer.busy()) return;
    if (list.count() == 0) return;
    // Someone using the keyboard alone moves a focus frame that need not select: the key
    // acts on the entry they are on.
    const int entry = list.selectedIndex() > 0 ? list.selectedIndex() : list.focusedIndex();
    // The focused entry is used only when nothing is selected; 0 or less from both removes
    // nothing.
    if (entry > 0) list.remove(entry);
}

void ClearFilesList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton11, ctx.reporter);
    trap.step(100, [&] {
        if (!ctx.pointer.busy()) ctx.files.clear();
    });
}

void ClearFoldersList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton13, ctx.reporter);
    trap.step(100, [&] { ctx.folders.clear(); });
}

void ClearExistList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton9, ctx.reporter);
    trap.step(100, [&] { ctx.exist.clear(); });
}

void ClearMissingList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton2, ctx.reporter);
    trap.step(100, [&] { ctx.missing.clear(); });
}

}  // namespace tally
