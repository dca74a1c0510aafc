// "Add Files To List": files picked in the open dialog appended to the Files list.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton5.
void AddFilesToList(CommandContext& ctx);

}  // namespace tally
