// The real file system with the questions that bundle others (a folder's files, a
// folder opened from its parent, names tested in one folder) asked one by one through
// exists(), attributes(), listFolder() and the like, so that a fake that overrides
// those sees every question.
#pragma once

#include "platform/FileSystem.h"

namespace tally::testing {

class PosixFileSystemByPaths : public PosixFileSystem {
public:
    Presence presence(const std::string& path, bool folder) override {
        return FileSystem::presence(path, folder);
    }
    std::vector<std::string> openableFiles(const std::string& folder,
                                           const std::vector<FolderEntry>& listing,
                                           int skipAttributes) override {
        return FileSystem::openableFiles(folder, listing, skipAttributes);
    }
    FolderContents listFolderWithFiles(const std::string& folder, int skipAttributes) override {
        return FileSystem::listFolderWithFiles(folder, skipAttributes);
    }
    FolderContents listSubfolder(const std::string& folder, const OpenFolder* parent,
                                 const std::string& name, int skipAttributes, bool keepOpen) override {
        return FileSystem::listSubfolder(folder, parent, name, skipAttributes, keepOpen);
    }
    void testInFolder(bool folders, const std::string& folder, const std::string* paths,
                      std::size_t count, Presence* answers, OpenFolders& kept) override {
        FileSystem::testInFolder(folders, folder, paths, count, answers, kept);
    }
};

}  // namespace tally::testing
