// FakeFileSystem on Windows: the Windows file system with what a test chooses on top of it
// (attribute values, failing attribute reads, listings and opens, writes and reads that
// fail midway or come in small pieces), with the members the Linux one has.
#pragma once

#include "platform/RuntimeError.h"
#include "platform/win32/WindowsFileSystem.h"

#include <cerrno>
#include <map>
#include <string>

namespace tally::testing {

/// The error number a run-time error number of a test stands for.
inline int ErrnoFor(int number) {
    switch (number) {
    case errnum::PermissionDenied: return EACCES;
    case errnum::PathNotFound: return ENOENT;
    default: return EIO;
    }
}

class FakeFileSystem : public WindowsFileSystem {
public:
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingAttributes;
    std::map<std::string, int> failingListings;
    std::map<std::string, int> failingOpens;
    long failWritesAfterBytes = -1;
    std::size_t readPieceSize = 0;
    long failReadsAfterBytes = -1;
    int listings = 0;
    int openInputs = 0;

    bool allowsConcurrentTests() const override { return false; }
    int attributes(const std::string& path) override {
        auto failing = failingAttributes.find(path);
        if (failing != failingAttributes.end()) throw RuntimeError(failing->second, "attributes refused");
        auto it = attributeValues.find(path);
        return it != attributeValues.end() ? it->second : WindowsFileSystem::attributes(path);
    }
    FolderListing listFolder(const ListingRequest& request) override {
        ++listings;
        for (const std::string& path : {request.path, request.path + "\\"})
            if (auto it = failingListings.find(path); it != failingListings.end())
                throw systemError(ErrnoFor(it->second));
        return WindowsFileSystem::listFolder(request);
    }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        return std::make_unique<CountedInput>(WindowsFileSystem::openForReading(path), *this);
    }
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        auto real = WindowsFileSystem::replaceFile(path);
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
        FailingOutput(std::unique_ptr<OutputFile> real, long budget) : real_(std::move(real)), budget_(budget) {}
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
