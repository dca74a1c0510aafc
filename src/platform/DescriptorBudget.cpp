#include "platform/DescriptorBudget.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace tally {
namespace {

// Room for what the program opens while a walk or a check runs: a list file, two results
// and their temporary files, the window system's own.
constexpr int kReserve = 8;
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
    total_ = static_cast<int>(std::clamp<long>(soft - OpenDescriptors() - kReserve, 2, kMost));
}

bool DescriptorBudget::tryKeep() {
    const int most = total_ - static_cast<int>(widthCap());
    int now = kept_.load(std::memory_order_relaxed);
    do {
        if (now >= most) return false;
    } while (!kept_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
    return true;
}

void DescriptorBudget::releaseKept() { kept_.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace tally
