// However few descriptors the process may open, and however many questions it keeps in
// flight, a walk, a drop and a check give the same lists, reports and exit status.
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Three outputs with other names (hard links) are rewritten in place, each with a copy of
// its old content kept until it holds the new one: even so, the lowest limit above gives
// the same files, byte for byte, as no limit, and every other name sees them.
TEST(TallyCheckLimits, ThreeOutputsRewrittenInPlaceFitTheLowestLimit) {
    TempTree tree;
    MakeTree(tree);
    struct Run {
        int status;
        std::string exist, missing, unchecked, err;
        bool operator==(const Run&) const = default;
    };
    const auto run = [&](const std::string& limit) {
        const std::string out = tree.path("in-place" + limit);
        for (const char* kind : {".e", ".m", ".u"}) {
            tree.file("in-place" + limit + kind, "old content\n");
            EXPECT_EQ(::link((out + kind).c_str(), (out + kind + ".other").c_str()), 0);
        }
        const std::string command = (limit.empty() ? "" : "ulimit -n " + limit + " && ") + "'" + TALLY_CHECK_PATH +
                                    "' --lf --files '" + tree.path("list") + "' --add-folder '" + tree.path("t") +
                                    "' --exist '" + out + ".e' --missing '" + out + ".m' --unchecked '" + out +
                                    ".u' 2> '" + out + ".err'";
        const int status = std::system(command.c_str());
        for (const char* kind : {".e", ".m", ".u"}) {
            EXPECT_EQ(ReadWholeFile(out + kind + ".other"), ReadWholeFile(out + kind)) << kind;
            struct stat st;
            EXPECT_EQ(::stat((out + kind).c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u) << kind;
        }
        return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out + ".e"),
                   ReadWholeFile(out + ".m"), ReadWholeFile(out + ".u"), ReadWholeFile(out + ".err")};
    };
    const Run whole = run("");
    EXPECT_EQ(whole.status, 1) << whole.err;
    EXPECT_EQ(whole.missing, tree.path("t/gone/f") + "\n");
    EXPECT_EQ(whole.unchecked, "");
    EXPECT_EQ(run("16"), whole);
}

}  // namespace
}  // namespace tally
