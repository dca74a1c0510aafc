// However few descriptors the process may open, and however many questions it keeps in
// flight, a walk, a drop and a check give the same lists, reports and exit status.
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace tally {
namespace {

using testing::ReadWholeFile;
using testing::TempTree;

// A wide tree three levels deep with files in every folder, and a chain of 40 folders.
void MakeTree(TempTree& tree) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k)
                for (int f = 0; f < 2; ++f)
                    tree.file("t/w" + std::to_string(i) + "/x" + std::to_string(j) + "/y" + std::to_string(k) +
                              "/f" + std::to_string(f));
    std::string deep = "t";
    for (int d = 0; d < 40; ++d) deep += "/d" + std::to_string(d);
    tree.file(deep + "/leaf");
    tree.file("list", tree.path("t/w1/x2/y3/f0") + "\n" + tree.path("t/gone/f") + "\n" + tree.path("t/w4/x4/y4/") +
                          "\n" + tree.path("t/w0/x0/y0/f1") + "\n");
}

struct Outcome {
    int status;
    std::string exist, missing, err;
    bool operator==(const Outcome&) const = default;
};

Outcome TallyCheck(const TempTree& tree, const std::string& limit, const std::string& jobs) {
    const std::string out = tree.path(limit + jobs);
    const std::string command = (limit.empty() ? "" : "ulimit -n " + limit + " && ") + "'" + TALLY_CHECK_PATH +
                                "' " + jobs + " --lf --files '" + tree.path("list") + "' --add-folder '" +
                                tree.path("t") + "' --drop '" + tree.path("t") + "' --exist '" + out +
                                ".e' --missing '" + out + ".m' 2> '" + out + ".err'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out + ".e"), ReadWholeFile(out + ".m"),
            ReadWholeFile(out + ".err")};
}

TEST(TallyCheckLimits, TheSameAnswersAtAnyOpenFileLimitAndWidth) {
    TempTree tree;
    MakeTree(tree);
    const Outcome whole = TallyCheck(tree, "", "");
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(std::count(whole.exist.begin(), whole.exist.end(), '\n'), 3 + 1 + 5 + 25 + 125 + 40 + 250 + 1);
    EXPECT_EQ(whole.missing, tree.path("t/gone/f") + "\n");
    for (const char* limit : {"", "16", "32", "64"})
        for (const char* jobs : {"", "-j 1", "-j 1024"}) {
            SCOPED_TRACE(std::string("ulimit -n ") + limit + " " + jobs);
            Outcome run = TallyCheck(tree, limit, jobs);
            // Asking for more in flight than the descriptors allow is said, and lowered.
            if (std::string(jobs) == "-j 1024" && *limit != '\0') {
                EXPECT_NE(run.err.find("tally-check: --jobs lowered to "), std::string::npos) << run.err;
                run.err.erase(0, run.err.find('\n') + 1);
            }
            EXPECT_EQ(run, whole);
        }
}

}  // namespace
}  // namespace tally
