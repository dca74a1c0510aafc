// The window told to stop (SIGTERM) in the middle of a save does what tally-check does:
// it finishes or undoes a rewrite in place, removes its temporary file and ends as the
// signal ends a program.
#include "app/ErrorTags.h"
#include "platform/FileReplacement.h"
#include "platform/SignalCleanup.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace tally {
namespace {

using testing::TempTree;

[[noreturn]] void WaitForTheEnd() {
    sigset_t all;
    ::sigfillset(&all);
    for (;;) ::sigsuspend(&all);
}

void TerminateHalfRewritten(ReplacementStage stage) {
    if (stage == ReplacementStage::FilePartlyRewritten) ::kill(::getpid(), SIGTERM);
}

TEST(MainWindowSignal, TerminatedMidSaveFinishesOrLeavesTheFileAndNoTemporaryFile) {
    const struct Case {
        const char* what;
        bool hardLinked;    ///< rewritten in place, else renamed over
        const char* after;  ///< what the file holds: "old" or "new"
    } cases[] = {
        {"while the lines are written", false, "old"},
        {"while the file is rewritten in place", true, "new"},
    };
    // More than one piece of the rewrite's copy (1 MiB).
    std::vector<std::string> entries;
    for (int i = 0; i < 40'000; ++i)
        entries.push_back("/nonexistent/" + std::string(40, 'x') + std::to_string(i));
    std::string written;
    for (const std::string& entry : entries) written += entry + "\r\n";
    const std::string old(3 << 20, 'o');

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string target = tree.file("missing.txt", old);
        std::vector<std::string> names{"missing.txt"};
        if (c.hardLinked) {
            ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
            names.push_back("second-name.txt");
        }
        const pid_t child = testing::StartChild([&] {
            // As the window's main() does before anything else.
            RemoveTemporaryFilesOnSignals();
            testing::TestWindow t;
            t.list(4).appendMany(entries);
            t.dialog.answers.push_back({target});
            if (c.hardLinked) {
                SetReplacementStageHook(TerminateHalfRewritten);
            } else {
                t.yield.during = [](int count) {
                    if (count == 1000) {
                        ::kill(::getpid(), SIGTERM);
                        WaitForTheEnd();
                    }
                };
            }
            t.press(1);
            WaitForTheEnd();
        });
        EXPECT_TRUE(testing::EndedBy(testing::WaitForChild(child), SIGTERM));
        EXPECT_TRUE(tree.read("missing.txt") == (c.after == std::string("old") ? old : written));
        if (c.hardLinked) {
            EXPECT_TRUE(tree.read("second-name.txt") == written);
        }
        EXPECT_EQ(testing::FolderNames(tree.root()), names);
    }
}

}  // namespace
}  // namespace tally
