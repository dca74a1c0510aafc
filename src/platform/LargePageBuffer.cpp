#include "platform/LargePageBuffer.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace tally {

LargePageBuffer::LargePageBuffer() {
    // Twice the size, then the unaligned ends given back: a huge page needs its whole
    // aligned range inside one mapping.
    const std::size_t span = 2 * kSize;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kSize - 1) & ~(std::uintptr_t{kSize} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + span - (aligned + kSize);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + kSize), tail);
    data_ = reinterpret_cast<char*>(aligned);
    ::madvise(data_, kSize, MADV_HUGEPAGE);  // advice only: without it the pages are small
}

LargePageBuffer::~LargePageBuffer() {
    if (data_) ::munmap(data_, kSize);
}

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
}

}  // namespace tally
