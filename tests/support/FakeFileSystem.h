// The real file system with what this machine can't produce on demand: chosen attribute
// values, listings and opens that fail with a chosen error, writes that fail midway.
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
    /// replaceFile's writes fail once this many bytes were written (-1: never).
    long failWritesAfterBytes = -1;
    int listings = 0;

    int attributes(const std::string& path) override {
        auto it = attributeValues.find(path);
        return it != attributeValues.end() ? it->second : PosixFileSystem::attributes(path);
    }
    std::vector<FolderEntry> listFolder(const std::string& folder) override {
        ++listings;
        auto it = failingListings.find(folder);
        if (it != failingListings.end()) throw RuntimeError(it->second, "listing refused");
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
