// What the Qt window and the Windows window do alike over their own kinds of list view:
// the command behind each button, how a command runs, and the gestures on the lists. Kept
// in one place so that the two windows cannot come to behave differently.
#pragma once

#include "app/CommandContext.h"
#include "app/HelpCommand.h"
#include "app/ReportFold.h"
#include "check/CheckRun.h"
#include "check/SaveResultsCommands.h"
#include "folders/AddFoldersCommand.h"
#include "lists/AddFilesCommand.h"
#include "lists/FilesListDrag.h"
#include "lists/ListEditing.h"
#include "lists/ListFormatDialog.h"
#include "lists/LoadListCommands.h"
#include "samples/SampleCommands.h"

#include <functional>

namespace tally {

struct ButtonCommand {
    int number;
    void (*run)(CommandContext&);
};

/// The command behind each of the fourteen buttons, by the button's number.
inline constexpr ButtonCommand kButtonCommands[] = {
    {1, SaveMissingList},
    {2, ClearMissingList},
    {3, LoadFileListFromTextFile},
    {4, StartChecking},
    {5, AddFilesToList},
    {6, SaveExistList},
    {7, ShowHelp},
    {8, LoadSampleFilesCommand},
    {9, ClearExistList},
    {10, AddFoldersToList},
    {11, ClearFilesList},
    {12, LoadFolderListFromTextFile},
    {13, ClearFoldersList},
    {14, LoadSampleFoldersCommand},
};

/// The file types button `number`'s dialogs offer: the save dialogs offer the list formats.
inline ListFileTypes ButtonFileTypes(int number) {
    return number == 6 || number == 1 ? ListFileTypes::Save : ListFileTypes::None;
}

/// Runs one command of a window, counted in `running` while it lasts.
inline void RunWindowCommand(const std::function<void(CommandContext&)>& command, ListFileTypes types,
                             CommandContext& context, ListFormatDialog& listFileDialog,
                             FoldingErrorReporter& reporter, int& running) {
    // Set anew for every command: one may start while another yields, and a command shows
    // its dialog before it first yields.
    listFileDialog.offer(types);
    ++running;
    {
        // Its failures folded and what its rules left out told once, when it ends.
        const FoldingErrorReporter::Command reports(reporter);
        command(context);
    }
    --running;
}

/// The mouse and key gestures of the four lists, over either window's list view (any type
/// with `hooks` as both have them). `pointer` and `filesDrag` must outlive the lists.
template <class ListView>
void ConnectListGestures(ListView& files, ListView& folders, ListView& exist, ListView& missing,
                         MousePointer& pointer, FilesListDrag& filesDrag) {
    files.hooks.doubleClick = [&pointer, &files] { RemoveSelectedEntry(files, pointer); };
    files.hooks.keyDown = [&pointer, &files](int key) { RemoveSelectedEntryOnKey(files, pointer, key); };
    folders.hooks.doubleClick = [&pointer, &folders] { RemoveSelectedEntry(folders, pointer); };
    folders.hooks.keyDown = [&pointer, &folders](int key) { RemoveSelectedEntryOnKey(folders, pointer, key); };
    exist.hooks.click = [&pointer, &exist] { RemoveSelectedEntry(exist, pointer); };
    exist.hooks.doubleClick = [&pointer, &exist] { RemoveSelectedEntry(exist, pointer); };
    exist.hooks.keyDown = [&pointer, &exist](int key) { RemoveSelectedEntryOnKey(exist, pointer, key); };

    // Both views have selected the entry under the pointer before the hook runs (Qt reports
    // a press as one event, in which its view selects first). So the item click comes
    // before the moves of the same press, and a drag, with any button, carries that entry.
    files.hooks.mouseDown = [&filesDrag](int hit) {
        filesDrag.mouseDown();
        if (hit > 0) filesDrag.itemClick();
    };
    files.hooks.mouseMove = [&filesDrag](int hit, int screenY, bool) { filesDrag.mouseMove(hit, screenY); };
    files.hooks.mouseUp = [&filesDrag] { filesDrag.mouseUp(); };
    for (ListView* other : {&folders, &exist, &missing})
        other->hooks.mouseMove = [&pointer](int, int, bool) { FilesListDrag::ResetWindowPointer(pointer); };
}

}  // namespace tally
