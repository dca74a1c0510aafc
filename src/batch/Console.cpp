#include "batch/Console.h"

#include "platform/FdFiles.h"
#include "platform/RuntimeError.h"

#include <algorithm>

#ifdef _WIN32
#include "platform/win32/ConsoleText.h"
#else
#include <unistd.h>
#endif

namespace tally::batch {

Console::Console(int fd, bool progress) : fd_(fd), progress_(progress) {}

Console::~Console() { stopProgress(); }

#ifdef _WIN32
// A console: the C runtime's isatty would say yes to the NUL device too.
bool Console::isTerminal(int fd) { return IsConsole(fd); }
#else
bool Console::isTerminal(int fd) { return ::isatty(fd) == 1; }
#endif

// A failing standard error is not worth a failure of its own: the exit status still
// tells the outcome.
void Console::write(const std::string& bytes) {
    try {
#ifdef _WIN32
        // To a console in UTF-16, so that names show as they are; into a pipe or file as
        // UTF-8 text with Windows' line ends.
        StandardText(fd_, true).write(bytes.data(), bytes.size());
#else
        WriteWholeOrRaise(fd_, bytes.data(), bytes.size());
#endif
    } catch (const RuntimeError&) {
    }
}

void Console::wipe() {
    if (shownWidth_ == 0) return;
    write("\r" + std::string(shownWidth_, ' ') + "\r");
    shownWidth_ = 0;
}

void Console::line(const std::string& text) { add(text, false); }

void Console::lineOnce(const std::string& text) { add(text, true); }

void Console::add(const std::string& text, bool once) {
    std::lock_guard lock(mutex_);
    if (current_ == head_) emit(text, once);
    else if (current_ > head_) held_[current_].emplace_back(text, once);
}

void Console::emit(const std::string& text, bool once) {
    if (once && !written_.insert(text).second) return;
    wipe();
    write(text + "\n");
}

void Console::setSection(std::size_t section) {
    std::lock_guard lock(mutex_);
    current_ = section;
}

void Console::endSection(std::size_t section) {
    std::lock_guard lock(mutex_);
    if (section < head_) return;
    ended_.insert(section);
    while (ended_.erase(head_) > 0) {
        ++head_;
        const auto held = held_.find(head_);
        if (held == held_.end()) continue;
        for (const auto& [text, once] : held->second) emit(text, once);
        held_.erase(held);
    }
}

void Console::discardSection(std::size_t section) {
    std::lock_guard lock(mutex_);
    held_.erase(section);
}

void Console::endSections() {
    std::lock_guard lock(mutex_);
    for (auto& [section, lines] : held_)
        if (section <= current_)
            for (const auto& [text, once] : lines) emit(text, once);
    held_.clear();
    ended_.clear();
    head_ = current_ = static_cast<std::size_t>(-1);
}

void Console::startProgress(std::function<std::string()> describe,
                            std::chrono::milliseconds delay) {
    if (!progress_ || thread_.joinable()) return;
    describe_ = std::move(describe);
    stopping_ = false;
    thread_ = std::thread([this, delay] { progressLoop(delay); });
}

void Console::stopProgress() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    wipe();
}

void Console::progressLoop(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    if (stop_.wait_for(lock, delay, [&] { return stopping_; })) return;
    do {
        std::string text = describe_();
        // Pad over the rest of a longer earlier line instead of relying on terminal codes.
        const std::size_t width = text.size();
        if (width < shownWidth_) text += std::string(shownWidth_ - width, ' ');
        write("\r" + text);
        shownWidth_ = std::max(width, shownWidth_);
    } while (!stop_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; }));
}

}  // namespace tally::batch
