// The real file system with what this machine can't produce on demand: chosen attribute
// values and listings, listings, opens and attribute reads that fail with a chosen error,
// writes that fail midway.
#pragma once

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

#include <map>
#include <set>
#include <string>

namespace tally::testing {

class FakeFileSystem : public PosixFileSystem {
public:
    /// Paths are compared as given to the call.
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingListings;   ///< path -> error number
    std::map<std::string, int> failingOpens;      ///< openForReading and replaceFile
    std::map<std::string, int> failingAttributes;  ///< path -> error number
    /// path -> the entries listFolder answers, for trees a test cannot build (the root's).
    std::map<std::string, std::vector<FolderEntry>> fixedListings;
    /// replaceFile's writes fail once this many bytes were written (-1: never).
    long failWritesAfterBytes = -1;
    int listings = 0;

    int attributes(const std::string& path) override {
        auto failing = failingAttributes.find(path);
        if (failing != failingAttributes.end()) throw RuntimeError(failing->second, "attributes refused");
        auto it = attributeValues.find(path);
        return it != attributeValues.end() ? it->second : PosixFileSystem::attributes(path);
    }
    /// Entry by entry, so that the overrides above are seen.
    std::vector<std::string> openableFiles(const std::string& folder,
                                           const std::vector<FolderEntry>& listing,
                                           int skipAttributes) override {
        return FileSystem::openableFiles(folder, listing, skipAttributes);
    }
    /// Any value can be set above, the system bit included.
    bool maySetSystemAttribute() const override { return true; }
    std::vector<FolderEntry> listFolder(const std::string& folder) override {
        ++listings;
        auto it = failingListings.find(folder);
        if (it != failingListings.end()) throw RuntimeError(it->second, "listing refused");
        auto fixed = fixedListings.find(folder);
        if (fixed != fixedListings.end()) return fixed->second;
        return PosixFileSystem::listFolder(folder);
    }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        return PosixFileSystem::openForReading(path);
    }
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        auto real = PosixFileSystem::replaceFile(path);
        if (failWritesAfterBytes < 0) return real;
        return std::make_unique<FailingOutput>(std::move(real), failWritesAfterBytes);
    }

private:
    class FailingOutput : public OutputFile {
    public:
        FailingOutput(std::unique_ptr<OutputFile> real, long budget)
            : real_(std::move(real)), budget_(budget) {}
        void write(const char* data, std::size_t size) override {
            if (static_cast<long>(size) > budget_) throw RuntimeError(61, "Disk full");
            budget_ -= static_cast<long>(size);
            real_->write(data, size);
        }
        void commit() override { real_->commit(); }

    private:
        std::unique_ptr<OutputFile> real_;
        long budget_;
    };
};

}  // namespace tally::testing
