#include "samples/SampleCommands.h"

#include "app/CommandContext.h"

namespace tally {

void LoadSampleFilesCommand(CommandContext&) {}
void LoadSampleFoldersCommand(CommandContext&) {}

}  // namespace tally
