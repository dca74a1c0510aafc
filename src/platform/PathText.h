// Small facts about a path's text that the POSIX file system needs before it asks the
// kernel anything.
#pragma once

#include <string>

namespace tally {

/// A path holding a NUL byte names nothing: the kernel would read it only up to the NUL.
inline bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

/// The path without its trailing separators ("/" stays "/"): a name looked up without
/// following a link is asked so, since "link/" follows the link.
inline std::string WithoutTrailingSeparators(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

/// The folder that holds the last name of the path, by its text alone: "." for a single
/// relative name, "/" for a name in the root.
inline std::string ParentText(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

}  // namespace tally
