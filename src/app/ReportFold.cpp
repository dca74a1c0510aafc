/*
 * Folds each running command's failures by reason. ReasonFold lets the first kShown of a reason
 * through and counts the rest. FoldingErrorReporter keys a failure about one path by the system's
 * reason and any other by its description. When a Command leaves scope, it pops its reports and
 * sends one summary per folded reason, then its left-out tally, to the shown reporter. Commands
 * stack, so reports go to the innermost one.
 */
#include "app/ReportFold.h"

#include "platform/RuntimeError.h"

#include <algorithm>
#include <exception>

namespace tally {
namespace {

// The failure being handled, when it is about one file or folder.
const RuntimeError* AboutOnePath() {
    // Rethrowing the exception being handled is how its type is inspected; outside any handler
    // current_exception is null and nothing is thrown.
    try {
        if (const std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const RuntimeError& e) {
        // A RuntimeError with an empty path is treated as naming no path.
        if (!e.path().empty()) return &e;
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

bool ReasonFold::show(const std::string& reason, const std::string& first, const std::string& tag,
                      int label) {
    auto it = std::find_if(reasons_.begin(), reasons_.end(), [&](const Reason& r) { return r.text == reason; });
    // A new reason is appended, which gives take() its first-seen order.
    if (it == reasons_.end()) it = reasons_.insert(reasons_.end(), Reason{reason, 0, Folded{reason, 0, {}, {}, 0}});
    if (it->shown < kShown) {
        ++it->shown;
        return true;
    }
    // The post-increment tests the count before this failure, so only the first folded one keeps
    // its path, tag and label: with kShown 3, the fourth failure is kept as first and the fifth is
    // only counted.
    if (it->folded.count++ == 0) {
        it->folded.first = first;
        it->folded.tag = tag;
        it->folded.label = label;
    }
    return false;
}

std::vector<ReasonFold::Folded> ReasonFold::take() {
    std::vector<Folded> folded;
    for (Reason& reason : reasons_)
        if (reason.folded.count > 0) folded.push_back(std::move(reason.folded));
    // Clearing also drops every shown count, so each reason starts afresh.
    reasons_.clear();
    return folded;
}

std::string FoldedDescription(const ReasonFold::Folded& folded, bool aboutPaths) {
    const std::string count = std::to_string(folded.count);
    // Singular only at a count of 1, as in "3 more paths: REASON: FIRST".
    if (!aboutPaths) return count + (folded.count == 1 ? " more time: " : " more times: ") + folded.first;
    return count + (folded.count == 1 ? " more path: " : " more paths: ") + folded.reason + ": " + folded.first;
}

void FoldingErrorReporter::report(const std::string& description, const std::string& tag, int label) {
    if (commands_.empty()) {
        shown_.report(description, tag, label);
        return;
    }
    // A reason shared by paths and by failures that name none folds them apart: the
    // key of the latter is their whole description, which holds no path.
    const RuntimeError* about = AboutOnePath();
    // The \x01 prefix marks a path key; the destructor strips it to pick the "paths" wording.
    const std::string key = about ? "\x01" + about->reason() : description;
    // Only the innermost command folds, and the report passes on while its fold still shows this
    // key.
    if (commands_.back().fold.show(key, about ? about->path() : description, tag, label))
        shown_.report(description, tag, label);
}

void FoldingErrorReporter::leftOut(const std::string& path, const std::string& reason,
                                   const std::string& tag, int label) {
    if (!commands_.empty()) {
        commands_.back().leftOut.add(path, reason, tag, label);
        return;
    }
    // Outside a command, a one-entry tally is told at once, in the form a command's would take.
    LeftOutTally one;
    one.add(path, reason, tag, label);
    one.tell(shown_);
}

FoldingErrorReporter::Command::~Command() {
    // The entry is moved out and popped before summaries go to shown_; this relies on commands
    // ending in reverse order of their start, so this Command's entry is the last.
    CommandReports ended = std::move(reporter_.commands_.back());
    reporter_.commands_.pop_back();
    std::vector<ReasonFold::Folded> folded = ended.fold.take();
    // Straight to the reporter that shows them: a summary is never folded away itself.
    for (ReasonFold::Folded& one : folded) {
        const bool aboutPaths = !one.reason.empty() && one.reason[0] == '\x01';
        if (aboutPaths) one.reason.erase(0, 1);
        reporter_.shown_.report(FoldedDescription(one, aboutPaths), one.tag, one.label);
    }
    ended.leftOut.tell(reporter_.shown_);
}

}  // namespace tally
