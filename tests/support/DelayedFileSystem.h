// The real file system over system calls that each take a random short time, so that
// questions asked at once are answered out of order; with chosen attribute values and
// failures, every one injected at a system call the program makes. With one question in
// flight it is the one-at-a-time run to compare against.
#pragma once

#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"
#include "support/FakeFileSystem.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>

namespace tally::testing {

class DelayedFileSystem : public WithFaultySystemCalls, public PosixFileSystem {
public:
    explicit DelayedFileSystem(unsigned inFlight) : PosixFileSystem(calls), inFlight_(inFlight) {
        calls.jitter = true;
        calls.before = [this](SystemCall call, const std::string& path) {
            {
                std::lock_guard lock(mutex_);
                threads_.insert(std::this_thread::get_id());
            }
            const std::string folder = path + "/";
            if (!goneFrom.empty() && path.compare(0, goneFrom.size(), goneFrom) == 0 &&
                (path.size() == goneFrom.size() || path[goneFrom.size()] == '/') && goneCalls++ >= goneAfter)
                return ENOENT;
            if (auto it = unanswered.find(path); it != unanswered.end()) return it->second;
            if (auto it = unanswered.find(folder); it != unanswered.end()) return it->second;
            if (call == SystemCall::Open) {
                if (auto it = failingListings.find(folder); it != failingListings.end()) return ErrnoFor(it->second);
            }
            if (call == SystemCall::OpenNoLinks && exhaustingFolders.count(path)) throw std::bad_alloc();
            return 0;
        };
    }

    /// Set before the first question; read only afterwards, from any thread. Paths are
    /// compared as given to the call.
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingAttributes;  ///< path -> run-time error number
    /// folder path (ending "/") -> run-time error number its opening fails with (70
    /// EACCES, 76 ENOENT, else EIO).
    std::map<std::string, int> failingListings;
    /// path -> error number of a file system that does not answer: every system call
    /// about the path fails with it.
    std::map<std::string, int> unanswered;

    /// Taken for a share: the check asks folder by folder (testInFolder).
    bool share = false;
    /// A share that goes away, its mount with it: after `goneAfter` calls about paths at
    /// or below `goneFrom`, every call about one answers ENOENT. Set calls.remote to the
    /// same folder for the file system to take it for a share it sees.
    std::string goneFrom;
    int goneAfter = 0;
    std::atomic<int> goneCalls{0};
    /// Folders whose opening runs out of memory.
    std::set<std::string> exhaustingFolders;

    bool answersOverTheWire(const std::string& path) override {
        return share || (!calls.remote.empty() && PosixFileSystem::answersOverTheWire(path));
    }
    unsigned questionsInFlight(const std::string&) override { return inFlight_; }
    bool maySetSystemAttribute() const override { return systemAttribute; }
    /// False: the walk reads no attributes, as on the real file system.
    bool systemAttribute = true;

    int attributes(const std::string& path) override {
        if (auto it = failingAttributes.find(path); it != failingAttributes.end())
            throw RuntimeError(it->second, "attributes refused: " + path);
        if (auto it = attributeValues.find(path); it != attributeValues.end()) return it->second;
        return PosixFileSystem::attributes(path);
    }

    /// How many threads asked questions.
    std::size_t askingThreads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    unsigned inFlight_;
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

}  // namespace tally::testing
