#include "platform/DescriptorBudget.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace tally {
namespace {

// Room for what the program opens while a walk or a check runs: a list file, three
// outputs rewritten in place (each with its file, a temporary file and their folder),
// the window system's own.
constexpr int kReserve = 16;
// However high the limit, a few thousand kept folders are all a walk gains from.
constexpr int kMost = 4096;

int OpenDescriptors() {
    DIR* const folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return 3;
    int count = 0;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return std::max(0, count - 1);  // less the one that lists them
}

}  // namespace

DescriptorBudget& DescriptorBudget::shared() {
    static DescriptorBudget budget;
    return budget;
}

void DescriptorBudget::refresh() {
    rlimit limit{};
    long soft = kMost + 64;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, kMost + 64));
    // The engine's own kept folders are counted as open; they stay in the budget.
    const int open = OpenDescriptors() - kept();
    total_.store(static_cast<int>(std::clamp<long>(soft - open - kReserve, 4, kMost)), std::memory_order_relaxed);
}

bool DescriptorBudget::tryKeep() {
    const int most = total() - 2 * static_cast<int>(widthCap());
    int now = kept_.load(std::memory_order_relaxed);
    do {
        if (now >= most) return false;
    } while (!kept_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
    return true;
}

void DescriptorBudget::releaseKept() { kept_.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace tally
