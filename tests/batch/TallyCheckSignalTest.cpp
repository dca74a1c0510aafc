// tally-check stopped in the middle of a save leaves no temporary file behind and ends
// as the signal ends a program.
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace tally {
namespace {

using testing::TempTree;

TEST(TallyCheckSignal, StoppedMidSaveLeavesNoTemporaryFile) {
    TempTree tree;
    const std::string outFolder = tree.folder("out");
    const std::string list = tree.path("files.txt");
    {
        // Many missing paths: a results file of over 100 MB, long enough to write that
        // the signal finds the save under way.
        std::ofstream out(list, std::ios::binary);
        const std::string padding(80, 'x');
        for (int i = 0; i < 1'200'000; ++i)
            out << "/nonexistent-tally-check/" << padding << i << "\r\n";
    }

    const int sig = SIGTERM;
    const std::string result = outFolder + "/missing.txt";
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, outFolder.c_str(), IN_CREATE), 0);

    std::vector<std::string> args{TALLY_CHECK_PATH, "--quiet", "--files", list,
                                  "--missing", result};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Behind the test in the processor's queue, so that the test is quick to
        // signal once the save has begun.
        ::setpriority(PRIO_PROCESS, 0, 10);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }

    // The first file made in the folder is the save's temporary file.
    pollfd ready{watch, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 120'000);
    ::kill(child, sig);
    ::close(watch);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(polled, 1) << "no save started";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(testing::FolderNames(outFolder), std::vector<std::string>());
}

}  // namespace
}  // namespace tally
