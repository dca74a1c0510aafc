#include "check/SaveResultsCommands.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/ExistenceTests.h"
#include "check/ResultsWriter.h"
#include "platform/CommonDialog.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"
#include "platform/Yield.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tally {
namespace {

// Both buttons run this over their own list; only the list and the tag differ.
//
// The lines go to a temporary file and reach the chosen file only when every line was
// written, so a save that fails (refused, disk full, folder gone, the list shortened by
// another command during a yield) reports that once, ends there and leaves any earlier
// file exactly as it was.
void SaveResultsList(CommandContext& ctx, PathList& list, const char* tag) {
    ErrorTrap trap(tag, ctx.reporter);
    CommonDialog& dialog = ctx.dialog;

    trap.step(106, [&] { dialog.fileName.clear(); });
    trap.step(108, [&] { dialog.flags = kOpenDialogFlags; });
    trap.step(110, [&] { dialog.dialogTitle = "Save"; });
    trap.step(112, [&] { dialog.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"; });
    trap.step(114, [&] { dialog.showSave(); });
    std::string name;
    trap.step(116, [&] { name = dialog.fileName; });
    if (trap.test(118, [&] { return name.empty(); })) return;

    // Unanswered (the question itself failed) counts as not Yes.
    MessageAnswer answer = MessageAnswer::Ok;
    if (trap.test(120, [&] { return FileIsPresent(ctx.fs, name); })) {
        trap.step(122, [&] {
            answer = ctx.messages.show("Are you sure you wish to overwrite " + name + " ?",
                                       ctx.appTitle, MessageButtons::YesNo, MessageIcon::None);
        });
    } else {
        trap.step(124, [&] { answer = MessageAnswer::Yes; });
    }
    if (trap.test(126, [&] { return answer != MessageAnswer::Yes; })) return;

    trap.step(128, [&] { ctx.pointer.set(pointer::Busy); });
    {
        const ErrorTrap::Concerning about(trap, name);
        std::unique_ptr<OutputFile> file;
        trap.step(130, [&] { file = ctx.fs.replaceFile(name); });
        WriteResultsFile(ctx, trap, list, std::move(file));
    }
    trap.step(142, [&] { ctx.pointer.set(pointer::Default); });
}

}  // namespace

void WriteResultsFile(CommandContext& ctx, ErrorTrap& trap, const PathList& list,
                      std::unique_ptr<OutputFile> file) {
    std::optional<ResultsWriter> writer;
    bool everyLineWritten = false;
    int count = 0;
    if (file) {
        trap.step(132, [&] {
            writer.emplace(*file, ctx.listFormat);
            count = list.count();
            everyLineWritten = true;
        });
    }
    std::string line;  // one buffer for every entry: no allocation per line
    for (int i = 1; i <= count && everyLineWritten; ++i) {
        trap.step(134, [&] { ctx.yield.yield(); });
        everyLineWritten = false;
        trap.step(136, [&] {
            list.copyText(i, line);
            writer->writeLine(line);
            everyLineWritten = true;
        });
    }
    FinishResultsFile(ctx, trap, writer, file, everyLineWritten);
}

void FinishResultsFile(CommandContext& ctx, ErrorTrap& trap, std::optional<ResultsWriter>& writer,
                       std::unique_ptr<OutputFile>& file, bool everyLineWritten) {
    std::vector<std::string> notices;
    trap.step(140, [&] {
        if (everyLineWritten) writer->commit();
        if (file) notices = file->notices();
        writer.reset();
        file.reset();
    });
    // What the save set right of an earlier one that was stopped half-way (a copy of the
    // file's old content put back or removed) is told, so the user knows where it went.
    for (const std::string& notice : notices)
        trap.step(140, [&] {
            ctx.messages.show(notice, ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        });
}

void SaveExistList(CommandContext& ctx) { SaveResultsList(ctx, ctx.exist, tags::PushButton6); }

void SaveMissingList(CommandContext& ctx) { SaveResultsList(ctx, ctx.missing, tags::PushButton1); }

}  // namespace tally
