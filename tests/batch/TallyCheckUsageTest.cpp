// tally-check's command line: help, version, usage errors and paths it cannot take in.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;

const char* const kTryHelp = "Try 'tally-check --help' for more information.\n";

TEST(TallyCheckUsage, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h", "--he"}) {
        auto help = RunTallyCheck({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: tally-check [OPTION]... [PATH]...\n", 0), 0u);
        EXPECT_EQ(help.err, "");
    }
    auto version = RunTallyCheck({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version, then who holds the copyright and under which licence, as GNU tools say it.
    EXPECT_EQ(version.out,
              "tally-check (Lorvane Tally Desk for Marked Path Lists) 1.0.0\n"
              "Copyright (C) 2026 Quorvanta.\n"
              "License: proprietary; all rights reserved. For the terms of use, copying and\n"
              "distribution, contact Quorvanta <support@quorvanta.example>.\n");
    // Help that cannot be written is a failure, not a silent success.
    auto full = RunTallyCheck({"--help"}, "", "", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "tally-check: write error: No space left on device\n");
}

// getopt_long's own words for what it finds wrong, the tool's for the rest; then the
// pointer to --help. Nothing is read or written.
TEST(TallyCheckUsage, UsageErrorsTouchNothing) {
    TempTree tree;
    tree.file("old.txt", "kept\r\n");
    ASSERT_EQ(::link(tree.path("old.txt").c_str(), tree.path("hard.txt").c_str()), 0);
    tree.symlink("soft.txt", "old.txt");
    tree.folder("sub");
    const struct {
        std::vector<std::string> args;
        std::string message;
        std::string stdoutTo = {};  ///< standard output redirected to this file of the tree
    } cases[] = {
        {{}, "Usage: tally-check [OPTION]... [PATH]...\n"},
        {{"--bogus", "--exist", "old.txt"}, "tally-check: unrecognized option '--bogus'\n"},
        {{"-x"}, "tally-check: invalid option -- 'x'\n"},
        {{"--f", "old.txt"},
         "tally-check: option '--f' is ambiguous; possibilities: '--files' '--folders'\n"},
        {{"--files"}, "tally-check: option '--files' requires an argument\n"},
        {{"-j"}, "tally-check: option requires an argument -- 'j'\n"},
        {{"--quiet=yes"}, "tally-check: option '--quiet' doesn't allow an argument\n"},
        {{"--jobs=many"}, "tally-check: invalid argument 'many' for '--jobs' (1 to 1024)\n"},
        {{"--lf", "-0", "--files", "old.txt"},
         "tally-check: options '--lf' and '--null' cannot be given together\n"},
        {{"--files", "-", "--folders", "-", "--exist", "old.txt"},
         "tally-check: standard input ('-') can be read by one list option only\n"},
        // Two names for one output, whether it is there yet or not.
        {{"--exist", "old.txt", "--missing", "old.txt"},
         "tally-check: '--exist=old.txt' and '--missing=old.txt' name the same file\n"},
        {{"--exist", "old.txt", "--missing", "./old.txt"},
         "tally-check: '--exist=old.txt' and '--missing=./old.txt' name the same file\n"},
        {{"--exist", "soft.txt", "--missing", "hard.txt"},
         "tally-check: '--exist=soft.txt' and '--missing=hard.txt' name the same file\n"},
        {{"--exist", "sub/../new.txt", "--missing", "new.txt"},
         "tally-check: '--exist=sub/../new.txt' and '--missing=new.txt' name the same file\n"},
        {{"--missing", "-", "--exist", "out.txt"},
         "tally-check: '--exist=out.txt' and '--missing=-' name the same file\n", "out.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string stdoutTo = c.stdoutTo.empty() ? "" : tree.path(c.stdoutTo);
        auto outcome = RunTallyCheck(c.args, tree.root(), "", stdoutTo);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.message + kTryHelp);
        EXPECT_EQ(tree.read("old.txt"), "kept\r\n");
        EXPECT_FALSE(std::filesystem::exists(tree.path("new.txt")));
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
