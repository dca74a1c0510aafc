// The two "Save Results As Text File" commands. Every line of the saved file ends as
// ctx.listFormat says: CR LF for the window.
#pragma once

#include "check/ResultsWriter.h"

#include <memory>
#include <optional>

#include <memory>

namespace tally {

struct CommandContext;
class ErrorTrap;
class OutputFile;
class PathList;

/// PushButton6: the Exist list.
void SaveExistList(CommandContext& ctx);
/// PushButton1: the Missing list.
void SaveMissingList(CommandContext& ctx);

/// The writing steps of both (132-140), over a file the caller has opened under `trap`:
/// every entry of `list` as a line, then commit; nothing is committed after a failed line.
/// `file` may be null when opening failed; it is closed on every way out.
/// Their last step (140): puts `file` in place when `everyLineWritten` (else drops it),
/// closes it, and tells what the save set right of an earlier one stopped half-way.
void FinishResultsFile(CommandContext& ctx, ErrorTrap& trap, std::optional<ResultsWriter>& writer,
                       std::unique_ptr<OutputFile>& file, bool everyLineWritten);

void WriteResultsFile(CommandContext& ctx, ErrorTrap& trap, const PathList& list,
                      std::unique_ptr<OutputFile> file);

}  // namespace tally
