// How many descriptors the engine may hold at once, derived from the process's open-file
// limit, so that a walk or a check on any tree, at any width, never runs out of them.
#pragma once

#include <algorithm>
#include <atomic>

namespace tally {

class DescriptorBudget {
public:
    static DescriptorBudget& shared();

    /// The soft open-file limit less the descriptors open when last derived and a reserve
    /// for the files the program opens meanwhile (a list being read, three outputs written
    /// in place with their temporary files and folders); at least 4.
    int total() const { return total_.load(std::memory_order_relaxed); }
    /// The most questions in flight at once: each may hold two descriptors while it is
    /// asked (its folder and a file it probes), and half the budget is for folders kept
    /// open beyond one question.
    unsigned widthCap() const { return static_cast<unsigned>(std::max(1, total() / 4)); }
    /// Takes one of the descriptors left for folders kept open beyond one question; false
    /// when they are all taken, and the folder is then asked about by its path. A
    /// FolderHandle that holds one gives it back.
    bool tryKeep();
    void releaseKept();
    int kept() const { return kept_.load(std::memory_order_relaxed); }

    /// Derives the figures again, from the limit and the descriptors open now: when the
    /// process ran out of descriptors all the same, something else holds more than the
    /// reserve, and fewer folders are kept from then on.
    void refresh();

private:
    DescriptorBudget() { refresh(); }
    std::atomic<int> total_{4};
    std::atomic<int> kept_{0};
};

}  // namespace tally
