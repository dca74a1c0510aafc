// tally-check tells every folder and file its rules leave out of a walk or a drop: folded
// by reason, every one with -v, counted in the summary, and never a failure by itself.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;

// Sub-folders of "dir", each with a folder and a file below it, and whether the name
// screen leaves them out (it leaves nothing out with -0).
const struct {
    // The sub-folder's name, possibly holding a newline, bytes that are not UTF-8, or "?".
    std::string name;
    // The left-out reason the tool gives, or null when the name passes the screen.
    const char* reason;
} kFolders[] = {
    {"new\nline", "its name holds a control character"},
    {"latin1-\xE9t\xE9", "its name is not valid UTF-8"},
    {"what?", "its name holds \"?\""},
    {"plain", nullptr},
};

// One run's arguments, with whether -0 is given and whether the walk is a drop.
struct Case {
    const char* name;
    std::vector<std::string> args;
    bool anyName;  // -0
    bool drop;     // the hidden file is left out too
};

// Builds the standard-error line for one left-out path, without its newline.
std::string Told(const std::string& path, const std::string& reason) {
    return "tally-check: " + path + ": left out: " + reason;
}

// Without -0, --add-folder takes the given folder plus "plain/" and "plain/in/", 3 paths, with 3
// left out; with -0 it takes 1 + 4 × 2 = 9 with none left out; a drop also leaves out dir/.hidden.
TEST(TallyCheckLeftOut, EveryRuleThatLeavesAPathOutIsToldAndCountedButIsNoFailure) {
    TempTree tree;
    for (const auto& f : kFolders) tree.file("dir/" + f.name + "/in/file");
    tree.file("dir/.hidden");
    const Case cases[] = {
        {"--add-folder", {"--add-folder", "dir", "--exist", "-"}, false, false},
        {"--add-folder -v", {"--add-folder", "dir", "--exist", "-", "-v"}, false, false},
        {"--add-folder -0", {"-0", "--add-folder", "dir", "--exist", "-"}, true, false},
        {"--drop", {"--drop", "dir", "--exist", "-"}, false, true},
        {"--drop -v", {"--drop", "dir", "--exist", "-", "--verbose"}, false, true},
        {"--drop -0 -v", {"--drop", "dir", "--exist", "-", "-0", "-v"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a trailing -v or --verbose counts, which matches how the cases are written.
        const bool verbose = c.args.back() == "-v" || c.args.back() == "--verbose";
        const auto outcome = RunTallyCheck(c.args, tree.root());
        EXPECT_EQ(outcome.status, 0) << outcome.err;  // left out on purpose: no failure

        long leftOut = 0;
        long taken = c.drop ? 0 : 1;  // the folder given
        for (const auto& f : kFolders) {
            SCOPED_TRACE(f.name);
            const std::string folder = "dir/" + f.name + "/";
            const bool screened = f.reason && !c.anyName;
            const std::string below = c.drop ? folder + "in/file" : folder + "in/";
            // Exist lines end in NUL with -0 and otherwise with a carriage return, as WindowText
            // writes them.
            const char end = c.anyName ? '\0' : '\r';
            // A drop lists files, so its check is on the file below; a walk lists folders, so it
            // checks both the folder and its "in/".
            EXPECT_EQ(outcome.out.find((c.drop ? below : folder) + end) != std::string::npos, !screened);
            EXPECT_EQ(outcome.out.find(below + end) != std::string::npos, !screened);
            // Told lines name the folder, not what lies below it, since nothing below a left-out
            // folder is walked.
            std::string told = screened ? Told(folder, f.reason) : "";
            if (screened && verbose)
                told += c.drop ? " (while walking the files of --drop)" : " (while walking the folders of --add-folder)";
            if (screened) {
                EXPECT_NE(outcome.err.find(told + "\n"), std::string::npos) << outcome.err;
                ++leftOut;
            } else {
                EXPECT_EQ(outcome.err.find(folder + ": left out"), std::string::npos) << outcome.err;
                taken += c.drop ? 1 : 2;
            }
        }
        // Only the file walk of --drop leaves out the hidden file; --add-folder lists folders
        // only.
        EXPECT_EQ(outcome.err.find("dir/.hidden: left out: a hidden file") != std::string::npos, c.drop);
        if (c.drop) ++leftOut;
        // The ", N left out" part appears only when something was left out, as in "3 exist, 0 do
        // not exist, 3 left out" for plain --add-folder.
        const std::string summary = std::to_string(taken) + " exist, 0 do not exist" +
                                    (leftOut ? ", " + std::to_string(leftOut) + " left out" : "") + "\n";
        EXPECT_TRUE(outcome.err.ends_with(summary)) << outcome.err;
    }
}

// Seven folders share one reason: three are told, the other four folded into one count line, and
// only "dir" itself exists; with -v all seven are told and no count line appears.
TEST(TallyCheckLeftOut, AFewOfEachReasonAreToldThenCountedAndVerboseTellsEveryOne) {
    TempTree tree;
    constexpr int kCount = 7;
    for (int i = 0; i < kCount; ++i) tree.folder("dir/q" + std::to_string(i) + "?/below");
    const auto folded = RunTallyCheck({"--add-folder", "dir", "--missing", "-"}, tree.root());
    EXPECT_EQ(folded.status, 0);
    std::size_t lines = 0;
    // Advancing at past each match counts non-overlapping lines that end in this reason.
    for (std::size_t at = 0; (at = folded.err.find("?/: left out: its name holds \"?\"\n", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 3u) << folded.err;
    EXPECT_NE(folded.err.find("tally-check: 4 more paths: left out: its name holds \"?\"\n"), std::string::npos)
        << folded.err;
    EXPECT_TRUE(folded.err.ends_with("1 exist, 0 do not exist, 7 left out\n")) << folded.err;

    const auto every = RunTallyCheck({"--add-folder", "dir", "--missing", "-", "-v"}, tree.root());
    EXPECT_EQ(every.status, 0);
    for (int i = 0; i < kCount; ++i)
        EXPECT_NE(every.err.find(Told("dir/q" + std::to_string(i) + "?/", "its name holds \"?\"")), std::string::npos)
            << every.err;
    EXPECT_EQ(every.err.find("more paths"), std::string::npos) << every.err;
}

}  // namespace
}  // namespace tally
