#include "platform/DescriptorBudget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace tally {
namespace {

// Room for what the program opens while a walk or a check runs: a list file, three
// outputs rewritten in place (each with its file, a temporary file and their folder),
// the window system's own.
constexpr int kReserve = 16;
// However high the limit, a few thousand kept folders are all a walk gains from.
constexpr int kMost = 4096;

// The highest number of open descriptors the budget is derived from.
long SoftLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, kMost + 64));
    return kMost + 64;
}

// The descriptors open now, or -1 when they cannot be counted (listing them takes one,
// and there may be none left).
int OpenDescriptors() {
    DIR* const folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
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

void DescriptorBudget::sizeTableAhead() {
    // A copy of a descriptor at the highest number the budget reaches grows the table
    // once; F_DUPFD takes the lowest free number from there, so nothing open is closed.
    const long highest = SoftLimit() - 1;
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0) return;
    if (highest > any) {
        const int copy = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(highest));
        if (copy >= 0) ::close(copy);
    }
    ::close(any);
}

void DescriptorBudget::refresh() {
    const long soft = SoftLimit();
    const int counted = OpenDescriptors();
    if (counted < 0) {
        // Not even one descriptor to look with: nothing more is kept until there is room.
        exhausted();
        return;
    }
    // The engine's own kept folders are counted as open; they stay in the budget. A limit
    // that leaves less than the reserve keeps no folder at all: every question then holds
    // its descriptors only while it is asked.
    const int open = counted - kept();
    total_.store(static_cast<int>(std::clamp<long>(soft - open - kReserve, 0, kMost)), std::memory_order_relaxed);
    ceiling_.store(kMost, std::memory_order_relaxed);
}

bool DescriptorBudget::tryKeep() {
    const int most = std::min(total() - 2 * static_cast<int>(widthCap()), ceiling_.load(std::memory_order_relaxed));
    int now = kept_.load(std::memory_order_relaxed);
    do {
        if (now >= most) return false;
    } while (!kept_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
    return true;
}

void DescriptorBudget::releaseKept() { kept_.fetch_sub(1, std::memory_order_relaxed); }

void DescriptorBudget::exhausted() {
    const int half = kept() / 2;
    int now = ceiling_.load(std::memory_order_relaxed);
    while (now > half && !ceiling_.compare_exchange_weak(now, half, std::memory_order_relaxed)) {
    }
}

}  // namespace tally
