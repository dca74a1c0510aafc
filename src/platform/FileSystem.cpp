#include "platform/FileSystem.h"

#include "platform/QuestionPool.h"

#include <cerrno>

namespace tally {

std::vector<std::string> FileSystem::openableFiles(const std::string& folder,
                                                   const std::vector<FolderEntry>& listing,
                                                   int skipAttributes) {
    const std::string base = folder.empty() || folder.back() != '/' ? folder + '/' : folder;
    std::vector<std::string> names;
    for (const FolderEntry& entry : listing) {
        const std::string path = base + entry.name;
        if (!isOpenableFile(path)) continue;
        if (skipAttributes >= 0 && attributes(path) == skipAttributes) continue;
        names.push_back(entry.name);
    }
    return names;
}

bool Presence::IsAnswerAboutName(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EACCES:
    case EPERM:
    case EINVAL:   // a name the file system cannot hold
    case EILSEQ:   // a name not valid in the file system's encoding
        return true;
    default:
        return false;
    }
}

Presence FileSystem::presence(const std::string& path, bool folder) {
    try {
        return Presence::of(folder ? isDirectory(path) : exists(path));
    } catch (...) {
        return Presence::absent();
    }
}

void FileSystem::testInFolder(bool folders, const std::string&, const std::string* paths,
                              std::size_t count, Presence* answers, OpenFolders&) {
    for (std::size_t k = 0; k < count; ++k) answers[k] = presence(paths[k], folders);
}

FolderContents FileSystem::listFolderWithFiles(const std::string& folder, int skipAttributes) {
    FolderContents contents;
    contents.entries = listFolder(folder);
    try {
        contents.files = openableFiles(folder, contents.entries, skipAttributes);
    } catch (...) {
        contents.filesFailure = std::current_exception();
    }
    return contents;
}

FolderContents FileSystem::listSubfolder(const std::string& folder, const OpenFolder*, const std::string&,
                                         int skipAttributes, bool) {
    if (skipAttributes >= -1) return listFolderWithFiles(folder, skipAttributes);
    FolderContents contents;
    contents.entries = listFolder(folder);
    return contents;
}

unsigned FileSystem::questionsInFlight(const std::string&) {
    return allowsConcurrentTests() ? UsableCores() : 1;
}

}  // namespace tally
