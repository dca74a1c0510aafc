/*
 * Implements PlainPathList on a vector of strings. Each indexed call checks the 1-based index
 * before reading the 0-based vector, and remove and clear keep the selection in step with the
 * entries.
 */
#include "platform/PlainPathList.h"

#include <algorithm>

namespace tally {

std::string PlainPathList::text(int index) const {
    checkListIndex(index, texts_.size());
    return texts_[index - 1];
}

void PlainPathList::copyText(int index, std::string& into) const {
    checkListIndex(index, texts_.size());
    into.assign(texts_[index - 1]);
}

void PlainPathList::setText(int index, std::string text) {
    checkListIndex(index, texts_.size());
    texts_[index - 1] = std::move(text);
}

void PlainPathList::appendMany(std::vector<std::string> texts) {
    // An empty list takes over the batch's own vector, so no entry is moved one by one.
    if (texts_.empty()) {
        texts_ = std::move(texts);
        return;
    }
    texts_.insert(texts_.end(), std::make_move_iterator(texts.begin()),
                  std::make_move_iterator(texts.end()));
}

void PlainPathList::appendViews(std::span<const std::string_view> texts) {
    // Grows to at least twice the capacity when the batch does not fit: capacity 10, size 8 and 5
    // texts reserve max(13, 20) = 20.
    if (texts.size() > texts_.capacity() - texts_.size())
        texts_.reserve(std::max(texts_.size() + texts.size(), 2 * texts_.capacity()));
    for (const std::string_view text : texts) texts_.emplace_back(text);
}

void PlainPathList::remove(int index) {
    checkListIndex(index, texts_.size());
    texts_.erase(texts_.begin() + (index - 1));
    // Removing the selected entry clears the selection, and removing one above it shifts it down:
    // selected 5, remove 2, selected becomes 4.
    if (selected_ == index) selected_ = 0;
    else if (selected_ > index) --selected_;
}

void PlainPathList::clear() {
    texts_.clear();
    selected_ = 0;
}

void PlainPathList::select(int index) {
    checkListIndex(index, texts_.size());
    selected_ = index;
}

}  // namespace tally
