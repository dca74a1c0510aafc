// Compact storage for a long list of paths: the bytes of all entries packed into large
// blocks, with one small record per entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tally {

/// About 16 bytes of overhead per entry instead of a std::string's 32 plus its own heap
/// block, which keeps a list of a million paths well inside the memory budget. Entries are
/// addressed by 0-based row; callers check bounds.
class PathStore {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view view(std::size_t row) const { return {entries_[row].data, entries_[row].size}; }
    std::string text(std::size_t row) const { return std::string(view(row)); }

    void append(std::string_view text);
    void set(std::size_t row, std::string_view text);
    void remove(std::size_t row);
    void clear();
    /// Room for at least this many entries; grows geometrically, so that reserving a little
    /// more for every batch never copies the whole index again and again.
    void reserve(std::size_t entries) {
        if (entries > entries_.capacity()) entries_.reserve(std::max(entries, 2 * entries_.capacity()));
    }

private:
    struct Entry {
        const char* data;
        std::size_t size;
    };
    const char* store(std::string_view text);
    void compactIfMostlyGarbage();

    static constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = kBlockSize;  // no open block yet
    std::size_t liveBytes_ = 0;
    std::size_t storedBytes_ = 0;
};

}  // namespace tally
