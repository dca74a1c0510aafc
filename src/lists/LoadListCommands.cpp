/*
 * Runs the two load-list commands. An open dialog asks for one or more list files, the selection
 * is split into paths, and each path is read by LoadTextListFile into the Files or Folders list
 * under the busy pointer. Every step runs through an ErrorTrap under the button's tag with its own
 * numbered label. Overlong lines are reported through the same trap without ending the load.
 */
#include "lists/LoadListCommands.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "lists/DialogSelection.h"
#include "lists/PathHelpers.h"
#include "lists/TextListReader.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"
#include "platform/RuntimeError.h"

#include <string>
#include <vector>

namespace tally {
namespace {

}  // namespace

void ReportLongLine(ErrorTrap& trap, long line) {
    // Reported at the reader call's own label, as its failures are; the load goes on.
    trap.step(trap.label(), [line] {
        // Thrown inside a step, so the trap reports it like any other failure, with
        // errnum::PathFileAccess and the line number the reader passes.
        throw RuntimeError(errnum::PathFileAccess,
                           "Line " + std::to_string(line) + " is longer than 1 MiB: skipped");
    });
}

namespace {

// Both buttons run this over their own list; only the list and the tag differ.
void LoadListFromTextFiles(CommandContext& ctx, PathList& list, const char* tag,
                           const ListFileLoaded& loaded) {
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

    TakeChosenFiles(trap, parts, [&](std::string path) {
        const ListFileSummary summary =
            LoadTextListFile(ctx, list, path, [&](long line) { ReportLongLine(trap, line); });
        // Called only after LoadTextListFile returns, so a throw skips it; an empty callback is
        // never called.
        if (loaded) loaded(path, summary);
    });
    trap.step(136, [&] { ctx.pointer.set(pointer::Default); });
}

}  // namespace

// The window's entry points pass an empty callback.
void LoadFileListFromTextFile(CommandContext& ctx) { LoadFileListFromTextFile(ctx, {}); }

void LoadFolderListFromTextFile(CommandContext& ctx) { LoadFolderListFromTextFile(ctx, {}); }

void LoadFileListFromTextFile(CommandContext& ctx, const ListFileLoaded& loaded) {
    LoadListFromTextFiles(ctx, ctx.files, tags::PushButton3, loaded);
}

void LoadFolderListFromTextFile(CommandContext& ctx, const ListFileLoaded& loaded) {
    LoadListFromTextFiles(ctx, ctx.folders, tags::PushButton12, loaded);
}

}  // namespace tally
