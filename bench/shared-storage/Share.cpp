#include "Share.h"

#include <sys/stat.h>
#include <thread>

namespace bench {

// Not unmount(): the client's counts can no longer be read here.
Share::~Share() {
    if (mounted_) unmountFuse(point_);
    if (!awaitServer(client_, std::chrono::seconds(5))) stopServer(client_, SIGTERM, std::chrono::seconds(2));
}

std::string Share::mount() {
    unmount();
    struct stat before {};
    ::stat(point_.c_str(), &before);
    client_ = startServer(clientArgv(), {}, log_);
    started_ = true;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !interruptedBy) {
        if (serverEnded(client_)) return clientName() + " ended before the mount was up: " + lastLine(log_);
        struct stat now {};
        if (::stat(point_.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
            mounted_ = true;
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mounted_ = true;  // it may have come up just now
    unmount();
    throwIfInterrupted();
    return "the mount did not come up within 10 s";
}

long Share::unmount() {
    if (mounted_) {
        unmountFuse(point_);
        mounted_ = false;
    }
    // Unmounted, the client ends by itself and then tells its counts; a signal earlier
    // could end it before it has.
    if (!awaitServer(client_, std::chrono::seconds(5))) stopServer(client_, SIGTERM, std::chrono::seconds(2));
    if (!started_) return -1;
    started_ = false;
    return requestsCounted();
}

std::uintmax_t Share::logSize() const {
    std::error_code unknown;
    const auto size = fs::file_size(log_, unknown);
    return unknown ? 0 : size;
}

void Share::killClient() {
    if (client_ > 0) stopServer(client_, SIGKILL, std::chrono::seconds(5));
}

}  // namespace bench
