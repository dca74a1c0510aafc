// Reordering the Files list by dragging an entry over the others.
#pragma once

#include <string>

namespace tally {

class PathList;
class MousePointer;
class ListPointer;

/// The Files list's drag state and its mouse handlers. Entries are named by their 1-based
/// index, 0 for none; an index the list no longer holds counts as none.
class FilesListDrag {
public:
    /// Screen rows: an exchange above the first scrolls up, one below the second scrolls
    /// down. They are screen pixels, wherever the window stands.
    static constexpr int kScrollUpAboveRow = 305;
    static constexpr int kScrollDownBelowRow = 364;

    FilesListDrag(PathList& files, MousePointer& windowPointer, ListPointer& listPointer,
                  std::string dragImageFile)
        : files_(files), windowPointer_(windowPointer), listPointer_(listPointer),
          dragImageFile_(std::move(dragImageFile)) {}

    /// ListView1_MouseMove's first step, shared with the other three lists: the window's
    /// pointer goes back to the default unless the hourglass shows.
    static void ResetWindowPointer(MousePointer& windowPointer);

    /// An entry was clicked and is now the selected one: it becomes the dragged entry and
    /// the list shows the drag pointer.
    void itemClick();
    /// Any button, anywhere over the list.
    void mouseDown();
    /// `hitIndex` is the entry under the pointer (0 for none); `screenY` the pointer's row
    /// on the screen.
    void mouseMove(int hitIndex, int screenY);
    void mouseUp();

    bool dragActive() const { return dragActive_; }
    int dragItem() const { return dragItem_; }
    int hitItem() const { return hitItem_; }

private:
    bool names(int index) const;

    PathList& files_;
    MousePointer& windowPointer_;
    ListPointer& listPointer_;
    std::string dragImageFile_;
    bool dragActive_ = false;
    int dragItem_ = 0;  ///< kept after the release; only an item click sets it anew
    int hitItem_ = 0;   ///< only during one move
};

}  // namespace tally
