// How many descriptors the engine may hold at once, derived from the process's open-file
// limit, so that a walk or a check on any tree, at any width, never runs out of them.
#pragma once

#include <atomic>

namespace tally {

class DescriptorBudget {
public:
    static DescriptorBudget& shared();

    /// The soft open-file limit less the descriptors open when first asked and a reserve
    /// for the files the program opens meanwhile (a list being read, results being
    /// written); at least 2.
    int total() const { return total_; }
    /// The most questions in flight at once: each may hold a descriptor while it is
    /// asked, and the rest of the budget is for folders kept open.
    unsigned widthCap() const { return static_cast<unsigned>(total_ / 2); }
    /// Takes one of the descriptors left for folders kept open beyond one question; false
    /// when they are all taken, and the folder is then asked about by its path.
    bool tryKeep();
    void releaseKept();
    int kept() const { return kept_.load(std::memory_order_relaxed); }

    /// Derives the figures again, from the limit and the descriptors open now.
    void refresh();

private:
    DescriptorBudget() { refresh(); }
    int total_ = 2;
    std::atomic<int> kept_{0};
};

}  // namespace tally
