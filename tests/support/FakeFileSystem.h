// The real file system with what this machine can't produce on demand: chosen attribute
// values and listings; listings, opens and attribute reads that fail with a chosen error;
// writes that fail midway; reads that come in small pieces or fail midway; and a count of
// list files left open.
#pragma once

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "support/PosixFileSystemByPaths.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tally::testing {

class FakeFileSystem : public PosixFileSystemByPaths {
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
    /// openForReading's reads hand out at most this many bytes each (0: as many as asked).
    std::size_t readPieceSize = 0;
    /// openForReading's reads fail once this many bytes were read (-1: never).
    long failReadsAfterBytes = -1;
    int listings = 0;
    /// Every path exists() was asked about, in order.
    std::vector<std::string> existsQueries;
    /// Files opened by openForReading and not yet closed.
    int openInputs = 0;

    bool exists(const std::string& path) override {
        existsQueries.push_back(path);
        return PosixFileSystem::exists(path);
    }
    /// existsQueries is recorded without a lock, and in the order of the calls.
    bool allowsConcurrentTests() const override { return false; }
    int attributes(const std::string& path) override {
        auto failing = failingAttributes.find(path);
        if (failing != failingAttributes.end()) throw RuntimeError(failing->second, "attributes refused");
        auto it = attributeValues.find(path);
        return it != attributeValues.end() ? it->second : PosixFileSystem::attributes(path);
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
        return std::make_unique<CountedInput>(PosixFileSystem::openForReading(path), *this);
    }
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        auto real = PosixFileSystem::replaceFile(path);
        if (failWritesAfterBytes < 0) return real;
        return std::make_unique<FailingOutput>(std::move(real), failWritesAfterBytes);
    }

private:
    class CountedInput : public InputFile {
    public:
        CountedInput(std::unique_ptr<InputFile> real, FakeFileSystem& fs)
            : real_(std::move(real)), fs_(fs), budget_(fs.failReadsAfterBytes) {
            ++fs_.openInputs;
        }
        ~CountedInput() override { --fs_.openInputs; }
        std::size_t read(char* buffer, std::size_t size) override {
            if (fs_.readPieceSize > 0 && size > fs_.readPieceSize) size = fs_.readPieceSize;
            if (budget_ >= 0) {
                if (budget_ == 0) throw RuntimeError(57, "Device I/O error");
                if (static_cast<long>(size) > budget_) size = static_cast<std::size_t>(budget_);
            }
            const std::size_t got = real_->read(buffer, size);
            if (budget_ >= 0) budget_ -= static_cast<long>(got);
            return got;
        }

    private:
        std::unique_ptr<InputFile> real_;
        FakeFileSystem& fs_;
        long budget_;
    };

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
        std::vector<std::string> notices() const override { return real_->notices(); }

    private:
        std::unique_ptr<OutputFile> real_;
        long budget_;
    };
};

}  // namespace tally::testing
