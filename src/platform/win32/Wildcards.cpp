#include "platform/win32/Wildcards.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace tally {
namespace {

// One UTF-16 unit against another as the file system compares names: by their upper-case
// forms, without regard to the language.
bool SameLetter(wchar_t a, wchar_t b) {
    if (a == b) return true;
    return ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool MatchesWildcards(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    const std::wstring n = WideFromUtf8(name), p = WideFromUtf8(pattern);
    // The classic matcher: on a mismatch after a "*", that "*" takes one character more.
    std::size_t i = 0, j = 0, star = std::wstring::npos, resume = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == L'?' || SameLetter(p[j], n[i]))) {
            ++i, ++j;
        } else if (j < p.size() && p[j] == L'*') {
            star = j++;
            resume = i;
        } else if (star != std::wstring::npos) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == L'*') ++j;
    return j == p.size();
}

}  // namespace tally
