// The record of the shipped sample files, kept scrambled in the Snapshot setting.
#pragma once

#include <string>
#include <vector>

namespace tally {

struct CommandContext;

/// Lists the Samples folder beside the program and stores the full paths of its files,
/// joined by "|" and scrambled, as the Snapshot setting (the empty text when there are
/// none). No trap of its own: the caller's trap reports a failure, and nothing is stored.
void RecordSampleFiles(CommandContext& ctx);

/// The paths of an unscrambled record: the text split at every "|"; the empty text holds
/// no path at all.
std::vector<std::string> SplitSampleRecord(const std::string& record);

}  // namespace tally
