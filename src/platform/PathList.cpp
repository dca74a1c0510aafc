#include "platform/PathList.h"

#include "platform/RuntimeError.h"

namespace tally {

void checkListIndex(int index, std::size_t count) {
    if (index < 1 || static_cast<std::size_t>(index) > count)
        throw RuntimeError(errnum::IndexOutOfBounds, "Index out of bounds");
}

void PathList::appendPacked(std::string_view bytes, std::span<const std::size_t> ends) {
    std::vector<std::string> texts;
    texts.reserve(ends.size());
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        texts.emplace_back(bytes.substr(start, end - start));
        start = end;
    }
    appendMany(std::move(texts));
}

}  // namespace tally
