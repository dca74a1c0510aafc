// The two shared helpers over list entries and path texts.
#pragma once

#include <string>

namespace tally {

class PathList;

/// True when some entry's text equals `text` byte for byte.
bool ListContains(const PathList& list, const std::string& text);

/// Collapses doubled separators ("//" -> "/", so a run of n becomes n/2 rounded up) and
/// turns a leading run of separators into exactly one "/".
std::string NormalizeBackslashes(const std::string& path);

}  // namespace tally
