// A fixed-size buffer laid on large pages where the system offers them.
#pragma once

#include <cstddef>

namespace tally {

/// kSize bytes, aligned to kSize and marked for transparent huge pages. A reader that
/// keeps dozens of its read buffers alive faults each one in at once instead of page by
/// page; where huge pages are off it is ordinary memory. Move-only; never null unless
/// moved from. Raises std::bad_alloc when no memory is left.
class LargePageBuffer {
public:
    static constexpr std::size_t kSize = std::size_t{2} << 20;

    LargePageBuffer();
    ~LargePageBuffer();
    LargePageBuffer(LargePageBuffer&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    LargePageBuffer& operator=(LargePageBuffer&& other) noexcept;
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    char* data() const { return data_; }

private:
    char* data_;
};

}  // namespace tally
