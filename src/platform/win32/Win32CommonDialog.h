// The open and save file dialogs of the system, as the commands' CommonDialog.
#pragma once

#include "platform/CommonDialog.h"
#include "platform/win32/Win32Headers.h"

#include <string>
#include <string_view>

namespace tally {

class Win32CommonDialog : public CommonDialog {
public:
    void setOwner(HWND owner) { owner_ = owner; }
    void showOpen() override { show(false); }
    void showSave() override { show(true); }

    /// "Description|pattern|..." as the dialog takes it: each part ended by a NUL, and
    /// one more NUL at the end.
    static std::wstring SystemFilter(const std::string& filter);
    /// The dialog's answer (a path, or a folder and names each ended by a NUL, with one
    /// more NUL at the end) as FileName: a path, or the folder and each name separated
    /// by single NULs.
    static std::string FileNameFrom(std::wstring_view answer);

private:
    void show(bool save);

    HWND owner_ = nullptr;
    // The folder the dialog was last closed in: the next show starts there.
    std::wstring lastFolder_;
};

}  // namespace tally
