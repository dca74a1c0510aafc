// Standard error of tally-check: diagnostics, the summary and, on a terminal, a live
// progress line redrawn in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tally::batch {

class Console {
public:
    /// Writes to `fd`. Without `progress` the progress line is never drawn.
    Console(int fd, bool progress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Whether `fd` is a terminal, where a line can be redrawn with a carriage return.
    static bool isTerminal(int fd);

    /// One whole line; a progress line on show is wiped first and drawn again later.
    void line(const std::string& text);

    /// From `delay` on, redraws `describe()` about four times a second until
    /// stopProgress(). `describe` runs on another thread: it reads only atomics.
    void startProgress(std::function<std::string()> describe,
                       std::chrono::milliseconds delay = std::chrono::seconds(1));
    /// Wipes the progress line and waits for its thread.
    void stopProgress();

private:
    void write(const std::string& bytes);
    void wipe();  // with mutex_ held
    void progressLoop(std::chrono::milliseconds delay);

    int fd_;
    bool progress_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::size_t shownWidth_ = 0;  ///< bytes of the progress line on show, 0 when none
    std::function<std::string()> describe_;
    std::thread thread_;
};

}  // namespace tally::batch
