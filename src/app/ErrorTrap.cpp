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

std::string CurrentExceptionDescription() {
    try {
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
        RethrowAbout(*path_);
    } catch (...) {
        reporter_.report(CurrentExceptionDescription(), tag_, label_);
    }
}

}  // namespace tally
