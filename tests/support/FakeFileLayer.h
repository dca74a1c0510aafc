// What a test chooses on top of a real file system, on Linux and on Windows alike: chosen
// attribute values and attribute reads that fail, opens that fail, writes that fail
// midway, reads that come in small pieces or fail midway, and a count of list files left
// open. Each platform's FakeFileSystem puts this over its own real file system.
#pragma once

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tally::testing {

/// The error number a run-time error number of a test stands for.
inline int ErrnoFor(int number) {
    switch (number) {
    case errnum::PermissionDenied: return EACCES;
    case errnum::PathNotFound: return ENOENT;
    default: return EIO;
    }
}

/// What the test chose, apart from the file system so that a platform's own fake can
/// reach it before its real file system is made.
struct FakeFileChoices {
    /// Paths are compared as given to the call.
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingAttributes;  ///< path -> error number
    /// path -> run-time error number: opening the folder fails with the system's error for
    /// it (70 EACCES, 76 ENOENT, else EIO).
    std::map<std::string, int> failingListings;
    std::map<std::string, int> failingOpens;      ///< openForReading and replaceFile
    /// replaceFile's writes fail once this many bytes were written (-1: never).
    long failWritesAfterBytes = -1;
    /// openForReading's reads hand out at most this many bytes each (0: as many as asked).
    std::size_t readPieceSize = 0;
    /// openForReading's reads fail once this many bytes were read (-1: never).
    long failReadsAfterBytes = -1;
    /// Files and folders opened.
    int listings = 0;
    /// Files opened by openForReading and not yet closed.
    int openInputs = 0;
};

/// The choices above over the real file system `Real`, whose constructor takes `args`.
template <class Real>
class FakeFileLayer : public FakeFileChoices, public Real {
public:
    template <class... Args>
    explicit FakeFileLayer(Args&&... args) : Real(std::forward<Args>(args)...) {}

    /// Questions one after another, in the order of the calls.
    bool allowsConcurrentTests() const override { return false; }
    int attributes(const std::string& path) override {
        auto failing = failingAttributes.find(path);
        if (failing != failingAttributes.end()) throw RuntimeError(failing->second, "attributes refused");
        auto it = attributeValues.find(path);
        return it != attributeValues.end() ? it->second : Real::attributes(path);
    }
    std::unique_ptr<InputFile> openForReading(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        return std::make_unique<CountedInput>(Real::openForReading(path), *this);
    }
    std::unique_ptr<OutputFile> replaceFile(const std::string& path) override {
        auto it = failingOpens.find(path);
        if (it != failingOpens.end()) throw RuntimeError(it->second, "open refused");
        auto real = Real::replaceFile(path);
        if (failWritesAfterBytes < 0) return real;
        return std::make_unique<FailingOutput>(std::move(real), failWritesAfterBytes);
    }

private:
    class CountedInput : public InputFile {
    public:
        CountedInput(std::unique_ptr<InputFile> real, FakeFileChoices& fs)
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
        FakeFileChoices& fs_;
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
