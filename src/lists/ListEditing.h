// Removing single entries and the four "Clear List" commands.
#pragma once

namespace tally {

class PathList;
class MousePointer;
struct CommandContext;

/// The key code of the Delete key; Shift, Ctrl and Alt are not looked at.
inline constexpr int kDeleteKeyCode = 46;

/// A removal gesture (double-click, click, or the Delete key once its code was checked):
/// removes the selected entry unless a long command runs (the hourglass shows).
void RemoveSelectedEntry(PathList& list, const MousePointer& pointer);
/// The Delete key over a list: only key code 46 removes, the selected entry or, with none
/// selected, the one the keyboard is on.
void RemoveSelectedEntryOnKey(PathList& list, const MousePointer& pointer, int keyCode);

/// PushButton11: clears the Files list, but not while the hourglass shows.
void ClearFilesList(CommandContext& ctx);
/// PushButton13, PushButton9, PushButton2: clear the Folders, Exist and Missing lists,
/// busy or not.
void ClearFoldersList(CommandContext& ctx);
void ClearExistList(CommandContext& ctx);
void ClearMissingList(CommandContext& ctx);

}  // namespace tally
