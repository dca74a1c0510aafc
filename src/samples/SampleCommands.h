// "Load Sample/Example Files" and "Load Sample/Example Folders".
#pragma once

namespace tally {

struct CommandContext;

/// PushButton8.
void LoadSampleFilesCommand(CommandContext& ctx);
/// PushButton14.
void LoadSampleFoldersCommand(CommandContext& ctx);

}  // namespace tally
