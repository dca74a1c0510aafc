// "Add Folders/Subfolders To List": a folder and every folder below it.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton10: asks for a folder, starting at the LastFolderDot setting, and appends it
/// and every folder below it, breadth-first, to the Folders list, each ending with "/".
/// Cancelling changes nothing; the pointer shows busy while the walk runs.
void AddFoldersToList(CommandContext& ctx);

}  // namespace tally
