#include "lists/LoadListCommands.h"

#include "app/CommandContext.h"

namespace tally {

void LoadFileListFromTextFile(CommandContext&) {}
void LoadFolderListFromTextFile(CommandContext&) {}

}  // namespace tally
