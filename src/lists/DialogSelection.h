// The parts of the common dialog's FileName after an open with multiple selection.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tally {

class ErrorTrap;

/// FileName split at every NUL byte: no parts for "" (cancelled), one part (the full path)
/// for one file, or the folder followed by each chosen name, in the dialog's order.
std::vector<std::string> SplitDialogSelection(const std::string& fileName);

/// The steps both file commands run over a split selection, with their shared line labels:
/// one file (114-118) is taken exactly as returned; several (120-134) as folder, "/" and
/// name, normalised, in the dialog's order. Nothing is taken for a cancelled dialog.
void TakeChosenFiles(ErrorTrap& trap, const std::vector<std::string>& parts,
                     const std::function<void(std::string path)>& take);

}  // namespace tally
