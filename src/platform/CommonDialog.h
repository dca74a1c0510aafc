// The open and save file dialog, with the properties the commands set before each use.
#pragma once

#include <string>

namespace tally {

/// Flags every command sets: read-only box, multiple selection, explorer look, long names.
inline constexpr int kOpenDialogFlags = 0x280201;
/// The file-name buffer, in bytes; a selection that does not fit raises
/// RuntimeError(errnum::DialogBufferTooSmall).
inline constexpr std::size_t kMaxFileNameSize = 30000;

class CommonDialog {
public:
    virtual ~CommonDialog() = default;

    /// After a show: "" when cancelled; one full path; or, for several files picked in
    /// an open dialog, the folder, then each name, all separated by single NUL bytes.
    std::string fileName;
    int flags = 0;
    std::string dialogTitle;
    /// "Description|pattern|Description|pattern|" pairs.
    std::string filter;
    /// FilterIndex: the 1-based filter entry shown selected when the dialog opens (its
    /// first one where the filter has fewer), and after a show that was not cancelled the
    /// one chosen. No command sets it: it is what the dialog kept from its last use.
    int filterIndex = 1;

    virtual void showOpen() = 0;
    virtual void showSave() = 0;
};

}  // namespace tally
