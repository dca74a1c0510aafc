// tally-check stopped in the middle of a save leaves no temporary file behind and ends
// as the signal ends a program: told to stop, cut off by a closed pipe or by the limit on
// the size of the files it may write.
#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// A list of `lines` missing paths of about 100 bytes each.
std::string MissingPathsList(TempTree& tree, int lines) {
    const std::string list = tree.path("files.txt");
    std::ofstream out(list, std::ios::binary);
    const std::string padding(80, 'x');
    for (int i = 0; i < lines; ++i) out << "/nonexistent-tally-check/" << padding << i << "\r\n";
    return list;
}

// Starts tally-check with `args`, standard input and output on /dev/null, no core file and
// files of at most `fileSizeLimit` bytes (0: no limit).
pid_t StartTallyCheck(std::vector<std::string> args, rlim_t fileSizeLimit = 0) {
    args.insert(args.begin(), TALLY_CHECK_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Behind the test in the processor's queue, so that the test is quick to
        // signal once the save has begun.
        ::setpriority(PRIO_PROCESS, 0, 10);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        testing::TakeSignalsAsAForegroundProgram();
        if (fileSizeLimit > 0) {
            const rlimit size{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    return child;
}

int WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(TallyCheckSignal, StoppedMidSaveLeavesNoTemporaryFile) {
    TempTree tree;
    const std::string outFolder = tree.folder("out");
    // Many missing paths: a results file of over 100 MB, long enough to write that the
    // signal finds the save under way.
    const std::string list = MissingPathsList(tree, 1'200'000);

    // Told to stop, and the signals a closed pipe or a terminal's quit key would send.
    for (const int sig : {SIGTERM, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        SCOPED_TRACE(::strsignal(sig));
        const std::string result = outFolder + "/missing.txt";
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, outFolder.c_str(), IN_CREATE), 0);

        const pid_t child = StartTallyCheck({"--quiet", "--files", list, "--missing", result});
        ASSERT_GE(child, 0);

        // The first file made in the folder is the save's temporary file.
        pollfd ready{watch, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 120'000);
        ::kill(child, sig);
        ::close(watch);
        const int status = WaitFor(child);
        EXPECT_EQ(polled, 1) << "no save started";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(testing::FolderNames(outFolder), std::vector<std::string>());
    }
}

// (ulimit -f 200; tally-check ... --missing out/m.txt): the write past the limit ends the
// run, and the temporary file goes with it.
TEST(TallyCheckSignal, AFileSizeLimitLeavesNoTemporaryFile) {
    TempTree tree;
    const std::string outFolder = tree.folder("out");
    const std::string list = MissingPathsList(tree, 20'000);
    const pid_t child = StartTallyCheck(
        {"--quiet", "--files", list, "--missing", outFolder + "/m.txt"}, 200 * 1024);
    ASSERT_GE(child, 0);
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(testing::FolderNames(outFolder), std::vector<std::string>());
}

}  // namespace
}  // namespace tally
