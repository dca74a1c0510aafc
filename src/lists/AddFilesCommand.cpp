/*
 * Runs the "Add Files To List" command: sets up the shared open dialog, shows it, splits what was
 * chosen and appends each path to the end of the Files list. Each step runs under an ErrorTrap
 * tagged PushButton5 with its own label. Only the dialog's too-small-buffer error is handled
 * apart, with a message.
 */
#include "lists/AddFilesCommand.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "lists/DialogSelection.h"
#include "lists/PathHelpers.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"
#include "platform/RuntimeError.h"

#include <string>
#include <vector>

namespace tally {

void AddFilesToList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton5, ctx.reporter);
    CommonDialog& dialog = ctx.dialog;

    // Cleared first so that an empty name after the dialog means nothing was chosen, not a name
    // left from an earlier use.
    trap.step(100, [&] { dialog.fileName.clear(); });
    trap.step(102, [&] { dialog.flags = kOpenDialogFlags; });
    trap.step(104, [&] { dialog.dialogTitle = "Add File(s) - Hold Ctrl or Shift to select multiple files"; });
    trap.step(106, [&] { dialog.filter = "All Files (*.*;*.*)|*.*;*.*|"; });

    // A selection that does not fit the dialog's buffer gets its own message instead of
    // the error report, and the command ends: nothing has been added at that point.
    bool tooManyFiles = false;
    trap.step(108, [&] {
        try {
            dialog.showOpen();
        } catch (const RuntimeError& e) {
            if (e.number() != errnum::DialogBufferTooSmall) throw;
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        ctx.messages.show("You've selected too many files to add.\r\r"
                          "Please try adding via the \"Add All\" button.",
                          ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        return;
    }

    // An empty name (cancelled) ends the command with nothing added.
    if (trap.test(110, [&] { return dialog.fileName.empty(); })) return;
    std::vector<std::string> parts;
    trap.step(112, [&] { parts = SplitDialogSelection(dialog.fileName); });

    // One part is added as returned; several as folder joined to each name, in the dialog's order.
    TakeChosenFiles(trap, parts, [&](std::string path) { ctx.files.append(std::move(path)); });
}

}  // namespace tally
