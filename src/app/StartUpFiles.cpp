/*
 * Runs the first start-up steps under one trap: the skin, the hand pointer when its file is
 * present, the occasional home page, and the sample record while no snapshot setting is stored.
 * Each step carries its label. The skin and pointer steps run while a Concerning for their file is
 * in scope, and a failed step does not stop the ones after it.
 */
#include "app/StartUpFiles.h"

#include "app/CommandContext.h"
#include "app/ErrorTrap.h"
#include "app/HomePage.h"
#include "app/Product.h"
#include "check/ExistenceTests.h"
#include "platform/PathSyntax.h"
#include "platform/SettingsStore.h"
#include "samples/SampleRecord.h"

namespace tally {

void TakeUpStartUpFiles(ErrorTrap& trap, CommandContext& ctx, RandomSource& random,
                        const std::function<void(const std::string&)>& applySkin,
                        const std::function<void(const std::string&)>& loadPointer) {
    const auto snapshotIsEmpty = [&] {
        return ctx.settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "").empty();
    };
    const std::string skinFile = JoinPath(ctx.applicationPath, "x/o.cjs");
    const std::string pointerFile = JoinPath(ctx.applicationPath, "HAND-M.CUR");
    {
        const ErrorTrap::Concerning about(trap, skinFile);
        trap.step(100, [&] { applySkin(skinFile); });
    }
    if (trap.test(104, [&] { return FileIsPresent(ctx.fs, pointerFile); })) {
        const ErrorTrap::Concerning about(trap, pointerFile);
        trap.step(106, [&] { loadPointer(pointerFile); });
    }
    trap.step(108, [&] { OpenHomePageAtRandom(random, ctx.shell); });
    // The snapshot setting is read afresh before each try, so the try at label 124 runs only when
    // the one at 108 left it empty.
    if (trap.test(108, snapshotIsEmpty)) trap.step(108, [&] { RecordSampleFiles(ctx); });
    if (trap.test(124, snapshotIsEmpty)) trap.step(124, [&] { RecordSampleFiles(ctx); });
}

}  // namespace tally
