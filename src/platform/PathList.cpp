/*
 * Holds the index check every list uses and a default batch append from views, which turns the
 * views into owned strings and passes them on.
 */
#include "platform/PathList.h"

#include "platform/RuntimeError.h"

namespace tally {

void checkListIndex(int index, std::size_t count) {
    if (index < 1 || static_cast<std::size_t>(index) > count)
        throw RuntimeError(errnum::IndexOutOfBounds, "Index out of bounds");
}

void PathList::appendViews(std::span<const std::string_view> texts) {
    // Builds the whole vector first, so the list gets one appendMany call, not one append per
    // entry.
    appendMany(std::vector<std::string>(texts.begin(), texts.end()));
}

}  // namespace tally
