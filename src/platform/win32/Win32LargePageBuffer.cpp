// LargePageBuffer on Windows: large pages need a privilege the program never asks for, so
// the buffer is ordinary committed memory, taken in one piece.
#include "platform/LargePageBuffer.h"

#include <new>
#include <utility>
#include <windows.h>

namespace tally {

LargePageBuffer::LargePageBuffer()
    : data_(static_cast<char*>(::VirtualAlloc(nullptr, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {
    if (data_ == nullptr) throw std::bad_alloc();
}

LargePageBuffer::~LargePageBuffer() {
    if (data_) ::VirtualFree(data_, 0, MEM_RELEASE);
}

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
}

}  // namespace tally
