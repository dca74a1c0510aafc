// The folder browse dialog.
#pragma once

#include <string>

namespace tally {

class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    /// The chosen folder without a trailing "/" (except "/" itself), or "" on cancel.
    /// The dialog starts at `startFolder` when that names an existing folder.
    virtual std::string browseForFolder(const std::string& title,
                                        const std::string& startFolder) = 0;
};

}  // namespace tally
