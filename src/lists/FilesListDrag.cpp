#include "lists/FilesListDrag.h"

#include "platform/ListPointer.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"

namespace tally {

void FilesListDrag::ResetWindowPointer(MousePointer& windowPointer) {
    if (!windowPointer.busy()) windowPointer.set(pointer::Default);
}

bool FilesListDrag::names(int index) const { return index >= 1 && index <= files_.count(); }

void FilesListDrag::itemClick() {
    // A drag image that cannot be read leaves the list's pointer as it is; the drag
    // itself does not depend on it.
    if (listPointer_.loadCustomImage(dragImageFile_)) listPointer_.set(pointer::Custom);
    // The list never starts a drag of its own entries (the view's own drag is off for
    // good), so the moves of this press reach mouseMove.
    dragItem_ = files_.selectedIndex();
}

void FilesListDrag::mouseDown() { dragActive_ = true; }

void FilesListDrag::mouseMove(int hitIndex, int screenY) {
    ResetWindowPointer(windowPointer_);
    if (!dragActive_) return;
    hitItem_ = hitIndex;
    // The dragged entry may have gone since it was clicked (removed, list cleared).
    if (names(hitItem_) && names(dragItem_)) {
        const std::string dragged = files_.text(dragItem_);
        const std::string hit = files_.text(hitItem_);
        if (hit != dragged) {
            files_.setText(dragItem_, hit);
            files_.setText(hitItem_, dragged);
            files_.select(hitItem_);
            dragItem_ = hitItem_;

            const int k = hitItem_;
            if (screenY < kScrollUpAboveRow) {
                if (k >= 2) files_.makeVisible(k - 1);
            } else if (screenY > kScrollDownBelowRow) {
                if (files_.count() >= k + 1) files_.makeVisible(k + 1);
            }
        }
    }
    hitItem_ = 0;
}

void FilesListDrag::mouseUp() {
    dragActive_ = false;
    listPointer_.set(pointer::Arrow);
}

}  // namespace tally
