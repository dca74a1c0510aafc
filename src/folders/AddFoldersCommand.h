// "Add Folders/Subfolders To List": a folder and every folder below it.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton10.
void AddFoldersToList(CommandContext& ctx);

}  // namespace tally
