// The real file system whose every question takes a random short time, so that questions
// asked at once are answered out of order; with chosen attribute values and failures.
// With one question in flight it is the one-at-a-time run to compare against.
#pragma once

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "support/PosixFileSystemByPaths.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tally::testing {

class DelayedFileSystem : public PosixFileSystemByPaths {
public:
    explicit DelayedFileSystem(unsigned inFlight) : inFlight_(inFlight) {}

    /// Set before the first question; read only afterwards, from any thread. Paths are
    /// compared as given to the call.
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingAttributes;  ///< path -> error number
    std::map<std::string, int> failingListings;    ///< path -> error number
    /// path -> error number of a file system that does not answer: presence() cannot
    /// tell, and a listing or attribute read fails with a RuntimeError of that number.
    std::map<std::string, int> unanswered;

    bool allowsConcurrentTests() const override { return true; }
    unsigned questionsInFlight(const std::string&) override { return inFlight_; }
    bool maySetSystemAttribute() const override { return systemAttribute; }
    /// False: the walk reads no attributes, as on the real file system.
    bool systemAttribute = true;

    bool exists(const std::string& path) override {
        asked();
        return PosixFileSystem::exists(path);
    }
    bool isDirectory(const std::string& path) override {
        asked();
        return PosixFileSystem::isDirectory(path);
    }
    Presence presence(const std::string& path, bool folder) override {
        if (auto it = unanswered.find(path); it != unanswered.end()) {
            asked();
            return Presence::failed(it->second);
        }
        return PosixFileSystemByPaths::presence(path, folder);
    }
    int attributes(const std::string& path) override {
        asked();
        if (auto it = failingAttributes.find(path); it != failingAttributes.end())
            throw RuntimeError(it->second, "attributes refused: " + path);
        if (auto it = unanswered.find(path); it != unanswered.end()) throw systemError(it->second);
        if (auto it = attributeValues.find(path); it != attributeValues.end()) return it->second;
        return PosixFileSystem::attributes(path);
    }
    std::vector<FolderEntry> listFolder(const std::string& folder) override {
        asked();
        if (auto it = failingListings.find(folder); it != failingListings.end())
            throw RuntimeError(it->second, "listing refused: " + folder);
        if (auto it = unanswered.find(folder); it != unanswered.end()) throw systemError(it->second);
        return PosixFileSystem::listFolder(folder);
    }
    bool isOpenableFile(const std::string& path) override {
        asked();
        return PosixFileSystem::isOpenableFile(path);
    }

    /// How many threads asked questions.
    std::size_t askingThreads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    void asked() {
        thread_local std::minstd_rand random(
            static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
        {
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }

    unsigned inFlight_;
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

}  // namespace tally::testing
