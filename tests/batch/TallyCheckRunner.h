// Runs the built tally-check as a child process in a chosen folder, with chosen standard
// input, and collects its exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace tally::testing {

struct TallyCheckOutcome {
    int status = -1;  ///< the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

/// Runs tally-check with `args` in `folder` (the test's own when empty), with `input` as
/// standard input. Standard output goes to `stdoutPath` when set (e.g. "/dev/full"), else
/// it is collected. With `asNobody`, a test running as root runs it as user "nobody", for
/// the permission cases root ignores. A `memoryLimit` (bytes, 0: none) caps its address
/// space.
TallyCheckOutcome RunTallyCheck(const std::vector<std::string>& args,
                                const std::string& folder = "", const std::string& input = "",
                                const std::string& stdoutPath = "", bool asNobody = false,
                                unsigned long memoryLimit = 0);

}  // namespace tally::testing
