#include "lists/LoadListCommands.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "lists/DialogSelection.h"
#include "lists/PathHelpers.h"
#include "lists/TextListReader.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"

#include <string>
#include <vector>

namespace tally {
namespace {

// Both buttons run this over their own list; only the list and the tag differ.
void LoadListFromTextFiles(CommandContext& ctx, PathList& list, const char* tag) {
    ErrorTrap trap(tag, ctx.reporter);
    CommonDialog& dialog = ctx.dialog;

    trap.step(100, [&] { dialog.fileName.clear(); });
    trap.step(102, [&] { dialog.flags = kOpenDialogFlags; });
    trap.step(104, [&] { dialog.dialogTitle = "Load List(s) - Hold Ctrl to select multiple list files"; });
    trap.step(106, [&] { dialog.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"; });
    trap.step(108, [&] { dialog.showOpen(); });
    std::vector<std::string> parts;
    trap.step(110, [&] { parts = SplitDialogSelection(dialog.fileName); });
    trap.step(112, [&] { ctx.pointer.set(pointer::Busy); });

    const int highest = static_cast<int>(parts.size()) - 1;
    if (trap.test(114, [&] { return highest == 0; })) {
        std::string path;
        trap.step(116, [&] { path = parts.at(0); });
        trap.step(118, [&] { LoadTextListFile(ctx, list, path); });
    }
    if (trap.test(120, [&] { return highest > 0; })) {
        int first = 1;
        int last = 0;
        trap.step(122, [&] { first = 1; });
        trap.step(124, [&] { last = highest; });
        for (int i = first; i <= last; ++i) {
            std::string path;
            trap.step(128, [&] { path = parts.at(0) + "/" + parts.at(static_cast<std::size_t>(i)); });
            trap.step(130, [&] { path = NormalizeBackslashes(path); });
            trap.step(132, [&] { LoadTextListFile(ctx, list, path); });
        }
    }
    trap.step(136, [&] { ctx.pointer.set(pointer::Default); });
}

}  // namespace

void LoadFileListFromTextFile(CommandContext& ctx) {
    LoadListFromTextFiles(ctx, ctx.files, tags::PushButton3);
}

void LoadFolderListFromTextFile(CommandContext& ctx) {
    LoadListFromTextFiles(ctx, ctx.folders, tags::PushButton12);
}

}  // namespace tally
