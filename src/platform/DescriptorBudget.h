// How many descriptors the engine may hold at once, derived from the process's open-file
// limit, so that a walk or a check on any tree, at any width, never runs out of them.
#pragma once

#include <algorithm>
#include <atomic>

namespace tally {

class DescriptorBudget {
public:
    static DescriptorBudget& shared();

    /// Makes the process's descriptor table large enough for every descriptor the budget
    /// may hand out. Called at start-up, while the process has one thread: growing the
    /// table of a process with several threads waits for a kernel grace period (5-20 ms
    /// each time it doubles, and every thread that opens something waits with it).
    static void sizeTableAhead();

    /// The soft open-file limit less the descriptors open when last derived and a reserve
    /// for the files the program opens meanwhile (a list being read, three outputs written
    /// in place with their temporary files and folders); 0 where the limit leaves less.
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

    /// Derives the figures again, from the limit and the descriptors open now, and lets go
    /// of what exhausted() held back. A walk starts with it.
    void refresh();
    /// The process ran out of descriptors (EMFILE, ENFILE) all the same: something else
    /// holds more than the reserve. Half as many folders as are kept now may be kept from
    /// here on, so that those kept are let go as their questions end, and what is asked
    /// meanwhile is asked by its path. Opens nothing and never waits.
    void exhausted();

private:
    DescriptorBudget() { refresh(); }
    std::atomic<int> total_{0};
    std::atomic<int> kept_{0};
    std::atomic<int> ceiling_{0};  // kept folders allowed since the last exhaustion
};

}  // namespace tally
