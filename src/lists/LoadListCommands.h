// "Load File List From Text File" and "Load Folder List From Text File".
#pragma once

namespace tally {

struct CommandContext;

/// PushButton3: list files into the Files list.
void LoadFileListFromTextFile(CommandContext& ctx);
/// PushButton12: list files into the Folders list.
void LoadFolderListFromTextFile(CommandContext& ctx);

}  // namespace tally
