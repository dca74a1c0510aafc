#include "lists/DialogSelection.h"

namespace tally {

std::vector<std::string> SplitDialogSelection(const std::string& fileName) {
    std::vector<std::string> parts;
    if (fileName.empty()) return parts;
    std::size_t start = 0;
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

}  // namespace tally
