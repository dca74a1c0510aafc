// The test hook of a save's stages, one for every platform's saver: a test stops a save at
// the same points on Linux and on Windows.
#include "platform/FileReplacement.h"

#include <atomic>

namespace tally {
namespace {

// Set by a test's main thread while saves may run on others.
std::atomic<void (*)(ReplacementStage)> stageHook{nullptr};

}  // namespace

void ReplacementStageReached(ReplacementStage stage) {
    if (const auto hook = stageHook.load()) hook(stage);
}

void SetReplacementStageHook(void (*hook)(ReplacementStage)) { stageHook.store(hook); }

}  // namespace tally
