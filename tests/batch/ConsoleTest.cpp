#include "batch/Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tally::batch {
namespace {

std::string Drain(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(got));
    return all;
}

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
    const char before = out[out.size() - summary.size() - 1];
    EXPECT_TRUE(before == '\n' || before == '\r') << out;
}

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

}  // namespace
}  // namespace tally::batch
