// The uniform error trap: run a procedure's numbered steps, report a failing step and go on
// with the next one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tally {

class MessageBox;

/// Where a trapped failure is reported: the window shows the "Application Error" box,
/// the batch tool writes a line to standard error.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    /// Called while the failure is the exception being handled, so a reporter may look
    /// at it (the file or folder a RuntimeError names).
    virtual void report(const std::string& description, const std::string& tag, int label) = 0;
    /// A path that a rule keeps out on purpose of what a command gathers (a sub-folder
    /// whose name a line cannot hold, a hidden system folder, a path too long, a plain
    /// dot-file of a drop), with all below it. Not a failure: the command goes on, but
    /// nothing is left out in silence. `label` is the rule's line.
    virtual void leftOut(const std::string& path, const std::string& reason, const std::string& tag,
                         int label) = 0;
};

/// The paths one command left out, told in one report when it ends: how many, the first
/// of them and why. Commands nest (one may start while another yields): each tells its own.
class LeftOutTally {
public:
    void add(const std::string& path, const std::string& reason, const std::string& tag, int label);
    long count() const { return count_; }
    /// One report through `reporter`, if anything was left out; then starts afresh.
    void tell(ErrorReporter& reporter);

private:
    long count_ = 0;
    std::string first_, reason_, tag_;
    int label_ = 0;
};

/// "N paths left out: REASON: FIRST" (the first, and why it was left out).
std::string LeftOutDescription(long count, const std::string& reason, const std::string& first);

/// The report's text: description, CR LF, tag, "at line ", label, CR CR, the request.
std::string ErrorReportText(const std::string& description, const std::string& tag, int label);

/// ReportError: shows ErrorReportText in a box captioned "Application Error" with the
/// exclamation icon and an OK button, and returns when the user has closed it.
class MessageBoxErrorReporter : public ErrorReporter {
public:
    explicit MessageBoxErrorReporter(MessageBox& messages) : messages_(messages) {}
    void report(const std::string& description, const std::string& tag, int label) override;
    /// Shown at once, as a report of one path left out; a command's are gathered by the
    /// FoldingErrorReporter in front of this one.
    void leftOut(const std::string& path, const std::string& reason, const std::string& tag,
                 int label) override;

private:
    MessageBox& messages_;
};

/// One per call of a trapped procedure. A failure anywhere inside a step, however deep in
/// untrapped callees, ends that step only: the trap reports it with the step's label and
/// the procedure simply goes on with its next step.
///
///     ErrorTrap trap(tags::PushButton4, ctx.reporter);
///     trap.step(102, [&] { ctx.pointer.set(pointer::Busy); });
///     if (trap.test(108, [&] { return FileIsPresent(ctx.fs, text); })) ...
class ErrorTrap {
public:
    ErrorTrap(const char* tag, ErrorReporter& reporter) : tag_(tag), reporter_(reporter) {}

    template <class Step>
    void step(int label, Step&& body) {
        label_ = label;
        try {
            std::forward<Step>(body)();
        } catch (...) {
            reportCurrentException();
        }
    }

    /// A guarded condition. When the test itself fails, the guarded steps run as though it
    /// had passed, so the answer is then true.
    template <class Test>
    bool test(int label, Test&& condition) {
        label_ = label;
        try {
            return static_cast<bool>(std::forward<Test>(condition)());
        } catch (...) {
            reportCurrentException();
            return true;
        }
    }

    int label() const { return label_; }
    const char* tag() const { return tag_; }

    /// While one lives, the steps of its trap concern the one file or folder at `path`:
    /// a failure that names no path of its own is reported as one about it (RethrowAbout).
    /// It lives in the procedure, around the steps, so that it is still there when the
    /// trap reports.
    ///
    ///     const ErrorTrap::Concerning about(trap, name);
    ///     trap.step(130, [&] { file = ctx.fs.replaceFile(name); });
    class Concerning {
    public:
        Concerning(ErrorTrap& trap, const std::string& path) : trap_(trap), previous_(trap.path_) {
            trap.path_ = &path;
        }
        ~Concerning() { trap_.path_ = previous_; }
        Concerning(const Concerning&) = delete;
        Concerning& operator=(const Concerning&) = delete;

    private:
        ErrorTrap& trap_;
        const std::string* previous_;
    };

    /// Reports the exception being handled with the current label; for callers that
    /// catch by themselves (a loop whose failing step ends the loop).
    void reportCurrentException();

private:
    const char* tag_;
    ErrorReporter& reporter_;
    int label_ = 0;
    const std::string* path_ = nullptr;  ///< what the steps now concern, if one file or folder
};

/// The description of the exception being handled, for reports outside a trap.
std::string CurrentExceptionDescription();

}  // namespace tally
