// The window system's key codes (virtual-key codes) that the list handlers compare, from
// Qt's key values.
#pragma once

namespace tally {

/// The virtual-key code of a Qt key, by what the key means: Delete is 46, letters and
/// digits keep their codes, the named keys get theirs; every other key is 0, which no
/// handler compares against. Qt's own values coincide with virtual-key codes only for
/// letters and digits (Qt's "." is 46), so they are never handed on as they are.
int VirtualKeyCode(int qtKey);

}  // namespace tally
