// Files and folders dropped on the Files list.
#pragma once

#include <string>
#include <vector>

namespace tally {

struct CommandContext;

/// ListView1_OLEDragDrop: takes in the dropped local paths, in the order the drag source
/// gave them, at the end of the Files list. A file goes in exactly as delivered. A folder
/// goes in as the files of its whole tree, walked on its own, in the walk's order: never a
/// folder path, no name beginning with "~", no file whose attribute value is exactly 34
/// (hidden + archive). A path that fails is reported as an "Application Error" and the
/// drop goes on with the next one; what went in stays.
void TakeInDrop(CommandContext& ctx, const std::vector<std::string>& paths);

}  // namespace tally
