// tally-check over a share whose server has died: the paths it cannot tell about go to
// --unchecked, and that output's failures are told under its own name.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TALLY_LATENCYFS_PATH
#error "TALLY_LATENCYFS_PATH must name the benchmark's latencyfs"
#endif

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;

// A FUSE pass-through of `source` on `mountPoint` whose server is killed once it serves:
// every path below the mount point then answers ENOTCONN, as a share whose client died.
// Unmounted when it goes.
class DeadShare {
public:
    DeadShare(const std::string& source, const std::string& mountPoint) : mountPoint_(mountPoint) {
        if (::access(TALLY_LATENCYFS_PATH, X_OK) != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) return;
        const pid_t server = ::fork();
        if (server == 0) {
            ::execl(TALLY_LATENCYFS_PATH, "latencyfs", source.c_str(), mountPoint.c_str(), "-f", "-o",
                    "delay_us=0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (server < 0) return;
        // Serving once the mount point shows the source's entries (or never, if it cannot
        // mount here): wait for either, however long the machine takes.
        struct stat st;
        int status = 0;
        while (::stat((mountPoint + "/d").c_str(), &st) != 0) {
            if (::waitpid(server, &status, WNOHANG) == server) return;
            ::usleep(10'000);
        }
        ::kill(server, SIGKILL);
        ::waitpid(server, &status, 0);
        dead_ = true;
    }
    ~DeadShare() {
        if (dead_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    bool dead() const { return dead_; }

private:
    std::string mountPoint_;
    bool dead_ = false;
};

TEST(TallyCheckShare, WhatADeadShareCannotTellGoesToUncheckedUnderItsOwnName) {
    TempTree tree;
    tree.file("here.txt", "h");
    tree.file("source/d/f.txt", "f");
    tree.folder("mnt");
    const DeadShare share(tree.path("source"), tree.path("mnt"));
    if (!share.dead()) GTEST_SKIP() << "cannot mount latencyfs here (needs /dev/fuse and root)";

    const std::string input = "mnt/d/f.txt\nhere.txt\nnope\n";
    const std::string told = "tally-check: mnt/d/f.txt: Transport endpoint is not connected\n";
    const std::string summary = "1 exist, 1 do not exist, 1 could not be checked\n";
    const struct {
        const char* unchecked;
        std::string err, written;
    } cases[] = {
        {"u.txt", told + summary, "mnt/d/f.txt\n"},
        // Its failure names it, not --missing, though both are written while checking.
        {"/dev/full", told + "tally-check: /dev/full: No space left on device\n" + summary, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unchecked);
        const auto outcome = RunTallyCheck(
            {"--lf", "--files=-", "--missing", "m.txt", "--unchecked", c.unchecked}, tree.root(), input);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(tree.read("m.txt"), "nope\n");
        if (!c.written.empty()) EXPECT_EQ(tree.read(c.unchecked), c.written);
    }
}

}  // namespace
}  // namespace tally
