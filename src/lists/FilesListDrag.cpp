#include "lists/FilesListDrag.h"

#include "platform/MousePointer.h"

namespace tally {

void FilesListDrag::ResetWindowPointer(MousePointer& windowPointer) {
    if (!windowPointer.busy()) windowPointer.set(pointer::Default);
}

void FilesListDrag::mouseDown() {}
void FilesListDrag::mouseMove(int, int) { ResetWindowPointer(windowPointer_); }
void FilesListDrag::mouseUp() {}
void FilesListDrag::itemClick() {}

}  // namespace tally
