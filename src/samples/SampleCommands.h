// "Load Sample/Example Files" and "Load Sample/Example Folders".
#pragma once

namespace tally {

class PathList;
struct CommandContext;

/// The question asked after the recorded sample files were loaded.
inline constexpr const char* kOpenSamplesFolderQuestion =
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?";

/// Adds to `list` every file of the Snapshot record that exists and is not listed yet, in
/// recorded order, then offers to open the Samples folder. No trap of its own.
void LoadSampleFiles(CommandContext& ctx, PathList& list);

/// PushButton8: the recorded samples, then the two sample paths that never exist.
void LoadSampleFilesCommand(CommandContext& ctx);
/// PushButton14: one sample folder that exists and one that does not, every time.
void LoadSampleFoldersCommand(CommandContext& ctx);

}  // namespace tally
