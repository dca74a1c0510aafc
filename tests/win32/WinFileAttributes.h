// Setting a file's Win32 attributes for a test: what the hidden, system and read-only
// rules are tested against, which no temporary tree on Linux has.
#pragma once

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace tally::testing {

/// Sets the attribute value of `path` (a file or folder), or throws.
inline void SetAttributes(const std::string& path, DWORD value) {
    if (!::SetFileAttributesW(LongPathForm(WideFromUtf8(path)).c_str(), value))
        throw std::runtime_error("cannot set the attributes of " + path);
}

}  // namespace tally::testing
