/*
 * Carries out the two sample commands. The files command reads the scrambled Snapshot setting and
 * unscrambles it. It then adds each recorded path that is present and not yet listed, asks whether
 * to open the Samples folder, and appends two more sample paths. The folders command appends two
 * folder paths. Each command runs its steps under an ErrorTrap tagged with its own button, so a
 * throwing step is reported with its step number and the later steps still run.
 */
#include "samples/SampleCommands.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "check/ExistenceTests.h"
#include "lists/PathHelpers.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"
#include "platform/PathSyntax.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "samples/SampleRecord.h"
#include "samples/Scrambling.h"

#include <string>

namespace tally {

void LoadSampleFiles(CommandContext& ctx, PathList& list) {
    const std::string stored =
        ctx.settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "");
    // An empty setting unscrambles to the empty text, which SplitSampleRecord turns into no paths;
    // nothing is added, but the question is still asked.
    const std::string record = UnscrambleText(stored, kScramblingKey, ctx.yield);
    for (const std::string& path : SplitSampleRecord(record)) {
        // Each recorded path is checked on its own, so a sample deleted since it was recorded is
        // skipped, and a path already in the list is never added a second time.
        if (FileIsPresent(ctx.fs, path) && !ListContains(list, path)) list.append(path);
    }
    const MessageAnswer answer = ctx.messages.show(kOpenSamplesFolderQuestion, ctx.appTitle,
                                                   MessageButtons::YesNo, MessageIcon::None);
    if (answer == MessageAnswer::Yes) ctx.shell.openFolder(JoinPath(ctx.applicationPath, "Samples/"));
}

void LoadSampleFilesCommand(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton8, ctx.reporter);
    trap.step(100, [&] { LoadSampleFiles(ctx, ctx.files); });
    // These two paths are appended with neither the presence check nor the ListContains check used
    // for the recorded samples.
    trap.step(110, [&] { ctx.files.append(JoinPath(ctx.applicationPath, "Samples/fake1.txt")); });
    trap.step(112, [&] { ctx.files.append(JoinPath(ctx.applicationPath, "Samples/fake2.txt")); });
}

void LoadSampleFoldersCommand(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton14, ctx.reporter);
    trap.step(100, [&] { ctx.folders.append(JoinPath(ctx.applicationPath, "t")); });
    trap.step(102, [&] { ctx.folders.append(JoinPath(ctx.applicationPath, "FakeFolder")); });
}

}  // namespace tally
