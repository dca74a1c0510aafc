#include "lists/DropIntake.h"

#include "app/CommandContext.h"

namespace tally {

void TakeInDrop(CommandContext&, const std::vector<std::string>&) {}

}  // namespace tally
