// The parts of the common dialog's FileName after an open with multiple selection.
#pragma once

#include <string>
#include <vector>

namespace tally {

/// FileName split at every NUL byte: no parts for "" (cancelled), one part (the full path)
/// for one file, or the folder followed by each chosen name, in the dialog's order.
std::vector<std::string> SplitDialogSelection(const std::string& fileName);

}  // namespace tally
