// The two "Save Results As Text File" commands. Every line of the saved file ends as
// ctx.listFormat says: CR LF for the window.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton6: the Exist list.
void SaveExistList(CommandContext& ctx);
/// PushButton1: the Missing list.
void SaveMissingList(CommandContext& ctx);

}  // namespace tally
