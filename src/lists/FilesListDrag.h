// Reordering the Files list by dragging an entry over the others.
#pragma once

namespace tally {

class PathList;
class MousePointer;

/// The Files list's drag state and its mouse handlers.
class FilesListDrag {
public:
    FilesListDrag(PathList& files, MousePointer& windowPointer)
        : files_(files), windowPointer_(windowPointer) {}

    /// ListView1_MouseMove's first step, shared with the other three lists: the window's
    /// pointer goes back to the default unless the hourglass shows.
    static void ResetWindowPointer(MousePointer& windowPointer);

    void mouseDown();
    /// `hitIndex` is the entry under the pointer (0 for none); `screenY` the pointer's row
    /// on the screen.
    void mouseMove(int hitIndex, int screenY);
    void mouseUp();
    void itemClick();

private:
    PathList& files_;
    MousePointer& windowPointer_;
};

}  // namespace tally
