// The platform services of the window, as a run without a person and without a display
// provides them: dialogs answered from the command line, messages and error reports
// written to standard error.
#pragma once

#include "app/ErrorTrap.h"
#include "app/ReportFold.h"
#include "platform/CommonDialog.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/PlainPathList.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/Yield.h"

#include <atomic>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tally::batch {

class Console;

/// Whether anything went wrong, noted by every service that reports a failure.
class FailureLog {
public:
    void note() { failed_ = true; }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

/// What the tool is doing, for the diagnostics: the option argument being taken in
/// (a list file, a folder, a dropped path, an output) or nothing, and in words where in
/// the run that is ("while reading the list of --files"), for --verbose.
class Subject {
public:
    void set(const std::string& subject) { subject_ = subject; }
    void clear() { subject_.clear(); }
    void setWhere(const std::string& where) { where_ = where; }
    const std::string& where() const { return where_; }
    /// "tally-check: " and, when there is a subject, the subject and ": ".
    std::string prefix() const;

private:
    std::string subject_;
    std::string where_;
};

/// The open and save dialog: the next show picks the name given on the command line,
/// once; a further show is a cancel.
class BatchCommonDialog : public CommonDialog {
public:
    void answerWith(std::string name) { answer_ = std::move(name); }
    void showOpen() override { take(); }
    void showSave() override { take(); }

private:
    void take() {
        fileName = std::move(answer_);
        answer_.clear();
    }
    std::string answer_;
};

/// The folder browse dialog: the next call picks the folder given on the command line,
/// once; a further call is a cancel.
class BatchFolderBrowser : public FolderBrowser {
public:
    void answerWith(std::string folder) { answer_ = std::move(folder); }
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override;

private:
    std::string answer_;
};

/// Message boxes as lines on standard error.
class ConsoleMessageBox : public MessageBox {
public:
    enum class Mode {
        /// While taking in or writing: every message ("File not found") is a failure.
        Failures,
        /// While checking: the run's own messages are results, not failures; "Done."
        /// only tells a person watching the window that the run is over, so it is left out.
        RunMessages,
        /// While writing the results: a save's only message tells what it set right of an
        /// earlier save of the file that was stopped; said, with the output named, but this
        /// run did not fail.
        SaveNotices,
    };
    ConsoleMessageBox(Console& console, const Subject& subject, FailureLog& failures)
        : console_(console), subject_(subject), failures_(failures) {}
    void setMode(Mode mode) { mode_ = mode; }

    /// A question is answered Yes without being shown: the command line has already
    /// said what to do (replace OUT).
    MessageAnswer show(const std::string& text, const std::string& caption,
                       MessageButtons buttons, MessageIcon icon) override;

private:
    Console& console_;
    const Subject& subject_;
    FailureLog& failures_;
    Mode mode_ = Mode::Failures;
};

/// Failures about single paths, told a few times for each reason and then counted, so
/// that a share that stops answering gives a few lines, not one for every path below it:
/// the window's fold of its reports (ReasonFold), in lines.
class PathFold {
public:
    /// True while failures for this reason are still to be shown one by one.
    bool show(const std::string& reason) { return fold_.show(reason); }
    /// "tally-check: N more paths: REASON" for each reason whose failures were counted;
    /// then every reason starts afresh.
    void flush(Console& console);
    static constexpr long kShown = ReasonFold::kShown;

private:
    ReasonFold fold_;
};

/// Raised through every trap once the run cannot go on (memory has run out, an output
/// stopped taking lines), so that the run ends there instead of trying again with each
/// remaining step (exit 2).
struct RunStop {};

/// The trap's report as one line: "tally-check: SUBJECT: DESCRIPTION", like any other tool;
/// `verbose` adds in parentheses where in the run it arose, in words ("while writing
/// --exist"); the window's procedure names and line labels are its own. A report repeated
/// many times over (every line of an output that could not be opened) is shown a few
/// times and then counted. Running out of memory, and a failure under a tag that stops
/// the run, are reported once, end in ": the run stops here", and raise RunStop.
class ConsoleErrorReporter : public ErrorReporter {
public:
    ConsoleErrorReporter(Console& console, const Subject& subject, FailureLog& failures,
                         bool verbose)
        : console_(console), subject_(subject), failures_(failures), verbose_(verbose) {}
    void report(const std::string& description, const std::string& tag, int label) override;
    /// "tally-check: PATH: left out: REASON", folded by reason like reports about one path
    /// (with `verbose` every one, and where in the run). Not a failure: it alone never
    /// makes the exit status 2.
    void leftOut(const std::string& path, const std::string& reason, const std::string& tag,
                 int label) override;
    /// The paths left out so far, for the summary.
    long leftOutCount() const { return leftOutCount_; }
    /// Reports under `tag` name `subject`, say `where`, and go to the console's `section`,
    /// whatever else the run is doing: an output written while the lists are still read.
    /// Each output has a tag of its own.
    void reportUnder(const std::string& tag, const std::string& subject, const std::string& where,
                     std::size_t section);
    /// Whether a failure reported under `tag` (one given to reportUnder) stops the run: an
    /// output that has stopped taking lines (a closed pipe, a full disk) would make every
    /// answer after it a lost one.
    void stopRunOn(const std::string& tag, bool stops);
    /// Writes the counts of repeats and of paths left unshown, if any.
    void flush();

private:
    void flushRepeats();

    Console& console_;
    const Subject& subject_;
    FailureLog& failures_;
    bool verbose_;
    struct Place {
        std::string tag;
        Subject subject;
        std::size_t section;
        bool stopsRun = false;
    };
    std::vector<Place> places_;
    std::string last_;
    long repeats_ = 0;     ///< of last_ in a row, the first not counted
    long suppressed_ = 0;  ///< of those, not shown
    PathFold paths_;       ///< reports about one file or folder each
    PathFold leftOuts_;    ///< paths left out, by reason
    long leftOutCount_ = 0;
};

/// Counts its calls, so the progress line can tell how far a yielding loop has come.
class CountingYield : public Yield {
public:
    void yield() override { count_.fetch_add(1, std::memory_order_relaxed); }
    long count() const { return count_.load(std::memory_order_relaxed); }
    void reset() { count_.store(0, std::memory_order_relaxed); }

private:
    std::atomic<long> count_{0};
};

/// A plain list whose entry count another thread may read while this one fills it.
class WatchedPathList : public PlainPathList {
public:
    void append(std::string text) override;
    void appendMany(std::vector<std::string> texts) override;
    void remove(int index) override;
    void clear() override;
    int watchedCount() const { return watched_.load(std::memory_order_relaxed); }

private:
    void publish() { watched_.store(count(), std::memory_order_relaxed); }
    std::atomic<int> watched_{0};
};

/// Settings for one run only: the user's window settings are not read, so a run does
/// not depend on who runs it.
class RunSettingsStore : public SettingsStore {
public:
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& fallback) override;
    void saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override;

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

/// No desktop to open pages or folders on; none of the tool's commands asks for one.
class NoShell : public Shell {
public:
    void openWebPage(const std::string&) override {}
    void openFolder(const std::string&) override {}
};

}  // namespace tally::batch
