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

namespace {

std::string withSeparator(const std::string& folder) {
    return folder.empty() || folder.back() != '/' ? folder + '/' : folder;
}

// A folder that is not there has no files; any other refusal is the caller's failure.
std::vector<std::string> openableFilesOrNone(FileSystem& fs, const std::string& folder,
                                             int skipAttributes) {
    FolderContents contents;
    try {
        contents = fs.listFolderWithFiles(withSeparator(folder), skipAttributes);
    } catch (const RuntimeError& e) {
        if (e.number() == errnum::PathNotFound) return {};
        throw;
    }
    if (contents.filesFailure) std::rethrow_exception(contents.filesFailure);
    return std::move(contents.files);
}

}  // namespace

NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names = openableFilesOrNone(fs, folder, -1);
    if (pattern != "*.*" && pattern != "*")
        std::erase_if(names, [&](const std::string& name) { return !MatchesPattern(name, pattern); });
    return NameArray(std::move(names));
}

std::vector<std::string> FolderFilesExcept(FileSystem& fs, const std::string& folder,
                                           int skipAttributes) {
    return openableFilesOrNone(fs, folder, skipAttributes);
}

}  // namespace tally
