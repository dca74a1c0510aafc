// Listing the openable files of one folder, and the file probe.
#pragma once

#include "platform/FileSystem.h"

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

/// True when the path names something the system lets the program open that is not a
/// folder. Never fails and never blocks.
bool FileIsOpenable(FileSystem& fs, const std::string& path);

/// The names (without folder) of the non-folder entries of `folder` that match `pattern`
/// and pass FileIsOpenable, hidden ones included, in the listing's order. A missing folder
/// gives no names; a folder the system refuses to list raises RuntimeError.
NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern);

/// GetFolderFiles(folder, "*.*") less the names whose attribute value is exactly
/// `skipAttributes`, as a plain list: what a file intake takes from one folder, found in one
/// pass instead of a probe and an attribute read for every name.
std::vector<std::string> FolderFilesExcept(FileSystem& fs, const std::string& folder,
                                           int skipAttributes);

/// Wildcard match with "*" and "?"; "*.*" matches every name, dot or not.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace tally
