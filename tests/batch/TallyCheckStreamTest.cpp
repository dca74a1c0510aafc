// tally-check in pipelines: lists that are pipes, FIFOs and devices, paths given as
// operands, and an output that stops taking lines.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;
using namespace std::string_literals;

struct ShellOutcome {
    int status = -1;
    std::string out, err;
};

// Runs `script` with bash in the tree's root, $T naming the built tally-check.
ShellOutcome Bash(TempTree& tree, const std::string& script) {
    tree.file(".script.sh", "T='" TALLY_CHECK_PATH "'\n" + script + "\n");
    const std::string command = "cd '" + tree.root() + "' && bash .script.sh >.out 2>.err";
    const int status = std::system(command.c_str());
    ShellOutcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = tree.read(".out");
    outcome.err = tree.read(".err");
    return outcome;
}

void MakeFixture(TempTree& tree) {
    tree.file("a.txt", "a");
    tree.file("b c.txt", "b");
    tree.folder("dir");
    tree.file("lists/lf.txt", "a.txt\nb c.txt\n");
}

// Any readable non-folder is a list, read as it comes, as standard input is.
TEST(TallyCheckStream, ListsThatAreNoRegularFileAreReadAsTheyCome) {
    const struct {
        const char* name;
        std::string script;
        int status;
        std::string out, err;
    } cases[] = {
        {"a pipe as /dev/stdin", "printf 'a.txt\\nnope\\n' | $T --lf --files=/dev/stdin", 1,
         "nope\n", "1 exist, 1 do not exist\n"},
        {"process substitutions, one per list",
         "$T --lf --files=<(printf 'a.txt\\nnope\\n') --folders <(printf 'dir\\nnodir\\n')", 1,
         "nope\nnodir\n", "2 exist, 2 do not exist\n"},
        {"a FIFO whose writer comes after the run has started",
         "mkfifo fifo && { printf 'b c.txt\\r\\nnope\\r\\n' >fifo & } && $T --files fifo --exist=-; "
         "s=$?; wait; exit $s",
         1, "b c.txt\r\n", "1 exist, 1 do not exist\n"},
        {"NUL-terminated through a pipe", "printf 'a.txt\\0nope\\0' | $T -0 --files=/dev/stdin", 1,
         "nope\0"s, "1 exist, 1 do not exist\n"},
        {"a character device: /dev/null is an empty list",
         "$T --files=/dev/null --exist=e.txt; s=$?; test ! -e e.txt && exit $s", 0, "",
         "No files or folders added.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeFixture(tree);
        const ShellOutcome outcome = Bash(tree, c.script);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// A socket cannot be opened to be read: the system's reason, like any other list.
TEST(TallyCheckStream, ASocketIsRefusedWithTheSystemsReason) {
    TempTree tree;
    tree.file("a.txt", "a");
    if (!testing::MakeSocketFile(tree.path("sock"))) GTEST_SKIP() << "no socket here";
    const auto outcome = RunTallyCheck({"--files", "sock", "a.txt"}, tree.root());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "tally-check: sock: No such device or address\n1 exist, 0 do not exist\n");
}

// /dev/zero never ends: in the line formats it is one endless line, skipped without being
// kept; with -0 it is endless empty paths, checked a block at a time. Either way the run
// stays in a small address space until it is stopped.
TEST(TallyCheckStream, AnEndlessDeviceStaysWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
    const struct {
        const char* format;
        std::string err;
    } cases[] = {
        {"--lf", "tally-check: /dev/zero: Line 1 is longer than 1 MiB: skipped\n"},
        {"--null", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TempTree tree;
        // timeout's own status, 124, says it was still running, not ended by running out.
        const ShellOutcome outcome =
            Bash(tree, "ulimit -v 131072; timeout 3 $T " + std::string(c.format) +
                           " --files=/dev/zero --missing=/dev/null");
        EXPECT_EQ(outcome.status, 124);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// Operands are Files-list paths in their place among the options; without an output
// option the missing ones go to standard output, one a line.
TEST(TallyCheckStream, OperandsAreFilesListPaths) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"a.txt", "nope", "dir"}, 1, "nope\n", "2 exist, 1 do not exist\n"},
        {{"a.txt", "b c.txt"}, 0, "", "2 exist, 0 do not exist\n"},
        {{"-0", "a.txt", "nope", "no\npe"}, 1, "nope\0no\npe\0"s, "1 exist, 2 do not exist\n"},
        {{"-q", "--", "-q", "a.txt"}, 1, "-q\n", ""},
        {{"--exist=-", "b c.txt", "--files", "lists/lf.txt", "nope"}, 1,
         "b c.txt\r\na.txt\r\nb c.txt\r\n", "3 exist, 1 do not exist\n"},
        {{"--lf", "--exist=-", "a.txt", "nope"}, 1, "a.txt\n", "1 exist, 1 do not exist\n"},
        {{"gone", "--files", "nolist.txt"}, 2, "gone\n",
         "tally-check: nolist.txt: No such file or directory\n0 exist, 1 do not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempTree tree;
        MakeFixture(tree);
        const auto outcome = RunTallyCheck(c.args, tree.root());
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// An output that stops taking lines ends the run at once, also where SIGPIPE is ignored
// and a closed pipe is only an error: the list here never ends, so only stopping ends
// the run. No output is put in place and no temporary file stays.
TEST(TallyCheckStream, AnOutputThatFailsStopsTheRunAtOnce) {
    const struct {
        const char* name;
        std::string script;
        std::string err;
    } cases[] = {
        {"standard output, a pipe its reader closed",
         "trap '' PIPE; yes $'a.txt\\nnope' 2>/dev/null | { timeout 60 $T --lf --files=- --exist=e.txt --missing=-; "
         "echo $? >.status; } | true",
         "tally-check: standard output: Broken pipe: the run stops here\n"},
        {"a device that is full",
         "yes $'a.txt\\nnope' 2>/dev/null | timeout 60 $T --lf --files=- --exist=e.txt --missing=/dev/full; "
         "echo $? >.status",
         "tally-check: /dev/full: No space left on device: the run stops here\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeFixture(tree);
        const ShellOutcome outcome = Bash(tree, c.script);
        EXPECT_EQ(tree.read(".status"), "2\n");
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(tree.path("e.txt")));
        EXPECT_EQ(testing::FolderNames(tree.root()),
                  (std::vector<std::string>{".err", ".out", ".script.sh", ".status", "a.txt",
                                            "b c.txt", "dir", "lists"}));
    }
}

}  // namespace
}  // namespace tally
