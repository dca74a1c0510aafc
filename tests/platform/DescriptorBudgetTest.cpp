#include "platform/DescriptorBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>

namespace tally {
namespace {

std::set<std::string> OpenDescriptors() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        names.insert(entry.path().filename().string());
    return names;
}

// The size of the process's descriptor table, as the kernel reports it.
long TableSize() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("FDSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

TEST(DescriptorBudget, TheTableIsSizedForTheBudgetWithNothingOpenedOrClosed) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // What the budget derives from: the limit, up to a few thousand.
    const long highest = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 4096 + 64));
    const std::set<std::string> before = OpenDescriptors();
    DescriptorBudget::sizeTableAhead();
    // The listing of /proc/self/fd holds a descriptor of its own, the same each time.
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_GE(TableSize(), highest);
}

}  // namespace
}  // namespace tally
