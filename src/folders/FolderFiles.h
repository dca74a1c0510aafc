// Listing the files of one folder that pass the open probe.
#pragma once

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

#include <string>
#include <vector>

namespace tally {

/// The names found by GetFolderFiles: names at 1..n, or, when none qualify, the single
/// index 0 holding "". Callers loop from 1 to upperBound() and never read index 0.
class NameArray {
public:
    NameArray() : slots_(1) {}
    explicit NameArray(std::vector<std::string> names);
    int lowerBound() const { return slots_.size() == 1 ? 0 : 1; }
    int upperBound() const { return static_cast<int>(slots_.size()) - 1; }
    /// Bounds-checked: raises RuntimeError outside lowerBound()..upperBound().
    const std::string& at(int index) const;

private:
    std::vector<std::string> slots_;  // slot 0 is the empty text
};

/// The files of one folder that a file intake takes, and the names the file system could
/// not tell about (each with its error), which the caller reports by their own paths.
struct FolderFiles {
    std::vector<std::string> names;
    std::vector<UnansweredName> unanswered;
    /// Left out on purpose, for the caller to tell: for their attribute value, and for a
    /// path too long for the system.
    std::vector<std::string> skipped;
    std::vector<std::string> tooLong;
};

/// The names (without folder) of the entries of `folder` that pass the open probe (they
/// can be opened and are no folder), hidden ones included, in the listing's order, less
/// those whose attribute value is exactly `skipAttributes` (-1 skips none). A missing
/// folder gives no names; a folder the system refuses to list raises RuntimeError; an
/// entry the file system could not tell about is kept apart and the rest are found.
FolderFiles FilesOfFolder(FileSystem& fs, const std::string& folder, int skipAttributes);

/// FilesOfFolder(folder, -1) less the names that do not match `pattern`, as the name array:
/// names at 1..n, or the single index 0 holding "". The names the file system could not
/// tell about go to `unanswered`, as errors that name their paths.
NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern,
                         std::vector<RuntimeError>& unanswered);

/// Wildcard match with "*" and "?"; "*.*" matches every name, dot or not.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace tally
