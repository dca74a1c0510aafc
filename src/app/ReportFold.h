// Reports of one command folded by reason, so that a share that stops answering gives a
// few reports, not one for every path below it.
#pragma once

#include "app/ErrorTrap.h"

#include <string>
#include <vector>

namespace tally {

/// Counts failures by reason: the first kShown of each reason are to be shown one by
/// one, the rest are counted with the first of them kept.
class ReasonFold {
public:
    static constexpr long kShown = 3;

    /// What was not shown of one reason.
    struct Folded {
        std::string reason;
        long count = 0;
        std::string first;  ///< the path (or whole description) of the first not shown
        std::string tag;    ///< where the first not shown arose
        int label = 0;
    };

    /// True while failures for this reason are still to be shown one by one; else the
    /// failure is counted, and the first counted kept as `first` with its place.
    bool show(const std::string& reason, const std::string& first = {}, const std::string& tag = {},
              int label = 0);
    /// Each reason with failures counted, in the order the reasons first came; then every
    /// reason starts afresh.
    std::vector<Folded> take();

private:
    struct Reason {
        std::string text;
        long shown = 0;
        Folded folded;
    };
    std::vector<Reason> reasons_;
};

/// The window's reporter: the reports of one command go on to `shown` folded by their
/// reason (a failure about one path by the system's reason, any other by its whole
/// description); when the command ends, one report for each reason that was folded says
/// how many more there were and names the first of them, and one more tells what the
/// command's rules left out (LeftOutTally). Commands nest (one may start while another
/// yields): each has its own. Outside every command reports go on as they come.
class FoldingErrorReporter : public ErrorReporter {
public:
    explicit FoldingErrorReporter(ErrorReporter& shown) : shown_(shown) {}
    void report(const std::string& description, const std::string& tag, int label) override;
    /// What a rule left out is no failure: counted while a command runs and told once
    /// when it ends; outside every command, told at once.
    void leftOut(const std::string& path, const std::string& reason, const std::string& tag,
                 int label) override;

    /// One command's reports, from its start to its end.
    class Command {
    public:
        explicit Command(FoldingErrorReporter& reporter) : reporter_(reporter) { reporter.commands_.emplace_back(); }
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        FoldingErrorReporter& reporter_;
    };

private:
    struct CommandReports {
        ReasonFold fold;
        LeftOutTally leftOut;
    };
    ErrorReporter& shown_;
    std::vector<CommandReports> commands_;
};

/// The description of the one report that stands for `folded`: "N more paths: REASON:
/// FIRST" (or "N more times: DESCRIPTION" for failures that name no path), so that, like
/// any report about one path, its first line ends with a path.
std::string FoldedDescription(const ReasonFold::Folded& folded, bool aboutPaths);

}  // namespace tally
