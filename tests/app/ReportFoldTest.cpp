/*
 * Drives FoldingErrorReporter through ErrorTrap steps and records what reaches the reporter it
 * wraps. Inside a Command scope, the first three failures for each reason and path kind pass
 * through as they come. Each later failure is held back, and when the scope ends, one summary per
 * reason is emitted, in the order the reasons first came; it carries the label and path of the
 * first failure held back. Outside any Command nothing is held back, and a Command started inside
 * another keeps separate counts.
 */
#include "app/ReportFold.h"

#include "platform/RuntimeError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tally {
namespace {

// What reached the reporter that shows reports, one "TAG@LABEL DESCRIPTION" each.
struct Shown : ErrorReporter {
    // Holds one string per call, in call order, so the order of reports is checked as well as
    // their text.
    std::vector<std::string> reports;
    void report(const std::string& description, const std::string& tag, int label) override {
        reports.push_back(tag + "@" + std::to_string(label) + " " + description);
    }
    void leftOut(const std::string& path, const std::string& reason, const std::string& tag, int label) override {
        reports.push_back(tag + "@" + std::to_string(label) + " left out: " + reason + ": " + path);
    }
};

// Each failure that names a path is built here; failures without a path use the two-argument
// RuntimeError in RunCommand.
RuntimeError About(const std::string& reason, const std::string& path) { return RuntimeError(75, reason, path); }

// One command whose steps fail as listed: a path's reason, or a failure naming no path.
struct Failure {
    const char* reason;
    const char* path;  // nullptr: about no path
};

void RunCommand(FoldingErrorReporter& reporter, const std::vector<Failure>& failures) {
    // The Command lives until RunCommand returns, so every summary comes after all the reports
    // passed through, as the expected lists show.
    const FoldingErrorReporter::Command fold(reporter);
    ErrorTrap trap("T ", reporter);
    // Labels go 100, 102, 104…, so the n-th failure reports @(98 + 2n); the fifth, for example, is
    // @108.
    int label = 100;
    for (const Failure& f : failures) {
        trap.step(label, [&] {
            if (f.path) throw About(f.reason, f.path);
            throw RuntimeError(5, f.reason);
        });
        label += 2;
    }
}

TEST(FoldingErrorReporter, ShowsTheFirstFewOfEachReasonThenOneReportForTheRest) {
    const struct {
        const char* name;
        std::vector<Failure> failures;
        std::vector<std::string> shown;
    } cases[] = {
        {"three are shown as they come",
         {{"Gone", "/a"}, {"Gone", "/b"}, {"Gone", "/c"}},
         {"T @100 Gone: /a", "T @102 Gone: /b", "T @104 Gone: /c"}},
        {"the rest is one report naming the first of them",
         {{"Gone", "/a"}, {"Gone", "/b"}, {"Gone", "/c"}, {"Gone", "/d"}, {"Gone", "/e"}},
         {"T @100 Gone: /a", "T @102 Gone: /b", "T @104 Gone: /c", "T @106 2 more paths: Gone: /d"}},
        {"each reason has its own few, in the order the reasons came",
         {{"Gone", "/a"}, {"Lost", "/1"}, {"Gone", "/b"}, {"Gone", "/c"}, {"Lost", "/2"},
          {"Gone", "/d"}, {"Lost", "/3"}, {"Lost", "/4"}},
         {"T @100 Gone: /a", "T @102 Lost: /1", "T @104 Gone: /b", "T @106 Gone: /c",
          "T @108 Lost: /2", "T @112 Lost: /3", "T @110 1 more path: Gone: /d",
          "T @114 1 more path: Lost: /4"}},
        {"failures that name no path fold by their description",
         {{"Disk full", nullptr}, {"Disk full", nullptr}, {"Disk full", nullptr}, {"Disk full", nullptr},
          {"Disk full", nullptr}, {"Disk full", "/p"}},
         {"T @100 Disk full", "T @102 Disk full", "T @104 Disk full", "T @110 Disk full: /p",
          "T @106 2 more times: Disk full"}},
    };
    // In the third case, Gone /d (@110) is Gone's fourth failure and is held back, while Lost /3
    // (@112) is only Lost's third and is shown; the summaries then come in reason order, Gone
    // before Lost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        FoldingErrorReporter reporter(shown);
        RunCommand(reporter, c.failures);
        EXPECT_EQ(shown.reports, c.shown);
    }
}

TEST(FoldingErrorReporter, EachCommandFoldsItsOwnReportsAndOutsideOneNothingIsFolded) {
    Shown shown;
    FoldingErrorReporter reporter(shown);
    ErrorTrap outside("O ", reporter);
    // With no Command open, five identical failures give five reports.
    for (int i = 0; i < 5; ++i) outside.step(100, [] { throw About("Gone", "/o"); });
    EXPECT_EQ(shown.reports.size(), 5u);
    shown.reports.clear();
    {
        const FoldingErrorReporter::Command outer(reporter);
        ErrorTrap trap("A ", reporter);
        for (int i = 0; i < 4; ++i) trap.step(100, [] { throw About("Gone", "/a"); });
        // A second command, started while the first yields, folds on its own.
        RunCommand(reporter, {{"Gone", "/b1"}, {"Gone", "/b2"}, {"Gone", "/b3"}, {"Gone", "/b4"}});
        // The outer command's fourth "/a" and this "/a2" are both over the limit for Gone, so its
        // summary says "2 more paths" and names /a at @100.
        trap.step(102, [] { throw About("Gone", "/a2"); });
    }
    EXPECT_EQ(shown.reports, (std::vector<std::string>{
                                 "A @100 Gone: /a", "A @100 Gone: /a", "A @100 Gone: /a",
                                 "T @100 Gone: /b1", "T @102 Gone: /b2", "T @104 Gone: /b3",
                                 "T @106 1 more path: Gone: /b4", "A @100 2 more paths: Gone: /a"}));
    // The next command starts afresh.
    shown.reports.clear();
    // Counts start at zero again, so a single failure is shown unfolded.
    RunCommand(reporter, {{"Gone", "/c"}});
    EXPECT_EQ(shown.reports, (std::vector<std::string>{"T @100 Gone: /c"}));
}

}  // namespace
}  // namespace tally
