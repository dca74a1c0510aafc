// The record of the shipped sample files, kept scrambled in the Snapshot setting.
#pragma once

namespace tally {

struct CommandContext;

/// Lists the Samples folder and stores the scrambled record as the Snapshot setting.
void RecordSampleFiles(CommandContext& ctx);

}  // namespace tally
