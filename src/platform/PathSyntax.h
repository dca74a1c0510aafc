// How this platform writes a path: the one place that knows its separator. Every path the
// program builds (a folder's trailing separator, a folder joined to a name, the program's
// own files beside it) is built with these.
#pragma once

#include <string>
#include <string_view>

namespace tally {

#ifdef _WIN32
/// The separator the program writes.
inline constexpr char kSeparator = '\\';
/// Windows takes "/" as a separator too, so a path a person wrote with it still ends in one.
inline constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }
/// How many separators begin a network path ("\\server\share"); a leading run of any
/// other length is normalised to it.
inline constexpr std::size_t kLeadingSeparators = 2;
#else
inline constexpr char kSeparator = '/';
inline constexpr bool IsSeparator(char c) { return c == '/'; }
/// Linux has no network paths that begin with two separators: a leading run is one.
inline constexpr std::size_t kLeadingSeparators = 1;
#endif

/// How long a path or name is against the system's limits: UTF-16 code units on Windows
/// (where "260 characters" counts them), bytes on Linux.
inline std::size_t SystemLength(std::string_view text) {
#ifdef _WIN32
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a sequence's first byte: one unit
        if (byte >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
    }
    return units;
#else
    return text.size();
#endif
}

/// `folder`, a separator, and `relative`, whose "/"s become the platform's separator:
/// JoinPath(applicationPath, "Samples/fake1.txt").
inline std::string JoinPath(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    path += kSeparator;
    for (const char c : relative) path += c == '/' ? kSeparator : c;
    return path;
}

/// `folder` with one separator at its end where it has none.
inline std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back())) folder += kSeparator;
    return folder;
}

/// `path` without its trailing separators, but a root keeps its own: "/" on Linux; "\"
/// and "C:\" on Windows, where "C:" alone names the drive's current folder.
inline std::string TrimTrailingSeparators(std::string path) {
    std::size_t keep = 1;
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) keep = 3;
#endif
    while (path.size() > keep && IsSeparator(path.back())) path.pop_back();
    return path;
}

/// The position of the last separator in path[0..before), or npos.
inline std::size_t LastSeparator(std::string_view path, std::size_t before = std::string_view::npos) {
    if (before > path.size()) before = path.size();
    while (before > 0) {
        if (IsSeparator(path[--before])) return before;
    }
    return std::string_view::npos;
}

}  // namespace tally
