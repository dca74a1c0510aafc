/*
 * Shows the shell's folder browse dialog and returns the chosen folder as UTF-8, or "". A start
 * folder is passed to the StartAt callback through lParam, but only when the path exists and is a
 * directory. The callback selects it once the dialog has initialised.
 */
#include "platform/win32/Win32FolderBrowser.h"

#include "platform/PathSyntax.h"
#include "platform/win32/WideText.h"

#include <shlobj.h>

#include <vector>

namespace tally {
namespace {

// Opens the dialog on the start folder, when it names one.
int CALLBACK StartAt(HWND dialog, UINT message, LPARAM, LPARAM startFolder) {
    // lParam carries the wide start path, or 0 when there is none to select.
    if (message == BFFM_INITIALIZED && startFolder)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, startFolder);
    return 0;
}

}  // namespace

std::string Win32FolderBrowser::browseForFolder(const std::string& title, const std::string& startFolder) {
    const std::wstring wideTitle = WideFromUtf8(title);
    const std::wstring start = WideFromUtf8(startFolder);
    // An empty start path skips the file system query and counts as no folder.
    const DWORD attributes = start.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(start.c_str());
    const bool startIsFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);

    BROWSEINFOW browse{};
    browse.hwndOwner = owner_;
    browse.lpszTitle = wideTitle.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = &StartAt;
    // start outlives the dialog because SHBrowseForFolderW returns only after it closes.
    browse.lParam = startIsFolder ? reinterpret_cast<LPARAM>(start.c_str()) : 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    // A null result means the dialog was cancelled.
    if (!chosen) return {};
    // The buffer has room for the longest extended-length Windows path.
    std::vector<wchar_t> path(32768, L'\0');
    const BOOL named = SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    // The item list returned by the dialog is the caller's to free, named or not.
    CoTaskMemFree(chosen);
    // A choice with no file-system path comes back as "".
    if (!named) return {};
    // "C:\" keeps its backslash; every other folder comes without one.
    return TrimTrailingSeparators(Utf8FromWide(path.data()));
}

}  // namespace tally
