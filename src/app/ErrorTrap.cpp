/*
 * Builds the text of trapped-failure reports and delivers it. MessageBoxErrorReporter shows each
 * report at once. LeftOutTally folds a command's left-out paths into one report, and
 * CurrentExceptionDescription turns the exception being handled into text.
 * ErrorTrap::reportCurrentException joins these, first re-aiming the failure at the Concerning
 * path when one is set.
 */
#include "app/ErrorTrap.h"

#include "app/Product.h"
#include "platform/MessageBox.h"
#include "platform/RuntimeError.h"

#include <exception>
#include <new>

namespace tally {

std::string ErrorReportText(const std::string& description, const std::string& tag, int label) {
    return description + "\r\n" + tag + "at line " + std::to_string(label) + "\r\r" +
           "Please email screenshot of this message to " + kSupportAddress;
}

void MessageBoxErrorReporter::report(const std::string& description, const std::string& tag,
                                     int label) {
    messages_.show(ErrorReportText(description, tag, label), "Application Error",
                   MessageButtons::Ok, MessageIcon::Exclamation);
}

void MessageBoxErrorReporter::leftOut(const std::string& path, const std::string& reason,
                                      const std::string& tag, int label) {
    LeftOutTally one;
    one.add(path, reason, tag, label);
    one.tell(*this);
}

void LeftOutTally::add(const std::string& path, const std::string& reason, const std::string& tag, int label) {
    // Only the first path's details are kept; later adds just raise the count. After three adds,
    // the report reads "3 paths left out; the first: REASON: PATH".
    if (count_++ > 0) return;
    first_ = path;
    reason_ = reason;
    tag_ = tag;
    label_ = label;
}

void LeftOutTally::tell(ErrorReporter& reporter) {
    if (count_ == 0) return;
    const long count = count_;
    // The count is cleared before reporting, so a second tell with nothing added in between
    // reports nothing.
    count_ = 0;
    reporter.report(LeftOutDescription(count, reason_, first_), tag_, label_);
}

std::string LeftOutDescription(long count, const std::string& reason, const std::string& first) {
    return std::to_string(count) + (count == 1 ? " path left out: " : " paths left out; the first: ") + reason +
           ": " + first;
}

std::string CurrentExceptionDescription() {
    try {
        // A bare throw rethrows the exception being handled, so this must run inside a catch
        // block. bad_alloc is caught before std::exception, which it derives from.
        throw;
    } catch (const RuntimeError& e) {
        return e.description();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void ErrorTrap::reportCurrentException() {
    if (!path_) {
        reporter_.report(CurrentExceptionDescription(), tag_, label_);
        return;
    }
    try {
        // Reporting from inside this catch makes the exception RethrowAbout throws the one being
        // handled. CurrentExceptionDescription then describes that exception.
        RethrowAbout(*path_);
    } catch (...) {
        reporter_.report(CurrentExceptionDescription(), tag_, label_);
    }
}

}  // namespace tally
