#include "folders/AddFoldersCommand.h"

#include "app/CommandContext.h"

namespace tally {

void AddFoldersToList(CommandContext&) {}

}  // namespace tally
