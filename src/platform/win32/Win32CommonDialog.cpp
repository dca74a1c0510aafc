/*
 * Shows the system's open and save dialogs as a CommonDialog. show builds an OPENFILENAMEW from
 * the filter, title, flags and last folder, runs the dialog, and on success keeps the chosen
 * filter index and the folder it closed in and converts the answer with FileNameFrom into
 * fileName. SystemFilter and FileNameFrom convert between the program's formats and the dialog's
 * NUL-separated ones.
 */
#include "platform/win32/Win32CommonDialog.h"

#include "platform/RuntimeError.h"
#include "platform/win32/WideText.h"

#include <cderr.h>
#include <commdlg.h>

#include <vector>

namespace tally {

std::wstring Win32CommonDialog::SystemFilter(const std::string& filter) {
    std::wstring wide = WideFromUtf8(filter);
    // An empty filter becomes two NULs, an empty list.
    if (wide.empty()) return std::wstring(2, L'\0');
    // E.g. "Text|*.txt" becomes "Text\0*.txt\0\0"; a trailing '|' already present is not doubled.
    if (wide.back() != L'|') wide += L'|';
    for (wchar_t& c : wide)
        if (c == L'|') c = L'\0';
    wide += L'\0';
    return wide;
}

std::string Win32CommonDialog::FileNameFrom(std::wstring_view answer) {
    // The parts, up to the empty one that ends them.
    std::vector<std::wstring_view> parts;
    std::size_t start = 0;
    // E.g. "C:\dir\0a.txt\0b.txt\0\0" gives "C:\dir", NUL, "a.txt", NUL, "b.txt"; a single path
    // gives itself.
    while (start < answer.size()) {
        const std::size_t end = answer.find(L'\0', start);
        const std::wstring_view part = answer.substr(start, end == std::wstring_view::npos ? answer.size() - start : end - start);
        if (part.empty()) break;
        parts.push_back(part);
        if (end == std::wstring_view::npos) break;
        start = end + 1;
    }
    std::string fileName;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) fileName += '\0';
        fileName += Utf8FromWide(parts[i]);
    }
    return fileName;
}

void Win32CommonDialog::show(bool save) {
    // Zero-filled, so whatever the dialog leaves unwritten reads as the NULs that end its answer.
    std::vector<wchar_t> buffer(kMaxFileNameSize, L'\0');
    const std::wstring systemFilter = SystemFilter(filter);
    const std::wstring title = WideFromUtf8(dialogTitle);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = systemFilter.c_str();
    // The dialog counts filters from 1; 0 or less asks for the first.
    dialog.nFilterIndex = static_cast<DWORD>(filterIndex >= 1 ? filterIndex : 1);
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = lastFolder_.empty() ? nullptr : lastFolder_.c_str();
    // The commands' flags, in the explorer look; the commands ask their own overwrite
    // question and add no extension; the program's current folder stays where it is.
    DWORD systemFlags = static_cast<DWORD>(flags) | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (save) systemFlags &= ~static_cast<DWORD>(OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT);
    dialog.Flags = systemFlags;

    // Cleared first, so a cancel or failure leaves fileName empty.
    fileName.clear();
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        // Only a buffer too small is an error; a cancel or other failure returns quietly.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            throw RuntimeError(errnum::DialogBufferTooSmall,
                               "The file name buffer is too small for the selected files");
        return;
    }
    filterIndex = static_cast<int>(dialog.nFilterIndex);
    const std::wstring_view answer(buffer.data(), buffer.size());
    // The folder: the whole first part for several names, else the path up to its last "\".
    const std::wstring first(buffer.data());
    if (dialog.nFileOffset > 0 && dialog.nFileOffset <= first.size())
        lastFolder_ = first.substr(0, dialog.nFileOffset);
    fileName = FileNameFrom(answer);
}

}  // namespace tally
