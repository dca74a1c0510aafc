/*
 * Holds the window's pointer value, calls the change callback only when the value really changes,
 * and owns the custom cursor image, destroying any earlier one when it is replaced and on
 * destruction.
 */
#include "app/win32/Win32WindowPointer.h"

namespace tally {

Win32WindowPointer::~Win32WindowPointer() {
    if (custom_) DestroyCursor(custom_);
}

void Win32WindowPointer::set(int value) {
    if (value == value_) return;
    value_ = value;
    if (changed_) changed_();
}

void Win32WindowPointer::setCustomCursor(HCURSOR cursor) {
    if (custom_) DestroyCursor(custom_);
    custom_ = cursor;
}

HCURSOR Win32WindowPointer::cursor() const {
    if (value_ == pointer::Busy) return LoadCursorW(nullptr, IDC_WAIT);
    if (value_ == pointer::Custom) return custom_ ? custom_ : LoadCursorW(nullptr, IDC_ARROW);
    // Null for the default value and for any other value.
    return nullptr;
}

}  // namespace tally
