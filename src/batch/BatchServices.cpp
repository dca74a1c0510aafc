#include "batch/BatchServices.h"

#include "batch/Console.h"

namespace tally::batch {
namespace {

// Enough of one repeated report to see it is one; the rest is a count.
constexpr long kRepeatsShown = 2;

}  // namespace

std::string Subject::prefix() const {
    return subject_.empty() ? "tally-check: " : "tally-check: " + subject_ + ": ";
}

std::string BatchFolderBrowser::browseForFolder(const std::string&, const std::string&) {
    std::string folder = std::move(answer_);
    answer_.clear();
    return folder;
}

MessageAnswer ConsoleMessageBox::show(const std::string& text, const std::string&,
                                      MessageButtons buttons, MessageIcon) {
    if (buttons == MessageButtons::YesNo) return MessageAnswer::Yes;
    if (mode_ == Mode::RunMessages) {
        if (text != "Done.") console_.line(text);
        return MessageAnswer::Ok;
    }
    failures_.note();
    console_.line(subject_.prefix() + text);
    return MessageAnswer::Ok;
}

void ConsoleErrorReporter::report(const std::string& description, const std::string& tag,
                                  int label) {
    failures_.note();
    std::string line = subject_.prefix() + description + " (" + tag + "at line " +
                       std::to_string(label) + ")";
    if (line == last_) {
        ++repeats_;
        if (repeats_ > kRepeatsShown) {
            ++suppressed_;
            return;
        }
    } else {
        flush();
        last_ = line;
        repeats_ = 0;
    }
    console_.line(line);
}

void ConsoleErrorReporter::flush() {
    if (suppressed_ > 0)
        console_.line("tally-check: the same error " + std::to_string(suppressed_) +
                      (suppressed_ == 1 ? " more time" : " more times"));
    suppressed_ = 0;
    repeats_ = 0;
    last_.clear();
}

void WatchedPathList::append(std::string text) {
    PlainPathList::append(std::move(text));
    publish();
}

void WatchedPathList::appendMany(std::vector<std::string> texts) {
    PlainPathList::appendMany(std::move(texts));
    publish();
}

void WatchedPathList::remove(int index) {
    PlainPathList::remove(index);
    publish();
}

void WatchedPathList::clear() {
    PlainPathList::clear();
    publish();
}

std::string RunSettingsStore::getSetting(const std::string& application,
                                         const std::string& section, const std::string& key,
                                         const std::string& fallback) {
    const auto it = values_.find({application, section, key});
    return it == values_.end() ? fallback : it->second;
}

void RunSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                   const std::string& key, const std::string& value) {
    values_[{application, section, key}] = value;
}

}  // namespace tally::batch
