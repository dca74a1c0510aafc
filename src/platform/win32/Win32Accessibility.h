// What screen readers read of a control beyond its own text.
#pragma once

#include "platform/win32/Win32Headers.h"

#include <string>

namespace tally {

/// The control's accessible name: a list is named by its caption, a button by what it does
/// where its caption alone does not say. The control answers screen readers with the
/// system's own accessible object for it, with this name in place of its text.
void SetAccessibleName(HWND control, const std::string& name);

/// Something changed without a word on the screen (an entry removed): the control's
/// accessible description becomes `text`, and readers are told it changed.
void AnnounceChange(HWND control, const std::string& text);

}  // namespace tally
