// Standard error of tally-check: diagnostics, the summary and, on a terminal, a live
// progress line redrawn in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
    /// The same, unless this very line has been written before (a hint about one file).
    void lineOnce(const std::string& text);

    /// Lines in the order of the work they belong to, when the work is done out of that
    /// order (a streamed run reads a later option's list before an earlier one's). Lines
    /// go to the current section; a section's lines are written once every section before
    /// it has ended, and kept until then. Without sections, everything is section 0.
    void setSection(std::size_t section);
    std::size_t section() const { return current_; }
    void endSection(std::size_t section);
    /// Forgets the lines the section holds (those of a section after the one written).
    void discardSection(std::size_t section);
    /// The run stops here: writes what earlier sections and the current one hold, forgets
    /// later ones, and writes every line at once from now on.
    void endSections();

    /// From `delay` on, redraws `describe()` about four times a second until
    /// stopProgress(). `describe` runs on another thread: it reads only atomics.
    void startProgress(std::function<std::string()> describe,
                       std::chrono::milliseconds delay = std::chrono::seconds(1));
    /// Wipes the progress line and waits for its thread.
    void stopProgress();

private:
    void write(const std::string& bytes);
    void add(const std::string& text, bool once);
    void emit(const std::string& text, bool once);  // with mutex_ held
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

    std::size_t current_ = 0;  ///< the section lines go to
    std::size_t head_ = 0;     ///< lines of this section are written at once
    std::map<std::size_t, std::vector<std::pair<std::string, bool>>> held_;
    std::set<std::size_t> ended_;  ///< after head_
    std::set<std::string> written_;  ///< lines written once
};

}  // namespace tally::batch
