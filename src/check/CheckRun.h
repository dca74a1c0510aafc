// "Start Checking": every Files-list path tested as a file, then every Folders-list path
// as a folder, each appended to the Exist or the Missing list.
#pragma once

#include "platform/RuntimeError.h"

#include <string>

namespace tally {

struct CommandContext;

/// The paths of a run that the file system could not tell about (listed as missing), for
/// the one report at the run's end.
struct UnansweredPaths {
    long count = 0;
    std::string first;
    int firstError = 0;
    void note(const std::string& path, int error);
};

/// That report (label 126): how many, and the first with the reason it gave.
RuntimeError UnansweredReport(const UnansweredPaths& unanswered);

/// PushButton4. The result lists accumulate; the run does not yield.
void StartChecking(CommandContext& ctx);

}  // namespace tally
