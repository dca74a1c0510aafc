#include "platform/FileSystem.h"

namespace tally {

std::vector<std::string> FileSystem::listOpenableFiles(const std::string& folder,
                                                       int skipAttributes) {
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    std::vector<std::string> names;
    for (FolderEntry& entry : listFolder(folder)) {
        const std::string path = base + entry.name;
        if (!isOpenableFile(path)) continue;
        if (skipAttributes >= 0 && attributes(path) == skipAttributes) continue;
        names.push_back(std::move(entry.name));
    }
    return names;
}

}  // namespace tally
