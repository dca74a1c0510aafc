// The file system of tally-check: the real one, except that while one option that says
// "-" is carried out, that name stands for standard input or standard output.
#pragma once

#include "platform/FileSystem.h"

namespace tally::batch {

class StandardStreamsFileSystem : public FileSystem {
public:
    enum class Stream { None, Input, Output };

    explicit StandardStreamsFileSystem(FileSystem& real) : real_(real) {}

    /// From now on "-" names `stream`; with None it is an ordinary relative path again,
    /// so a path "-" read from a list is tested like any other.
    void standFor(Stream stream) { stream_ = stream; }

    bool exists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    int attributes(const std::string& path) override;
    bool isRoot(const std::string& path) override { return real_.isRoot(path); }
    std::vector<FolderEntry> listFolder(const std::string& folder) override {
        return real_.listFolder(folder);
    }
    bool isOpenableFile(const std::string& path) override;
    std::unique_ptr<InputFile> openForReading(const std::string& path) override;
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override;
    bool allowsConcurrentTests() const override { return real_.allowsConcurrentTests(); }
    // While no "-" stands in, a folder's files and the questions in flight are the real
    // file system's, asked its own way.
    FolderContents listFolderWithFiles(const std::string& folder, int skipAttributes) override {
        return stream_ == Stream::None ? real_.listFolderWithFiles(folder, skipAttributes)
                                       : FileSystem::listFolderWithFiles(folder, skipAttributes);
    }
    FolderContents listSubfolder(const std::string& folder, const OpenFolder* parent, const std::string& name,
                                 int skipAttributes, bool keepOpen) override {
        return stream_ == Stream::None ? real_.listSubfolder(folder, parent, name, skipAttributes, keepOpen)
                                       : FileSystem::listSubfolder(folder, parent, name, skipAttributes, keepOpen);
    }
    unsigned questionsInFlight(const std::string& path) override {
        return real_.questionsInFlight(path);
    }
    bool maySetSystemAttribute() const override { return real_.maySetSystemAttribute(); }

private:
    bool standsIn(const std::string& path) const;

    FileSystem& real_;
    Stream stream_ = Stream::None;
};

}  // namespace tally::batch
