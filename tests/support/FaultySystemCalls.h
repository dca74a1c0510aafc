// The kernel's system calls with chosen ones answered by an error: by kind of call, by the
// path it asks about (a name asked relative to an open folder counts as that folder's path,
// "/" and the name), by how many such calls went before. Everything else is passed to the
// kernel, so the file system above runs exactly as the program runs it.
#pragma once

#include "platform/SystemCalls.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tally::testing {

class FaultySystemCalls : public SystemCalls {
public:
    /// One error to answer.
    struct Fault {
        SystemCall call;
        /// The path asked about, or its last names ("nas", "a/x"); "" for any. Trailing
        /// "/" do not count.
        std::string path;
        int error = EIO;
        int skip = 0;     ///< matching calls let through first
        int times = -1;   ///< how many to fail; -1 every one
    };

    /// Set before the first call, or between runs.
    void fail(SystemCall call, std::string path, int error, int skip = 0, int times = -1) {
        const std::lock_guard lock(mutex_);
        faults_.push_back({call, Trimmed(std::move(path)), error, skip, times});
    }
    bool hasFaults() const {
        const std::lock_guard lock(mutex_);
        return !faults_.empty();
    }
    void clearFaults() {
        const std::lock_guard lock(mutex_);
        faults_.clear();
    }
    /// Runs before each call with its kind and path; may change the tree, throw (as running
    /// out of memory would), or answer an error by returning its number (0: none).
    std::function<int(SystemCall, const std::string&)> before;
    /// Paths under `from` are asked at `to` instead (for the root's folders, say).
    std::map<std::string, std::string> redirects;
    /// Every call waits a random short time, so that calls in flight finish out of order.
    bool jitter = false;
    /// The folder at and below which fileSystemType() answers a share's type (FUSE), so
    /// that a temporary tree stands for a share.
    std::string remote;
    /// The folder at and below which stat() answers another device: what a mount point
    /// shows once its share has gone.
    std::string otherDevice;

    /// How many calls of that kind were made; the paths of those asked by path.
    int count(SystemCall call) const {
        const std::lock_guard lock(mutex_);
        return counts_[static_cast<int>(call)];
    }
    std::vector<std::string> askedByPath(SystemCall call) const {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> paths;
        for (const auto& [kind, path] : byPath_)
            if (kind == call) paths.push_back(path);
        return paths;
    }
    /// How many calls a fault answered.
    int hits() const {
        const std::lock_guard lock(mutex_);
        return hits_;
    }
    /// Descriptors opened here and not closed.
    std::size_t openDescriptors() const {
        const std::lock_guard lock(mutex_);
        return paths_.size();
    }

    int open(int at, const char* name, int flags) override {
        const std::string path = pathOf(at, name, SystemCall::Open);
        if (const int error = fault(SystemCall::Open, path)) return failWith(error);
        const std::string real = redirected(at, name);
        return opened(real_.open(at, real.c_str(), flags), path);
    }
    int openFolderNoLinks(int at, const char* name) override {
        const std::string path = pathOf(at, name, SystemCall::OpenNoLinks);
        if (const int error = fault(SystemCall::OpenNoLinks, path)) return failWith(error);
        const std::string real = redirected(at, name);
        return opened(real_.openFolderNoLinks(at, real.c_str()), path);
    }
    int stat(int at, const char* name, struct stat& st, int flags) override {
        const std::string path = pathOf(at, name, SystemCall::Stat);
        if (const int error = fault(SystemCall::Stat, path)) return failWith(error);
        const int result = real_.stat(at, redirected(at, name).c_str(), st, flags);
        if (result == 0 && Below(path, otherDevice)) ++st.st_dev;
        return result;
    }
    int access(int at, const char* name) override {
        const std::string path = pathOf(at, name, SystemCall::Access);
        if (const int error = fault(SystemCall::Access, path)) return failWith(error);
        return real_.access(at, redirected(at, name).c_str());
    }
    long readEntries(int fd, char* buffer, std::size_t size) override {
        if (const int error = fault(SystemCall::ReadEntries, pathOf(fd, "", SystemCall::ReadEntries)))
            return failWith(error);
        return real_.readEntries(fd, buffer, size);
    }
    int fileSystemType(int fd, const char* name, unsigned long& type) override {
        const std::string path = fd >= 0 ? pathOf(fd, "", SystemCall::FsType) : pathOf(AT_FDCWD, name, SystemCall::FsType);
        if (const int error = fault(SystemCall::FsType, path)) return failWith(error);
        const int result = real_.fileSystemType(fd, fd >= 0 ? name : redirected(AT_FDCWD, name).c_str(), type);
        if (result == 0 && Below(path, remote)) type = 0x65735546;  // FUSE
        return result;
    }
    static bool Below(const std::string& path, const std::string& folder) {
        return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
               (path.size() == folder.size() || path[folder.size()] == '/');
    }

    int close(int fd) override {
        std::string path;
        {
            const std::lock_guard lock(mutex_);
            path = paths_[fd];
            paths_.erase(fd);
        }
        const int result = real_.close(fd);
        // A close that fails has still let the descriptor go, as the kernel's does.
        if (const int error = fault(SystemCall::Close, path)) return failWith(error);
        return result;
    }

private:
    static std::string Trimmed(std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    static int failWith(int error) {
        errno = error;
        return -1;
    }

    std::string pathOf(int at, const char* name, SystemCall call) {
        std::string path;
        {
            const std::lock_guard lock(mutex_);
            ++counts_[static_cast<int>(call)];
            if (at == AT_FDCWD) {
                path = name;
                byPath_.emplace_back(call, path);
            } else {
                const auto it = paths_.find(at);
                path = it == paths_.end() ? std::string("?") : it->second;
                if (name[0] != 0) {
                    if (path.empty() || path.back() != '/') path += '/';
                    path += name;
                }
            }
        }
        return Trimmed(path);
    }

    std::string redirected(int at, const char* name) const {
        if (at != AT_FDCWD) return name;
        const std::string path = name;
        for (const auto& [from, to] : redirects)
            if (path.compare(0, from.size(), from) == 0) return to + path.substr(from.size());
        return path;
    }

    int opened(int fd, const std::string& path) {
        if (fd >= 0) {
            const std::lock_guard lock(mutex_);
            paths_[fd] = path;
        }
        return fd;
    }

    int fault(SystemCall call, const std::string& path) {
        if (jitter) {
            thread_local std::minstd_rand random(
                static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        }
        if (before)
            if (const int error = before(call, path)) return error;
        const std::lock_guard lock(mutex_);
        for (Fault& f : faults_) {
            if (f.call != call || f.times == 0) continue;
            if (!f.path.empty() && path != f.path &&
                !(path.size() > f.path.size() && path.compare(path.size() - f.path.size(), f.path.size(), f.path) == 0 &&
                  path[path.size() - f.path.size() - 1] == '/'))
                continue;
            if (f.skip > 0) {
                --f.skip;
                continue;
            }
            if (f.times > 0) --f.times;
            ++hits_;
            return f.error;
        }
        return 0;
    }

    SystemCalls& real_ = SystemCalls::real();
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    std::map<int, std::string> paths_;  // descriptors opened here, by the path they hold
    mutable int counts_[8] = {};
    int hits_ = 0;
    std::vector<std::pair<SystemCall, std::string>> byPath_;
};

}  // namespace tally::testing
