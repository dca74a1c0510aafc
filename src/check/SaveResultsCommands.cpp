#include "check/SaveResultsCommands.h"

#include "app/CommandContext.h"

namespace tally {

void SaveExistList(CommandContext&) {}
void SaveMissingList(CommandContext&) {}

}  // namespace tally
