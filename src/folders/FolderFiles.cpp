#include "folders/FolderFiles.h"

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

#include <fnmatch.h>

namespace tally {

NameArray::NameArray(std::vector<std::string> names) : slots_(1) {
    slots_.reserve(names.size() + 1);
    for (auto& name : names) slots_.push_back(std::move(name));
}

const std::string& NameArray::at(int index) const {
    if (index < lowerBound() || index > upperBound())
        throw RuntimeError(9, "Subscript out of range");
    return slots_[static_cast<std::size_t>(index)];
}

bool FileIsOpenable(FileSystem& fs, const std::string& path) {
    try {
        return fs.isOpenableFile(path);
    } catch (...) {
        return false;
    }
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern) {
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    std::vector<FolderEntry> entries;
    try {
        entries = fs.listFolder(base);
    } catch (const RuntimeError& e) {
        if (e.number() == errnum::PathNotFound) return NameArray();
        throw;
    }
    std::vector<std::string> names;
    for (auto& entry : entries) {
        if (entry.isDirectory || !MatchesPattern(entry.name, pattern)) continue;
        if (FileIsOpenable(fs, base + entry.name)) names.push_back(std::move(entry.name));
    }
    return NameArray(std::move(names));
}

}  // namespace tally
