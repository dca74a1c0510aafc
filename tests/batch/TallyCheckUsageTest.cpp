// tally-check's command line: help, version, usage errors and paths it cannot take in.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;

const char* const kTryHelp = "Try 'tally-check --help' for more information.\n";

TEST(TallyCheckUsage, HelpAndVersionGoToStandardOutput) {
    auto help = RunTallyCheck({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tally-check [OPTION]...\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    auto version = RunTallyCheck({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tally-check (Lorvane Tally Desk for Marked Path Lists) 1.0.0\n");
    // Help that cannot be written is a failure, not a silent success.
    auto full = RunTallyCheck({"--help"}, "", "", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "tally-check: write error: No space left on device\n");
}

TEST(TallyCheckUsage, UsageErrorsTouchNothing) {
    TempTree tree;
    tree.file("old.txt", "kept\r\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus", "--exist", "old.txt"}, "unrecognized option '--bogus'"},
        {{"--files"}, "option '--files' requires an argument"},
        {{"--exist", "old.txt", "stray"}, "unexpected argument 'stray'"},
        {{"--exist", "old.txt", "--missing", "old.txt"},
         "'--exist=old.txt' and '--missing=old.txt' name the same file"},
        {{"--files", "-", "--folders", "-", "--exist", "old.txt"},
         "standard input ('-') can be read by one list option only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto outcome = RunTallyCheck(c.args, tree.root());
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "tally-check: " + c.message + "\n" + kTryHelp);
        EXPECT_EQ(tree.read("old.txt"), "kept\r\n");
    }
}

TEST(TallyCheckUsage, NothingToTestWritesNoResultFile) {
    TempTree tree;
    tree.file("old.txt", "kept\r\n");
    for (const bool quiet : {false, true}) {
        std::vector<std::string> args{"--exist", "old.txt", "--missing", "new.txt"};
        if (quiet) args.push_back("--quiet");
        auto outcome = RunTallyCheck(args, tree.root());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "No files or folders added.\n");
        EXPECT_EQ(tree.read("old.txt"), "kept\r\n");
        EXPECT_FALSE(std::filesystem::exists(tree.path("new.txt")));
    }
}

// The folder dialog and a drop only ever deliver what exists: anything else is refused
// with the system's reason, and the run goes on with the rest.
TEST(TallyCheckUsage, FoldersAndDropsThatAreNotThereAreRefused) {
    TempTree tree;
    tree.file("a.txt", "x");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--add-folder", "nowhere"}, "tally-check: nowhere: No such file or directory\n"},
        {{"--add-folder", "a.txt"}, "tally-check: a.txt: Not a directory\n"},
        {{"--drop", "gone.txt"}, "tally-check: gone.txt: No such file or directory\n"},
        {{"--drop", "a.txt/"}, "tally-check: a.txt/: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        auto outcome = RunTallyCheck(c.args, tree.root());
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.err + "No files or folders added.\n");
    }
}

}  // namespace
}  // namespace tally
