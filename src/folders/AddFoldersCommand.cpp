#include "folders/AddFoldersCommand.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "folders/SubfolderWalk.h"
#include "lists/PathHelpers.h"
#include "platform/FolderBrowser.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"
#include "platform/PathSyntax.h"
#include "platform/SettingsStore.h"
#include "platform/Yield.h"

#include <string>

namespace tally {

void AddFoldersToList(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton10, ctx.reporter);
    std::string startFolder;
    std::string chosen;
    trap.step(100, [&] {
        startFolder = ctx.settings.getSetting(kSettingsApplication, kProductName, kLastFolderDotKey, "");
    });
    trap.step(100, [&] { chosen = ctx.folderBrowser.browseForFolder("Please select folder:", startFolder); });
    if (trap.test(102, [&] { return chosen.empty(); })) return;

    trap.step(104, [&] { ctx.pointer.set(pointer::Busy); });
    FolderCollection collection;
    // "/" becomes "//" here; the normalising below makes it "/" again.
    trap.step(106, [&] { collection.push_back(chosen + kSeparator); });
    // With -0 every name survives the results, so the name screen keeps none out.
    const bool anyName = ctx.listFormat == ListFormat::NulTerminated;
    trap.step(108, [&] { GetSubDirectories2016({ctx.fs, ctx.yield, ctx.reporter, anyName, ctx.refusalsTold}, collection, true); });
    for (std::string& folder : collection) {
        // A tree of a million folders takes a while to list as well.
        ctx.yield.yield();
        trap.step(112, [&] { ctx.folders.append(NormalizeBackslashes(folder)); });
    }
    trap.step(114, [&] { ctx.pointer.set(pointer::Default); });
}

}  // namespace tally
