#include "lists/PathHelpers.h"

#include "platform/PathList.h"
#include "platform/PathSyntax.h"

namespace tally {

bool ListContains(const PathList& list, const std::string& text) {
    bool found = false;
    const int count = list.count();
    for (int i = 1; i <= count; ++i) {
        if (list.text(i) == text) found = true;
    }
    return found;
}

namespace {

// Non-overlapping, left to right: two separators become one and the scan goes on after it.
std::string collapseDoubledSeparators(const std::string& path, std::size_t from) {
    std::string result;
    result.reserve(path.size() - from);
    for (std::size_t i = from; i < path.size(); ++i) {
        result += path[i];
        if (path[i] == kSeparator && i + 1 < path.size() && path[i + 1] == kSeparator) ++i;
    }
    return result;
}

}  // namespace

std::string NormalizeBackslashes(const std::string& path) {
    if (path.empty() || path[0] != kSeparator) return collapseDoubledSeparators(path, 0);
    // A leading run of separators becomes exactly those a network path begins with: two
    // on Windows ("\\server\share"), one on Linux, which has no such paths.
    std::size_t rest = path.find_first_not_of(kSeparator);
    if (rest == std::string::npos) rest = path.size();
    return std::string(kLeadingSeparators, kSeparator) + collapseDoubledSeparators(path, rest);
}

}  // namespace tally
