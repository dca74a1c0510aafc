// A long list cut into pieces by GNU parallel, each piece a tally-check run of its own,
// gives what one run over the whole list gives, as the manual page shows it.
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace tally {
namespace {

using testing::TempTree;

int Shell(const std::string& folder, const std::string& command) {
    const int status = std::system(("cd '" + folder + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TallyCheckParallel, PiecesJoinedInOrderGiveTheOneRunsOutputs) {
    if (Shell("/", "command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (tools/install-deps installs it)";
    TempTree tree;
    // 200,000 paths, one in ten there, the rest missing beside them and below a missing
    // folder: several pieces of 1 MiB.
    std::string list;
    for (int i = 0; i < 200'000; ++i) {
        const std::string folder = "d" + std::to_string(i % 20);
        if (i % 10 == 0) list += tree.file(folder + "/f" + std::to_string(i) + ".txt", "x") + "\n";
        else if (i % 10 == 1) list += tree.path("gone/" + folder + "/r" + std::to_string(i)) + "\n";
        else list += tree.path(folder + "/r" + std::to_string(i) + ".txt") + "\n";
    }
    tree.file("files.lst", list);
    const std::string tally = TALLY_CHECK_PATH;

    ASSERT_EQ(Shell(tree.root(), tally + " --lf -q --files=files.lst --exist=one-exist.lst "
                                         "--missing=one-missing.lst"), 1);
    const int whole = Shell(tree.root(),
                            "parallel --pipe -k -j 4 --block 1M --joblog jobs.log " + tally +
                                " --lf -q --files=- --missing=- --exist=exist.{#} <files.lst "
                                ">missing.lst");
    ASSERT_EQ(Shell(tree.root(), "ls exist.* | sort -t. -k2n | xargs cat >exist.lst"), 0);

    EXPECT_TRUE(tree.read("missing.lst") == tree.read("one-missing.lst"));
    EXPECT_TRUE(tree.read("exist.lst") == tree.read("one-exist.lst"));
    // Every piece found something missing: parallel counts each as failed, and the job
    // log's highest exit value is tally-check's own 1.
    const int pieces = Shell(tree.root(), "exit $(ls exist.[0-9]* | wc -l)");
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(Shell(tree.root(), "awk 'NR > 1 && $7 > s { s = $7 } END { exit s }' jobs.log"), 1);
}

}  // namespace
}  // namespace tally
