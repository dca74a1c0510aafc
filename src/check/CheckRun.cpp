#include "check/CheckRun.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/ExistenceTests.h"
#include "platform/MessageBox.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"

#include <string>

namespace tally {

void StartChecking(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton4, ctx.reporter);
    const auto say = [&](const char* text) {
        ctx.messages.show(text, ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
    };

    if (!trap.test(100, [&] { return ctx.files.count() > 0 || ctx.folders.count() > 0; })) {
        trap.step(132, [&] { say("No files or folders added."); });
        return;
    }
    trap.step(102, [&] { ctx.pointer.set(pointer::Busy); });

    int fileCount = 0;
    trap.step(104, [&] { fileCount = ctx.files.count(); });
    for (int i = 1; i <= fileCount; ++i) {
        std::string text;
        trap.step(106, [&] { text = ctx.files.text(i); });
        if (trap.test(108, [&] { return FileIsPresent(ctx.fs, text); }))
            trap.step(110, [&] { ctx.exist.append(text); });
        else
            trap.step(112, [&] { ctx.missing.append(text); });
    }

    int folderCount = 0;
    trap.step(116, [&] { folderCount = ctx.folders.count(); });
    for (int i = 1; i <= folderCount; ++i) {
        std::string text;
        trap.step(118, [&] { text = ctx.folders.text(i); });
        if (trap.test(120, [&] { return FolderIsPresent(ctx.fs, text); }))
            trap.step(122, [&] { ctx.exist.append(text); });
        else
            trap.step(124, [&] { ctx.missing.append(text); });
    }

    trap.step(128, [&] { ctx.pointer.set(pointer::Default); });
    trap.step(130, [&] { say("Done."); });
}

}  // namespace tally
