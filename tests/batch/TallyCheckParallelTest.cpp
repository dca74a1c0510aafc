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

// `count` paths, one in ten there, the rest missing beside them and below a missing folder:
// several pieces of 1 MiB.
std::string MakeList(TempTree& tree, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        const std::string folder = "d" + std::to_string(i % 20);
        if (i % 10 == 0) list += tree.file(folder + "/f" + std::to_string(i) + ".txt", "x") + "\n";
        else if (i % 10 == 1) list += tree.path("gone/" + folder + "/r" + std::to_string(i)) + "\n";
        else list += tree.path(folder + "/r" + std::to_string(i) + ".txt") + "\n";
    }
    return list;
}

// The recipe of the README and the manual page, word for word; its pieces' folder is
// made below the tree.
int Recipe(const TempTree& tree, const std::string& tally) {
    return Shell(tree.root(),
                 "export TMPDIR=\"$PWD\"; pieces=$(mktemp -d) && "
                 "parallel --pipe -k -j 4 --block 1M --joblog jobs.log " + tally +
                     " --lf -q --files=- --missing=- --exist=\"$pieces\"/{#} <files.lst >absent.lst; "
                     "s=$?; (cd \"$pieces\" && ls | sort -n | xargs cat) >present.lst && "
                     "rm -r \"$pieces\" && exit $s");
}

TEST(TallyCheckParallel, PiecesJoinedInOrderGiveTheOneRunsOutputs) {
    if (Shell("/", "command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (tools/install-deps installs it)";
    TempTree tree;
    const std::string tally = TALLY_CHECK_PATH;
    // An earlier, longer run in the same folder, which also left pieces of its own lying
    // about where a glob over the folder would take them in.
    const std::string list = MakeList(tree, 200'000);
    tree.file("files.lst", list + list.substr(0, list.size() / 2));
    ASSERT_GT(Recipe(tree, tally), 0);
    for (int piece = 1; piece <= 12; ++piece) tree.file("exist." + std::to_string(piece), "left over\n");

    tree.file("files.lst", list);
    ASSERT_EQ(Shell(tree.root(), tally + " --lf -q --files=files.lst --exist=one-exist.lst "
                                         "--missing=one-missing.lst"), 1);
    const int whole = Recipe(tree, tally);

    EXPECT_TRUE(tree.read("absent.lst") == tree.read("one-missing.lst"));
    EXPECT_TRUE(tree.read("present.lst") == tree.read("one-exist.lst"));
    // Every piece found something missing: parallel counts each as failed, and the job
    // log's highest exit value is tally-check's own 1.
    const int pieces = Shell(tree.root(), "exit $(($(wc -l <jobs.log) - 1))");
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(Shell(tree.root(), "awk 'NR > 1 && $7 > s { s = $7 } END { exit s }' jobs.log"), 1);
    // The recipe cleans up after itself.
    EXPECT_EQ(Shell(tree.root(), "! ls -d tmp.* 2>/dev/null"), 0);
}

}  // namespace
}  // namespace tally
