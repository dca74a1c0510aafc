// A program told to stop in the middle of a save (by any of the signals that end it and
// leave it time to clean up) finishes or undoes a rewrite in place, removes its temporary
// files and ends as the signal ends a program; a second Ctrl+C while it waits ends it at
// once, leaving the copy of the old content for the next save.
#include "platform/FileReplacement.h"
#include "platform/PosixFileSystem.h"
#include "platform/SignalCleanup.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tally {
namespace {

using testing::TempTree;

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

const std::string kOld(3 << 20, 'o');  // more than one piece of a copy
const std::string kNew(3 << 20, 'n');

// The child's side: signals taken as the programs take them, no core file.
void StartLikeTheProgram() {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    testing::TakeSignalsAsAForegroundProgram();
    RemoveTemporaryFilesOnSignals();
}

[[noreturn]] void WaitForTheEnd() {
    sigset_t all;
    ::sigfillset(&all);
    for (;;) ::sigsuspend(&all);
}

int sent = 0;
void SignalOnceHalfRewritten(ReplacementStage stage) {
    if (stage == ReplacementStage::FilePartlyRewritten) ::kill(::getpid(), sent);
}

TEST(SignalCleanup, ARewriteInPlaceIsFinishedBeforeTheProgramEnds) {
    for (const int sig : kSignals) {
        SCOPED_TRACE(::strsignal(sig));
        TempTree tree;
        const std::string target = tree.file("out.txt", kOld);
        ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
        sent = sig;
        const pid_t child = testing::StartChild([&] {
            StartLikeTheProgram();
            SetReplacementStageHook(SignalOnceHalfRewritten);
            PosixFileSystem fs;
            auto out = fs.replaceFile(target);
            out->write(kNew.data(), kNew.size());
            out->commit();
            WaitForTheEnd();
        });
        EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), sig));
        EXPECT_TRUE(tree.read("out.txt") == kNew);
        EXPECT_TRUE(tree.read("second-name.txt") == kNew);
        EXPECT_EQ(testing::FolderNames(tree.root()),
                  (std::vector<std::string>{"out.txt", "second-name.txt"}));
    }
}

TEST(SignalCleanup, ASaveUnderWayLeavesNoTemporaryFile) {
    for (const int sig : kSignals) {
        SCOPED_TRACE(::strsignal(sig));
        TempTree tree;
        const std::string target = tree.file("out.txt", "old");
        const pid_t child = testing::StartChild([&] {
            StartLikeTheProgram();
            PosixFileSystem fs;
            auto out = fs.replaceFile(target);
            out->write(kNew.data(), kNew.size());
            ::kill(::getpid(), sig);
            WaitForTheEnd();
        });
        EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), sig));
        EXPECT_EQ(tree.read("out.txt"), "old");
        EXPECT_EQ(testing::FolderNames(tree.root()), std::vector<std::string>{"out.txt"});
    }
}

int told = -1;
void TellAndHoldHalfRewritten(ReplacementStage stage) {
    if (stage != ReplacementStage::FilePartlyRewritten) return;
    const char reached = 1;
    if (::write(told, &reached, 1) != 1) ::_exit(5);
    WaitForTheEnd();
}

TEST(SignalCleanup, ASecondInterruptWhileTheCleaningWaitsEndsAtOnce) {
    TempTree tree;
    const std::string target = tree.file("out.txt", kOld);
    ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = testing::StartChild([&] {
        StartLikeTheProgram();
        told = ends[1];
        SetReplacementStageHook(TellAndHoldHalfRewritten);
        PosixFileSystem fs;
        auto out = fs.replaceFile(target);
        out->write(kNew.data(), kNew.size());
        out->commit();
    });
    ::close(ends[1]);
    char reached = 0;
    ASSERT_EQ(::read(ends[0], &reached, 1), 1);
    ::close(ends[0]);
    // The first waits for the rewrite, which is held half-way; the second ends the program.
    ::kill(child, SIGINT);
    testing::WaitUntilTaken(child, SIGINT);
    ::kill(child, SIGINT);
    EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), SIGINT));

    const std::string copy = target + ".tally-backup";
    EXPECT_TRUE(tree.read("out.txt") != kOld && tree.read("out.txt") != kNew);
    EXPECT_TRUE(testing::ReadWholeFile(copy) == kOld);
    PosixFileSystem fs;
    auto out = fs.replaceFile(target);
    out->write("fresh\n", 6);
    out->commit();
    // The interrupted save's temporary file goes too, and the save says so.
    const std::vector<std::string> notices = out->notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].rfind("A save that was stopped before it was done left " +
                                   tree.path(".out.txt.tally-save-"),
                               0),
              0u)
        << notices[0];
    EXPECT_NE(notices[1].find(copy + " was put back before saving"), std::string::npos)
        << notices[1];
    EXPECT_EQ(tree.read("second-name.txt"), "fresh\n");
}

// A thread that holds a lock when the signal reaches it (malloc's, say) is not stopped
// there: the rewrite the cleaning waits for may need that lock to finish.
std::mutex busy;
pthread_t holder;
void TerminateTheHolderAndTakeItsLock(ReplacementStage stage) {
    if (stage != ReplacementStage::FilePartlyRewritten) return;
    ::pthread_kill(holder, SIGTERM);
    const std::lock_guard lock(busy);
}

TEST(SignalCleanup, AThreadHoldingALockWhenTheSignalComesLetsTheRewriteFinish) {
    TempTree tree;
    const std::string target = tree.file("out.txt", kOld);
    ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
    const pid_t child = testing::StartChild([&] {
        StartLikeTheProgram();
        ::alarm(60);   // a program that waits for ever ends by SIGALRM, and the test fails
        // Holds the lock most of the time.
        std::thread thread([] {
            for (;;) {
                {
                    const std::lock_guard lock(busy);
                    ::usleep(1000);
                }
                ::usleep(100);
            }
        });
        holder = thread.native_handle();
        thread.detach();
        SetReplacementStageHook(TerminateTheHolderAndTakeItsLock);
        PosixFileSystem fs;
        auto out = fs.replaceFile(target);
        out->write(kNew.data(), kNew.size());
        out->commit();
        WaitForTheEnd();
    });
    EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), SIGTERM));
    EXPECT_TRUE(tree.read("second-name.txt") == kNew);
    EXPECT_EQ(testing::FolderNames(tree.root()),
              (std::vector<std::string>{"out.txt", "second-name.txt"}));
}

// A program the window starts (a browser, a file manager) can be told to stop as usual.
TEST(SignalCleanup, ProgramsStartedLaterTakeTheSignalsAsUsual) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(sig));
        const pid_t child = testing::StartChild([sig] {
            StartLikeTheProgram();
            const std::string command = "kill -" + std::to_string(sig) + " $$; exit 3";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        });
        EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), sig));
    }
}

}  // namespace
}  // namespace tally
