#include "samples/SampleRecord.h"

#include "app/CommandContext.h"

namespace tally {

void RecordSampleFiles(CommandContext&) {}

}  // namespace tally
