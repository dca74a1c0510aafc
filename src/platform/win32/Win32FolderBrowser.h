// The shell's folder browse dialog.
#pragma once

#include "platform/FolderBrowser.h"
#include "platform/win32/Win32Headers.h"

namespace tally {

class Win32FolderBrowser : public FolderBrowser {
public:
    void setOwner(HWND owner) { owner_ = owner; }
    /// The chosen folder without a trailing "\" (a drive root keeps its own), or "".
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override;

private:
    HWND owner_ = nullptr;
};

}  // namespace tally
