// Reading and writing through plain file descriptors, the pieces every file of the
// program's own is made of.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>

namespace tally {

/// Writes all of `data`, going on after short writes and interruptions; raises
/// RuntimeError on failure.
void WriteAll(int fd, const char* data, std::size_t size);

/// An input file over a descriptor it owns and closes.
class FdInputFile : public InputFile {
public:
    explicit FdInputFile(int fd) : fd_(fd) {}
    ~FdInputFile() override;
    FdInputFile(const FdInputFile&) = delete;
    FdInputFile& operator=(const FdInputFile&) = delete;
    std::size_t read(char* buffer, std::size_t size) override;

private:
    int fd_;
};

}  // namespace tally
