/*
 * Tests ErrorTrap and the reporters behind it through a fake message box that records every box
 * shown. A trap runs numbered steps. When a step throws, the report holds the error text, a line
 * with the trap's tag and the step number, and a support request, and the next step still runs.
 * Concerning scopes attach a path to failures that carry none. FoldingErrorReporter holds left-out
 * paths until the command that met them ends. SetAppTitle is checked for how it shortens a name.
 */
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "app/ReportFold.h"
#include "platform/RuntimeError.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::FakeMessageBox;

TEST(ErrorTrap, ReportsEachFailingStepInOrderAndGoesOn) {
    FakeMessageBox messages;
    MessageBoxErrorReporter reporter(messages);
    ErrorTrap trap("in Proj2021/08/31.Form1.Cmd_Click ", reporter);
    std::vector<int> ran;

    trap.step(100, [&] { ran.push_back(100); });
    trap.step(102, [&] { throw RuntimeError(76, "Path not found"); });
    trap.step(104, [&] { ran.push_back(104); });
    // A std::exception that is no RuntimeError is caught as well, and its what() text opens the
    // report.
    trap.step(106, [&] { throw std::runtime_error("Deep failure"); });
    trap.step(108, [&] { ran.push_back(108); });

    // Steps 104 and 108 still ran, although the step before each of them threw.
    EXPECT_EQ(ran, (std::vector<int>{100, 104, 108}));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text,
              "Path not found\r\nin Proj2021/08/31.Form1.Cmd_Click at line 102\r\r"
              "Please email screenshot of this message to support@quorvanta.example");
    EXPECT_EQ(messages.shown[0].caption, "Application Error");
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.shown[1].text.substr(0, 14), "Deep failure\r\n");
    EXPECT_NE(messages.shown[1].text.find("at line 106\r\r"), std::string::npos);
}

TEST(ErrorTrap, AFailingConditionRunsTheGuardedSteps) {
    FakeMessageBox messages;
    MessageBoxErrorReporter reporter(messages);
    ErrorTrap trap("tag ", reporter);
    // A condition that throws is reported and counts as true, so the guarded steps run; a plain
    // false or true comes back unchanged and shows no box.
    EXPECT_TRUE(trap.test(120, []() -> bool { throw RuntimeError(5, "Invalid call"); }));
    EXPECT_FALSE(trap.test(122, [] { return false; }));
    EXPECT_TRUE(trap.test(124, [] { return true; }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.substr(0, 31), "Invalid call\r\ntag at line 120\r\r");
}

TEST(ErrorTrap, AFailureOfStepsConcerningOnePathNamesItAtTheEndOfTheDescription) {
    FakeMessageBox messages;
    MessageBoxErrorReporter reporter(messages);
    ErrorTrap trap("tag ", reporter);
    const std::string file = "/srv/out dir/results.txt";
    const std::string folder = "/srv/in/";
    trap.step(100, [] { throw RuntimeError(76, "No such file or directory"); });
    {
        // While this scope lives, a failure without a path of its own gets the file appended after
        // a colon. Step 100, before the scope, and step 110, after it, get no path.
        const ErrorTrap::Concerning about(trap, file);
        trap.step(102, [] { throw RuntimeError(76, "No such file or directory"); });
        {
            // The inner scope's folder replaces the outer file only until the inner block closes.
            const ErrorTrap::Concerning inner(trap, folder);
            trap.test(104, []() -> bool { throw RuntimeError(70, "Permission denied"); });
        }
        // A failure that names its own path keeps it; one that is about no file keeps none.
        trap.step(106, [] { throw RuntimeError(75, "Input/output error", "/srv/out dir/"); });
        trap.step(108, [] { throw std::bad_alloc(); });
    }
    trap.step(110, [] { throw RuntimeError(5, "Invalid call"); });

    const std::vector<std::string> expected = {
        "No such file or directory\r\ntag at line 100",
        "No such file or directory: /srv/out dir/results.txt\r\ntag at line 102",
        "Permission denied: /srv/in/\r\ntag at line 104",
        "Input/output error: /srv/out dir/\r\ntag at line 106",
        "Out of memory\r\ntag at line 108",
        "Invalid call\r\ntag at line 110",
    };
    ASSERT_EQ(messages.shown.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k]);
        EXPECT_EQ(messages.shown[k].text, expected[k] + "\r\rPlease email screenshot of this message to " +
                                              kSupportAddress);
        EXPECT_EQ(messages.shown[k].caption, "Application Error");
    }
}

TEST(ErrorTrap, OutOfMemoryIsReportedNotFatal) {
    FakeMessageBox messages;
    MessageBoxErrorReporter reporter(messages);
    ErrorTrap trap("tag ", reporter);
    trap.step(100, [] { throw std::bad_alloc(); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.substr(0, 15), "Out of memory\r\n");
}

TEST(ErrorTrap, WhatACommandLeftOutIsToldOnceWhenItEndsEachNestedCommandItsOwn) {
    FakeMessageBox messages;
    MessageBoxErrorReporter boxes(messages);
    FoldingErrorReporter reporter(boxes);
    {
        const FoldingErrorReporter::Command outer(reporter);
        // Inside a command, leftOut only counts. The total, the first reason and path, and that
        // first call's tag and line are told in one box when the command ends.
        reporter.leftOut("/a/x\n/", "its name holds a control character", "tag ", 120);
        {
            // A command that starts while the first yields tells its own.
            const FoldingErrorReporter::Command inner(reporter);
            reporter.leftOut("/b/?/", "its name holds \"?\"", "inner ", 120);
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        // The inner command's single path is told as soon as it ends, in the singular wording
        // without "the first".
        EXPECT_EQ(messages.shown[0].text, ErrorReportText("1 path left out: its name holds \"?\": /b/?/", "inner ", 120));
        reporter.leftOut("/a/y?/", "its name holds \"?\"", "tag ", 120);
        reporter.leftOut("/a/z/", "a hidden system folder, not walked into", "tag ", 134);
        // Still one box: the outer command's two newer paths wait for its end.
        EXPECT_EQ(messages.shown.size(), 1u);
    }
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              ErrorReportText("3 paths left out; the first: its name holds a control character: /a/x\n/", "tag ", 120));
    EXPECT_EQ(messages.shown[1].caption, "Application Error");
    // Outside every command, at once.
    reporter.leftOut("/c/", "why", "tag ", 122);
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST(SetAppTitle, CutsAtLeastTheLastWord) {
    const struct {
        std::string name, title;
    } cases[] = {
        {kProductName, "Lorvane Tally Desk for Marked Path"},
        {"Short Name", "Short"},
        {"A name that is far longer than forty characters in all", "A name that is far longer than forty"},
        {"Oneword", "Oneword"},
    };
    // The cases show the last word dropped from a name of several words, a single word kept whole,
    // and a long name cut back to the word boundary shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetAppTitle(c.name), c.title);
    }
}

}  // namespace
}  // namespace tally
