// Files and folders dropped on the Files list.
#pragma once

#include <string>
#include <vector>

namespace tally {

struct CommandContext;

/// ListView1_OLEDragDrop: the dropped local paths, in the order the drag source gave them.
void TakeInDrop(CommandContext& ctx, const std::vector<std::string>& paths);

}  // namespace tally
