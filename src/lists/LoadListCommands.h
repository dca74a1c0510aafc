// "Load File List From Text File" and "Load Folder List From Text File".
#pragma once

#include "lists/TextListReader.h"

#include <functional>
#include <string>

namespace tally {

struct CommandContext;
class ErrorTrap;

/// Told of each list file a load command handed to LoadTextListFile and got back from
/// without a failure, in the order they were read: the path as the reader was given it
/// and what the reader noticed (a file not found gives an empty summary). A file whose
/// load failed is reported by the command's error trap instead and is not told.
using ListFileLoaded = std::function<void(const std::string& path, const ListFileSummary& summary)>;

/// A list line longer than kLongestListLine, reported by `trap` at its current label
/// (the reader call's); the load goes on with the next line.
void ReportLongLine(ErrorTrap& trap, long line);

/// PushButton3: list files into the Files list.
void LoadFileListFromTextFile(CommandContext& ctx);
/// PushButton12: list files into the Folders list.
void LoadFolderListFromTextFile(CommandContext& ctx);

/// The same commands for a caller that wants to hear of each list file read: the window
/// has no use for it, a command line tells its user what the files looked like.
void LoadFileListFromTextFile(CommandContext& ctx, const ListFileLoaded& loaded);
void LoadFolderListFromTextFile(CommandContext& ctx, const ListFileLoaded& loaded);

}  // namespace tally
