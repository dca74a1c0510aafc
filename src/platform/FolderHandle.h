// A folder held open so that the names in it are looked up relative to it: one lookup
// instead of one per component of a path, and no link followed on the way unless asked.
#pragma once

#include "platform/SystemCalls.h"

#include <utility>

namespace tally {

/// The one owner of a folder's descriptor and, when it has one, of the slot it takes in the
/// process's descriptor budget (DescriptorBudget): both are given back when it goes.
/// Handed on by moving; a walk shares one between the folders found in it.
class FolderHandle {
public:
    FolderHandle() = default;
    /// Takes `fd` (opened through `calls`); `budgeted` when a slot was taken for it.
    FolderHandle(SystemCalls& calls, int fd, bool budgeted) : calls_(&calls), fd_(fd), budgeted_(budgeted) {}
    ~FolderHandle() { reset(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&& other) noexcept
        : calls_(other.calls_), fd_(std::exchange(other.fd_, -1)), budgeted_(std::exchange(other.budgeted_, false)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            reset();
            calls_ = other.calls_;
            fd_ = std::exchange(other.fd_, -1);
            budgeted_ = std::exchange(other.budgeted_, false);
        }
        return *this;
    }

    bool isOpen() const { return fd_ >= 0; }
    /// The descriptor, for the calls asked relative to the folder; it stays owned here.
    int fd() const { return fd_; }
    /// Whether it holds a slot of the budget (a folder kept beyond one question).
    bool budgeted() const { return budgeted_; }
    /// Hands the descriptor to the caller, who closes it; the slot is given back.
    int release();
    /// Closes the folder and gives back its slot.
    void reset();

private:
    SystemCalls* calls_ = nullptr;
    int fd_ = -1;
    bool budgeted_ = false;
};

}  // namespace tally
