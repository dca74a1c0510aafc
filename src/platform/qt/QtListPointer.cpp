/*
 * Stores the chosen pointer and applies it to the list widget on each set and on each newly loaded
 * custom image.
 */
#include "platform/qt/QtListPointer.h"

#include "platform/qt/PointerImage.h"

#include <QWidget>

namespace tally {

void QtListPointer::set(int value) {
    value_ = value;
    show();
}

bool QtListPointer::loadCustomImage(const std::string& imageFile) {
    std::optional<QCursor> image = LoadPointerImage(imageFile);
    // A failed load keeps the previous image.
    if (!image) return false;
    custom_ = std::move(image);
    if (value_ == pointer::Custom) show();
    return true;
}

void QtListPointer::show() {
    // Custom with no image loaded, and any other value, unset the cursor.
    if (value_ == pointer::Custom && custom_) list_.setCursor(*custom_);
    else if (value_ == pointer::Arrow) list_.setCursor(Qt::ArrowCursor);
    else if (value_ == pointer::Busy) list_.setCursor(Qt::WaitCursor);
    else list_.unsetCursor();
}

}  // namespace tally
