// DescriptorBudget on Windows: a process's handles are limited only by memory (some
// sixteen million), and the Windows file system keeps no folder open beyond one question,
// so the budget is a fixed, generous one.
#include "platform/DescriptorBudget.h"

namespace tally {
namespace {
constexpr int kHandleBudget = 1 << 16;
}

DescriptorBudget& DescriptorBudget::shared() {
    static DescriptorBudget budget;
    return budget;
}

// Handles are not numbered in a table that grows.
void DescriptorBudget::sizeTableAhead() {}

bool DescriptorBudget::tryKeep() {
    int kept = kept_.load(std::memory_order_relaxed);
    while (kept < ceiling_.load(std::memory_order_relaxed))
        if (kept_.compare_exchange_weak(kept, kept + 1, std::memory_order_relaxed)) return true;
    return false;
}

void DescriptorBudget::releaseKept() { kept_.fetch_sub(1, std::memory_order_relaxed); }

void DescriptorBudget::refresh() {
    total_.store(kHandleBudget, std::memory_order_relaxed);
    ceiling_.store(kHandleBudget / 2, std::memory_order_relaxed);
}

void DescriptorBudget::exhausted() {
    ceiling_.store(kept_.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
}

}  // namespace tally
