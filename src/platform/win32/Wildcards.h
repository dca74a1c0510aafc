// File-name patterns as Windows matches them: "*" any run of characters, "?" one
// character, letters alike in either case.
#pragma once

#include <string>

namespace tally {

/// `name` matches `pattern`; "*.*" matches every name, also one without a dot.
bool MatchesWildcards(const std::string& name, const std::string& pattern);

}  // namespace tally
