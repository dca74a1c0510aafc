#include "platform/PathStore.h"

#include <cstring>

namespace tally {

const char* PathStore::store(std::string_view text) {
    storedBytes_ += text.size();
    liveBytes_ += text.size();
    if (text.empty()) return "";
    if (text.size() > kBlockSize / 4) {
        // A huge entry gets a block of its own, so that it never wastes a shared one.
        auto block = std::make_unique_for_overwrite<char[]>(text.size());
        std::memcpy(block.get(), text.data(), text.size());
        const char* data = block.get();
        // Keep the open shared block last.
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
        return data;
    }
    if (blockUsed_ + text.size() > kBlockSize) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        blockUsed_ = 0;
    }
    char* data = blocks_.back().get() + blockUsed_;
    std::memcpy(data, text.data(), text.size());
    blockUsed_ += text.size();
    return data;
}

void PathStore::append(std::string_view text) {
    entries_.push_back({store(text), text.size()});
}

void PathStore::set(std::size_t row, std::string_view text) {
    liveBytes_ -= entries_[row].size;
    // `text` may point into this store; copy it before blocks can move or be freed.
    const std::string copy(text);
    entries_[row] = {store(copy), copy.size()};
    compactIfMostlyGarbage();
}

void PathStore::remove(std::size_t row) {
    liveBytes_ -= entries_[row].size;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
    compactIfMostlyGarbage();
}

void PathStore::clear() {
    entries_.clear();
    entries_.shrink_to_fit();
    blocks_.clear();
    blockUsed_ = kBlockSize;
    liveBytes_ = storedBytes_ = 0;
}

void PathStore::compactIfMostlyGarbage() {
    if (storedBytes_ < kBlockSize || liveBytes_ * 2 > storedBytes_) return;
    PathStore fresh;
    fresh.reserve(entries_.size());
    for (std::size_t row = 0; row < entries_.size(); ++row) fresh.append(view(row));
    *this = std::move(fresh);
}

}  // namespace tally
