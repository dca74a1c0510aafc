/*
 * Splits the dialog's NUL-separated FileName into parts and hands each chosen path to the caller's
 * function, under the caller's trap and labels.
 */
#include "lists/DialogSelection.h"

#include "app/ErrorTrap.h"
#include "lists/PathHelpers.h"
#include "platform/PathSyntax.h"

namespace tally {

std::vector<std::string> SplitDialogSelection(const std::string& fileName) {
    std::vector<std::string> parts;
    if (fileName.empty()) return parts;
    std::size_t start = 0;
    // Example: "C:\dir\0a\0b" gives "C:\dir", "a", "b"; a trailing NUL would add an empty last
    // part.
    for (;;) {
        const std::size_t nul = fileName.find('\0', start);
        if (nul == std::string::npos) {
            parts.push_back(fileName.substr(start));
            return parts;
        }
        parts.push_back(fileName.substr(start, nul - start));
        start = nul + 1;
    }
}

void TakeChosenFiles(ErrorTrap& trap, const std::vector<std::string>& parts,
                     const std::function<void(std::string path)>& take) {
    // The index of the last part: -1 for no parts, so neither branch below runs.
    const int highest = static_cast<int>(parts.size()) - 1;
    if (trap.test(114, [&] { return highest == 0; })) {
        std::string path;
        trap.step(116, [&] { path = parts.at(0); });
        const ErrorTrap::Concerning about(trap, path);
        trap.step(118, [&] { take(path); });
        return;
    }
    if (trap.test(120, [&] { return highest > 0; })) {
        int first = 1;
        int last = 0;
        trap.step(122, [&] { first = 1; });
        trap.step(124, [&] { last = highest; });
        // Starts at 1 because part 0 is the folder: parts "C:\dir", "a", "b" give highest 2 and
        // the paths of "a" then "b" joined to "C:\dir".
        for (int i = first; i <= last; ++i) {
            std::string path;
            trap.step(128, [&] { path = parts.at(0) + kSeparator + parts.at(static_cast<std::size_t>(i)); });
            // Only joined paths are normalised; a single file's path is taken unchanged.
            trap.step(130, [&] { path = NormalizeBackslashes(path); });
            const ErrorTrap::Concerning about(trap, path);
            trap.step(132, [&] { take(path); });
        }
    }
}

}  // namespace tally
