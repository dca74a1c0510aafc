/*
 * Answers the window's dialogs from stored answers, turns its message boxes and trapped failures
 * into lines on the Console, and keeps settings and list counts for one run only.
 * ConsoleErrorReporter does most of the work: each report looks at the exception being handled to
 * tell a stop, a memory failure and a one-path failure apart. It finds the tag given to
 * reportUnder to pick the subject and section, then folds repeats and per-reason path failures
 * before writing. Held-back counts appear on flush or, for repeats, when a different line comes.
 */
#include "batch/BatchServices.h"

#include "batch/Console.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <exception>
#include <new>

namespace tally::batch {
namespace {

// Enough of one repeated report to see it is one; the rest is a count.
constexpr long kRepeatsShown = 2;

// The kinds of failure report treats differently; anything not recognised is Other.
enum class Failure { Other, OutOfMemory, Stopped };

// Reports are made while the trap handles the failure, so it can be looked at whole.
Failure CurrentFailure() {
    // Rethrowing the exception being handled and catching it by type classifies it; outside any
    // handler current_exception is null and the result is Other.
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        return Failure::OutOfMemory;
    } catch (const RunStop&) {
        return Failure::Stopped;
    } catch (...) {
    }
    return Failure::Other;
}

// The failure being handled, when it is about one file or folder.
const RuntimeError* AboutOnePath() {
    // Null for any other failure, and for a RuntimeError whose path is empty.
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const RuntimeError& e) {
        if (!e.path().empty()) return &e;
    } catch (...) {
    }
    return nullptr;
}

// "PATH: REASON" where the failure names the file or folder it is about, as find and ls
// say it; else the subject's prefix and the description.
std::string ReportLine(const Subject& subject, const std::string& description) {
    // A failure on /mnt/share/a with reason "Permission denied" gives "tally-check: /mnt/share/a:
    // Permission denied", whatever the subject is.
    if (const RuntimeError* about = AboutOnePath()) return "tally-check: " + about->path() + ": " + about->reason();
    return subject.prefix() + description;
}

}  // namespace

std::string Subject::prefix() const {
    // An empty subject gives just "tally-check: "; the subject "list.txt" gives "tally-check:
    // list.txt: ".
    return subject_.empty() ? "tally-check: " : "tally-check: " + subject_ + ": ";
}

std::string BatchFolderBrowser::browseForFolder(const std::string&, const std::string&) {
    // Moving and then clearing leaves answer_ empty, so only the first call after answerWith gets
    // the folder and later calls return an empty string.
    std::string folder = std::move(answer_);
    answer_.clear();
    return folder;
}

MessageAnswer ConsoleMessageBox::show(const std::string& text, const std::string&,
                                      MessageButtons buttons, MessageIcon) {
    // Checked before the mode, so Yes/No questions are never printed in any mode.
    if (buttons == MessageButtons::YesNo) return MessageAnswer::Yes;
    if (mode_ == Mode::RunMessages) {
        // Run messages are printed bare, with no prefix, and are not noted as failures.
        if (text != "Done.") console_.line(text);
        return MessageAnswer::Ok;
    }
    // Only Failures mode marks the run failed; SaveNotices prints the same prefixed line without
    // noting it.
    if (mode_ == Mode::Failures) failures_.note();
    console_.line(subject_.prefix() + text);
    return MessageAnswer::Ok;
}

void ConsoleErrorReporter::report(const std::string& description, const std::string& tag,
                                  int /*label: the window's own*/) {
    // Noted first, so a report that then rethrows a stop or is folded away still makes the run a
    // failure.
    failures_.note();
    // Every trap the stop passes through on its way out reports it again: say it once.
    const Failure failure = CurrentFailure();
    // A stop reaching another trap is rethrown as a new RunStop without printing another line.
    if (failure == Failure::Stopped) throw RunStop{};
    const auto place = std::find_if(places_.begin(), places_.end(),
                                    [&](const Place& p) { return p.tag == tag; });
    // A tag never given to reportUnder falls back to the current subject.
    const Subject& subject = place == places_.end() ? subject_ : place->subject;
    std::string line = ReportLine(subject, description);
    const bool stops = failure == Failure::OutOfMemory || (place != places_.end() && place->stopsRun);
    if (stops) line += ": the run stops here";
    if (verbose_ && !subject.where().empty()) line += " (" + subject.where() + ")";
    // Pending counts are written and held sections released before the last line, so earlier
    // output is not lost while RunStop unwinds the run.
    if (stops) {
        flush();
        console_.endSections();
        console_.line(line);
        throw RunStop{};
    }
    // Path failures past their reason's shown count are dropped here, before the repeat check, so
    // they are not counted as repeats either.
    if (const RuntimeError* about = AboutOnePath(); about && !paths_.show(about->reason())) return;
    // repeats_ counts the copies after the first: with kRepeatsShown at 2, three identical lines
    // are written and the fourth onward only raise suppressed_.
    if (line == last_) {
        ++repeats_;
        if (repeats_ > kRepeatsShown) {
            ++suppressed_;
            return;
        }
    } else {
        flushRepeats();
        last_ = line;
        repeats_ = 0;
    }
    // The line goes to the tag's section, then the console's section is put back so the caller's
    // own lines still go where they were going.
    const std::size_t section = console_.section();
    if (place != places_.end()) console_.setSection(place->section);
    console_.line(line);
    console_.setSection(section);
}

void ConsoleErrorReporter::leftOut(const std::string& path, const std::string& reason, const std::string&,
                                   int /*label: the window's own*/) {
    // Every left-out path is counted for the summary, shown or not; with verbose the fold is
    // skipped entirely.
    ++leftOutCount_;
    const std::string told = "left out: " + reason;
    if (!verbose_ && !leftOuts_.show(told)) return;
    std::string line = "tally-check: " + path + ": " + told;
    if (verbose_ && !subject_.where().empty()) line += " (" + subject_.where() + ")";
    console_.line(line);
}

void ConsoleErrorReporter::reportUnder(const std::string& tag, const std::string& subject,
                                       const std::string& where, std::size_t section) {
    // Each call appends a new Place; for a tag given twice report uses the first, while stopRunOn
    // changes all of them.
    places_.push_back({tag, Subject(), section});
    places_.back().subject.set(subject);
    places_.back().subject.setWhere(where);
}

void ConsoleErrorReporter::stopRunOn(const std::string& tag, bool stops) {
    for (Place& place : places_)
        if (place.tag == tag) place.stopsRun = stops;
}

void PathFold::flush(Console& console) {
    // Five unshown paths for "Permission denied" give "tally-check: 5 more paths: Permission
    // denied".
    for (const ReasonFold::Folded& folded : fold_.take())
        console.line("tally-check: " + std::to_string(folded.count) +
                     (folded.count == 1 ? " more path: " : " more paths: ") + folded.reason);
}

void ConsoleErrorReporter::flush() {
    flushRepeats();
    paths_.flush(console_);
    leftOuts_.flush(console_);
}

void ConsoleErrorReporter::flushRepeats() {
    if (suppressed_ > 0)
        console_.line("tally-check: the same error " + std::to_string(suppressed_) +
                      (suppressed_ == 1 ? " more time" : " more times"));
    // Reset even when nothing was suppressed, so a later line equal to the old last_ starts a new
    // count.
    suppressed_ = 0;
    repeats_ = 0;
    last_.clear();
}

void WatchedPathList::append(std::string text) {
    // Each change publishes count() so the other thread's watchedCount follows it.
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
    // A key never saved in this run gives the fallback, so every run starts from defaults.
    const auto it = values_.find({application, section, key});
    return it == values_.end() ? fallback : it->second;
}

void RunSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                   const std::string& key, const std::string& value) {
    values_[{application, section, key}] = value;
}

}  // namespace tally::batch
