// "Help": where to ask questions.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton7.
void ShowHelp(CommandContext& ctx);

}  // namespace tally
