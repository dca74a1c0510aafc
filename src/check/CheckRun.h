// "Start Checking": every Files-list path tested as a file, then every Folders-list path
// as a folder, each appended to the Exist or the Missing list.
#pragma once

namespace tally {

struct CommandContext;

/// PushButton4. The result lists accumulate; the run does not yield.
void StartChecking(CommandContext& ctx);

}  // namespace tally
