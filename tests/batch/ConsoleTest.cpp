/*
 * Tests Console, which writes whole lines to a descriptor, can redraw a progress line from a
 * callback while the caller works, and holds lines back by section number so they come out in
 * section order. It also tests ConsoleErrorReporter, which folds repeated failures that share a
 * reason. Each test gives the console the write end of a pipe and lets the console's destructor
 * finish its output before the write end is closed. The read end is then drained and compared.
 */
#include "batch/Console.h"
#include "app/ErrorTrap.h"
#include "batch/BatchServices.h"
#include "platform/RuntimeError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace tally::batch {
namespace {

// Reads until read returns 0 or an error, so the write end must be closed first or this blocks
// forever.
std::string Drain(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(got));
    return all;
}

// Zero interval with 300 ms sleeps gives each counter value time to be drawn; every redraw begins
// with a carriage return so it overwrites the previous one.
TEST(Console, ProgressIsRedrawnInPlaceAndWipedForEveryLine) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::atomic<int> done{0};
    {
        Console console(pipe[1], true);
        console.startProgress([&] { return "checking: " + std::to_string(done.load()); },
                              std::chrono::milliseconds(0));
        while (done < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ++done;
        }
        console.line("a message");
        console.stopProgress();
        console.line("3 exist, 0 do not exist");
    }
    ::close(pipe[1]);
    const std::string out = Drain(pipe[0]);
    ::close(pipe[0]);

    EXPECT_EQ(out.rfind("\rchecking: 0", 0), 0u) << out;
    EXPECT_NE(out.find("\rchecking: 2"), std::string::npos) << out;
    // A line starts on a wiped line: carriage return, blanks over the progress, return.
    const std::string wiped = "\r" + std::string(std::string("checking: 2").size(), ' ') + "\r";
    EXPECT_NE(out.find(wiped + "a message\n"), std::string::npos) << out;
    const std::string summary = "3 exist, 0 do not exist\n";
    ASSERT_GT(out.size(), summary.size());
    EXPECT_EQ(out.substr(out.size() - summary.size()), summary) << out;
    // After stopProgress the summary must start a fresh line, so the byte just before it is a
    // newline or a carriage return.
    const char before = out[out.size() - summary.size() - 1];
    EXPECT_TRUE(before == '\n' || before == '\r') << out;
}

// A console built with false never runs the progress callback, even after startProgress and a
// wait.
TEST(Console, WithoutProgressOnlyLinesAreWritten) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        Console console(pipe[1], false);
        console.startProgress([] { return std::string("never"); }, std::chrono::milliseconds(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        console.line("only this");
    }
    ::close(pipe[1]);
    EXPECT_EQ(Drain(pipe[0]), "only this\n");
    ::close(pipe[0]);
}

// Work done out of its order still speaks in its order: a section's lines wait for every
// earlier section to end; a line written once is not written again, wherever it comes
// from; a discarded section says nothing; a stop writes what is held up to the current
// section and forgets the rest.
TEST(Console, SectionsWriteTheirLinesInSectionOrder) {
    // Runs body on a console over a fresh pipe and returns everything written once the console is
    // destroyed.
    const auto run = [](const std::function<void(Console&)>& body) {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        {
            Console console(pipe[1], false);
            body(console);
        }
        ::close(pipe[1]);
        std::string out = Drain(pipe[0]);
        ::close(pipe[0]);
        return out;
    };
    // Trace: section 2's lines wait for sections 0 and 1; its "hint" is dropped because section 1,
    // earlier in order, writes it first; "one, at once" goes straight out once section 0 has
    // ended; section 4's line is discarded; section 5 follows once every earlier section has
    // ended.
    EXPECT_EQ(run([](Console& c) {
                  c.setSection(2);
                  c.line("two");
                  c.lineOnce("hint");
                  c.endSection(2);
                  c.setSection(0);
                  c.line("zero");
                  c.setSection(3);
                  c.line("three, kept");
                  c.setSection(1);
                  c.lineOnce("hint");
                  c.line("one");
                  c.endSection(0);
                  c.line("one, at once");
                  c.setSection(4);
                  c.line("four, dropped");
                  c.discardSection(4);
                  c.endSection(1);
                  c.endSection(3);
                  c.endSection(4);
                  c.setSection(5);
                  c.line("five");
              }),
              "zero\nhint\none\none, at once\ntwo\nthree, kept\nfive\n");
    // endSections writes what is held through the current section, 1, drops section 2's line, and
    // lets later lines go straight out.
    EXPECT_EQ(run([](Console& c) {
                  c.setSection(0);
                  c.line("zero");
                  c.setSection(2);
                  c.line("two, never");
                  c.setSection(1);
                  c.line("one");
                  c.endSections();
                  c.line("the stop");
              }),
              "zero\none\nthe stop\n");
}

}  // namespace
}  // namespace tally::batch

namespace tally::batch {
namespace {

// A share that stops answering fails every path below it for one reason: a few are told,
// the rest counted, each reason apart, with other lines between them.
TEST(ConsoleErrorReporter, FailuresAboutSinglePathsAreToldAFewTimesPerReasonThenCounted) {
    // Four failures share one reason and two share another: f0, f1 and f3 are told and f4 is
    // counted at flush, while both failures of the second reason are told; the failure without a
    // path is told in its place.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        Console console(pipe[1], false);
        Subject subject;
        FailureLog failures;
        ConsoleErrorReporter reporter(console, subject, failures, false);
        ErrorTrap trap("tag ", reporter);
        for (int k = 0; k < 6; ++k) {
            const std::string reason = k % 3 == 2 ? "Input/output error" : "Transport endpoint is not connected";
            trap.step(116, [&] { throw RuntimeError(75, reason, "/share/f" + std::to_string(k) + "/"); });
            if (k == 1) trap.step(100, [] { throw RuntimeError(75, "Not a regular file"); });
        }
        // flush writes the folded counts, here the single extra path of the first reason, after
        // every told line.
        reporter.flush();
        EXPECT_TRUE(failures.failed());
    }
    ::close(pipe[1]);
    EXPECT_EQ(Drain(pipe[0]),
              "tally-check: /share/f0/: Transport endpoint is not connected\n"
              "tally-check: /share/f1/: Transport endpoint is not connected\n"
              "tally-check: Not a regular file\n"
              "tally-check: /share/f2/: Input/output error\n"
              "tally-check: /share/f3/: Transport endpoint is not connected\n"
              "tally-check: /share/f5/: Input/output error\n"
              "tally-check: 1 more path: Transport endpoint is not connected\n");
    ::close(pipe[0]);
}

}  // namespace
}  // namespace tally::batch
