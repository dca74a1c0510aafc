/*
 * Frees a folder's descriptor and budget slot; release() takes the descriptor out first, so
 * reset() gives back only the slot.
 */
#include "platform/FolderHandle.h"

#include "platform/DescriptorBudget.h"

namespace tally {

void FolderHandle::reset() {
    if (fd_ >= 0) calls_->close(std::exchange(fd_, -1));
    if (std::exchange(budgeted_, false)) DescriptorBudget::shared().releaseKept();
}

int FolderHandle::release() {
    const int fd = std::exchange(fd_, -1);
    reset();
    return fd;
}

}  // namespace tally
