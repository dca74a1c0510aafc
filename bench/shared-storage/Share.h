// A share the benchmark mounts afresh for every timed run: a FUSE client serving a folder,
// started in the foreground, whose log tells how many requests it sent or answered.
#pragma once

#include "BenchProcesses.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// How long the kernel (and the client, where it has one) may keep what it was told.
struct CacheMode {
    std::string label;
    double seconds = 0;     // entries, attributes and missing names
    bool defaults = false;  // the client's own defaults, whatever they are
};

class Share {
public:
    Share(fs::path point, fs::path log) : point_(std::move(point)), log_(std::move(log)) {}
    virtual ~Share();
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // Mounts afresh; an empty answer means mounted, otherwise why not.
    std::string mount();
    // Unmounts and waits for the client; answers the requests it counted, -1 if unknown.
    long unmount();
    // Ends the client at once, as a crash would: the mount stays and answers nothing.
    void killClient();

    const fs::path& point() const { return point_; }

    // Whether the client's log grows with every request, so that its size tells how far a
    // run has come; and that size.
    virtual bool logsEachRequest() const { return false; }
    std::uintmax_t logSize() const;

protected:
    virtual std::vector<std::string> clientArgv() const = 0;
    virtual std::string clientName() const = 0;
    // Read from the client's log once it has ended.
    virtual long requestsCounted() const = 0;
    const fs::path& log() const { return log_; }

private:
    fs::path point_, log_;
    pid_t client_ = 0;
    bool started_ = false;  // a client ran since the last unmount: its log has counts
    bool mounted_ = false;
};

}  // namespace bench
