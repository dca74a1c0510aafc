// Text at the Windows boundary: the program keeps UTF-8 byte strings, and every Win32 call
// takes and gives UTF-16. Converting only here means no path ever passes through an ANSI
// code page, so a name that page cannot hold is asked and shown as it is.
#pragma once

#include <string>
#include <string_view>

namespace tally {

/// UTF-8 to UTF-16. Bytes that are not valid UTF-8 each become U+FFFD, so the answer names
/// no file the bytes did not: a path holding them is asked as the name it cannot be.
std::wstring WideFromUtf8(std::string_view text);

/// The same into `wide`, whose storage is reused: for the check's one call per path.
void WideFromUtf8(std::string_view text, std::wstring& wide);

/// UTF-16 to UTF-8. A lone surrogate (a name an NTFS volume may hold, but no Unicode text
/// does) is kept as its three-byte WTF-8 form, so the name converts back to itself.
std::string Utf8FromWide(std::wstring_view text);

/// The text is valid UTF-8 (an empty text is).
bool IsValidUtf8(std::string_view text);

}  // namespace tally
