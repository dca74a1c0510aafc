#include "lists/AddFilesCommand.h"

#include "app/CommandContext.h"

namespace tally {

void AddFilesToList(CommandContext&) {}

}  // namespace tally
