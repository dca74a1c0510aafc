#include "app/qt/WindowPointer.h"

#include <QWidget>

namespace tally {

void WindowPointer::set(int value) {
    if (value == value_) return;
    value_ = value;
    if (value == pointer::Busy) window_.setCursor(Qt::WaitCursor);
    else if (value == pointer::Custom && custom_) window_.setCursor(*custom_);
    else window_.unsetCursor();
    // The long commands that set the hourglass do not yield until they are done: without
    // this it would reach the screen only then.
    pushToDisplay_();
}

}  // namespace tally
