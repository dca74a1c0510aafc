// tally-check on small real fixtures: the exact bytes of both result files, standard
// output and standard error, and the exit status.
#include "app/CommandContext.h"
#include "batch/TallyCheckRunner.h"
#include "check/CheckRun.h"
#include "folders/AddFoldersCommand.h"
#include "lists/DropIntake.h"
#include "platform/PosixFileSystem.h"
#include "support/StoppedSave.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;
using namespace std::string_literals;

// The fixture every case runs in, as relative paths, so the expected bytes are literal.
const std::map<std::string, std::string> kFiles = {
    {"a.txt", "a"},
    {"b c.txt", "b"},
    {"dir/c.txt", "c"},
    {"dir/~tmp.txt", "t"},
    {"dir/sub/d.txt", "d"},
    {"dir/sub/.hidden", "h"},
    {"lists/crlf.txt", "a.txt\r\nmissing.txt\r\ndir\r\n\r\n"},
    {"lists/lf.txt", "a.txt\nb c.txt\n"},
    {"lists/mixed.txt", "a.txt\rb c.txt\n"},
    {"lists/folders.txt", "dir\r\ndir/sub/\r\nnope\r\na.txt\r\n"},
    {"lists/present.txt", "a.txt\rb c.txt"},
    {"lists/empty.txt", ""},
    {"lists/nul.txt", "dir\0dir/sub/\0nope\0"s},
    {"lists/find.txt", "dir\nodd\rname\nnope\n"},
    {"old.txt", "earlier results\r\n"},
};
const char* const kFolders[] = {"empty", "odd\rname"};

constexpr const char* kLfHint =
    "tally-check: lists/mixed.txt: ends in a bare LF, so its last path is empty; use --lf for "
    "LF-terminated lists\n";

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;  ///< standard input
    int status;
    std::string err;
    std::string out;  ///< standard output
    /// Files after the run: their exact bytes, or nullopt where none may be.
    std::map<std::string, std::optional<std::string>> results;
};

const Case kCases[] = {
    {"a list with CR LF lines keeps its blank line",
     {"--files", "lists/crlf.txt", "--exist", "e.txt", "--missing", "m.txt"}, "", 1,
     "2 exist, 2 do not exist\n", "",
     {{"e.txt", "a.txt\r\ndir\r\n"}, {"m.txt", "missing.txt\r\n\r\n"}}},
    {"a list with LF lines only is read as LF-terminated lines",
     {"--files", "lists/lf.txt", "--exist", "e.txt", "--missing", "m.txt"}, "", 0,
     "2 exist, 0 do not exist\n", "", {{"e.txt", "a.txt\r\nb c.txt\r\n"}, {"m.txt", ""}}},
    {"a list whose first line ends in a bare LF is LF-terminated: a CR inside a name stays",
     {"--folders", "lists/find.txt", "--exist", "e.txt", "--missing", "m.txt"}, "", 1,
     "2 exist, 1 do not exist\n", "", {{"e.txt", "dir\r\nodd\rname\r\n"}, {"m.txt", "nope\r\n"}}},
    {"a list with a CR that ends in a bare LF ends in an empty path, and a hint says so",
     {"--files", "lists/mixed.txt", "--exist", "e.txt", "--missing", "m.txt"}, "", 1,
     std::string(kLfHint) + "2 exist, 1 do not exist\n", "",
     {{"e.txt", "a.txt\r\nb c.txt\r\n"}, {"m.txt", "\r\n"}}},
    {"the hint names each file once, standard input too",
     {"--files", "lists/mixed.txt", "--folders", "-", "--files=lists/mixed.txt", "--missing", "-"},
     "dir\rx\n", 1,
     std::string(kLfHint) +
         "tally-check: standard input: ends in a bare LF, so its last path is empty; use --lf "
         "for LF-terminated lists\n5 exist, 4 do not exist\n",
     "\r\n\r\nx\r\n\r\n", {}},
    {"no hint when quiet",
     {"--files", "lists/mixed.txt", "-q", "--missing", "-"}, "", 1, "", "\r\n", {}},
    {"--lf over a CR LF list: every path keeps its CR, and a hint names the default format",
     {"--lf", "--files", "lists/crlf.txt", "--missing", "-"}, "", 1,
     "tally-check: lists/crlf.txt: every line ends in CR LF, so every path ends in a CR; leave "
     "out --lf for the default format, which reads CR LF lists\n0 exist, 4 do not exist\n",
     "a.txt\r\nmissing.txt\r\ndir\r\n\r\n", {}},
    {"reports come in the order of the options, though the Files list is read first",
     {"--folders", "nolist.txt", "--files", "lists/mixed.txt", "--folders", "nolist2.txt",
      "--drop", "nodrop", "--missing", "-"},
     "", 2,
     "tally-check: nolist.txt: No such file or directory\n" + std::string(kLfHint) +
         "tally-check: nolist2.txt: No such file or directory\n"
         "tally-check: nodrop: No such file or directory\n2 exist, 1 do not exist\n",
     "\r\n", {}},
    {"a list that is also an output is read to its end before it is replaced",
     {"--files", "lists/crlf.txt", "--missing", "lists/crlf.txt", "--exist", "e.txt"}, "", 1,
     "2 exist, 2 do not exist\n", "",
     {{"lists/crlf.txt", "missing.txt\r\n\r\n"}, {"e.txt", "a.txt\r\ndir\r\n"}}},
    {"--lf reads LF lists without an empty path and writes LF results",
     {"--files", "lists/lf.txt", "--lf", "--exist", "e.txt", "--missing", "m.txt"}, "", 0,
     "2 exist, 0 do not exist\n", "", {{"e.txt", "a.txt\nb c.txt\n"}, {"m.txt", ""}}},
    {"-0 reads NUL lists and writes NUL results",
     {"-0", "--folders", "lists/nul.txt", "--exist", "e.txt", "--missing", "m.txt"}, "", 1,
     "2 exist, 1 do not exist\n", "", {{"e.txt", "dir\0dir/sub/\0"s}, {"m.txt", "nope\0"s}}},
    {"the window's format round trip through standard input and output",
     {"--files", "-", "--exist", "-"}, "a.txt\r\nb c.txt\r\n", 0,
     "2 exist, 0 do not exist\n", "a.txt\r\nb c.txt\r\n", {}},
    {"the LF format round trip through standard input and output; a CR is part of a path",
     {"--lf", "--files", "-", "--exist", "-", "--missing", "m.txt"},
     "a.txt\nb c.txt\na.txt\r\nlast", 1, "2 exist, 2 do not exist\n", "a.txt\nb c.txt\n",
     {{"m.txt", "a.txt\r\nlast\n"}}},
    {"the NUL format round trip through standard input and output; a newline is part of a path",
     {"--null", "--files", "-", "--exist", "-", "--missing", "m.txt"},
     "a.txt\0b c.txt\0a.txt\nb c.txt\0\0"s, 1, "2 exist, 2 do not exist\n",
     "a.txt\0b c.txt\0"s, {{"m.txt", "a.txt\nb c.txt\0\0"s}}},
    {"files come before folders whatever the option order",
     {"--folders", "lists/folders.txt", "--files", "lists/crlf.txt", "--exist", "e.txt",
      "--missing", "m.txt"},
     "", 1, "4 exist, 4 do not exist\n", "",
     {{"e.txt", "a.txt\r\ndir\r\ndir\r\ndir/sub/\r\n"},
      {"m.txt", "missing.txt\r\n\r\nnope\r\na.txt\r\n"}}},
    {"everything present: status 0 and an empty Missing file",
     {"--files", "lists/present.txt", "--missing", "m.txt", "--exist", "e.txt"}, "", 0,
     "2 exist, 0 do not exist\n", "", {{"e.txt", "a.txt\r\nb c.txt\r\n"}, {"m.txt", ""}}},
    {"the same list twice is taken in twice",
     {"--files", "lists/present.txt", "--files=lists/present.txt", "--exist", "e.txt"}, "", 0,
     "4 exist, 0 do not exist\n", "", {{"e.txt", "a.txt\r\nb c.txt\r\na.txt\r\nb c.txt\r\n"}}},
    {"a list from standard input, results to standard output",
     {"--folders", "-", "--missing", "-", "--exist", "e.txt"}, "dir\r\nnope\r\n", 1,
     "1 exist, 1 do not exist\n", "nope\r\n", {{"e.txt", "dir\r\n"}}},
    {"quiet leaves out the summary, not the status",
     {"--files", "lists/crlf.txt", "--quiet", "--exist", "-"}, "", 1, "", "a.txt\r\ndir\r\n", {}},
    {"an earlier result file is replaced",
     {"--files", "lists/present.txt", "--exist", "old.txt"}, "", 0, "2 exist, 0 do not exist\n",
     "", {{"old.txt", "a.txt\r\nb c.txt\r\n"}}},
    {"a list that is not there is a failure; the rest still runs",
     {"--files", "nolist.txt", "--files", "lists/present.txt", "--folders", "dir",
      "--exist", "e.txt", "--missing", "m.txt"},
     "", 2,
     "tally-check: nolist.txt: No such file or directory\n"
     "tally-check: dir: Is a directory\n"
     "2 exist, 0 do not exist\n",
     "", {{"e.txt", "a.txt\r\nb c.txt\r\n"}, {"m.txt", ""}}},
    {"a folder and every folder below it",
     {"--add-folder", "dir", "--exist", "e.txt", "--missing", "m.txt"}, "", 0,
     "2 exist, 0 do not exist\n", "", {{"e.txt", "dir/\r\ndir/sub/\r\n"}, {"m.txt", ""}}},
    {"a folder given with its trailing separator",
     {"--add-folder", "dir/", "--exist", "-"}, "", 0, "2 exist, 0 do not exist\n",
     "dir/\r\ndir/sub/\r\n", {}},
    {"a dropped folder gives its files, but no ~ names and no hidden files, which are told",
     {"--drop", "dir", "--exist", "-"}, "", 0,
     "tally-check: dir/~tmp.txt: left out: a name beginning with \"~\", which a drop does not take\n"
     "tally-check: dir/sub/.hidden: left out: a hidden file, which a drop does not take\n"
     "2 exist, 0 do not exist, 2 left out\n",
     "dir/c.txt\r\ndir/sub/d.txt\r\n", {}},
    {"drops and lists are taken in in command-line order",
     {"--drop", "a.txt", "--files", "lists/present.txt", "--drop", "b c.txt", "--add-folder",
      "empty", "--exist", "-"},
     "", 0, "5 exist, 0 do not exist\n", "a.txt\r\na.txt\r\nb c.txt\r\nb c.txt\r\nempty/\r\n", {}},
    {"an empty list: nothing to test, no result file",
     {"--files", "lists/empty.txt", "--exist", "e.txt", "--missing", "old.txt"}, "", 0,
     "No files or folders added.\n", "", {{"e.txt", std::nullopt}, {"old.txt", "earlier results\r\n"}}},
    {"an output that cannot be written fails alone",
     {"--files", "lists/crlf.txt", "--exist", "nodir/e.txt", "--missing", "m.txt"}, "", 2,
     "tally-check: nodir/e.txt: No such file or directory\n2 exist, 2 do not exist\n",
     "", {{"nodir/e.txt", std::nullopt}, {"m.txt", "missing.txt\r\n\r\n"}}},
    {"verbose errors say where in the window's commands they arose",
     {"--files", "dir", "--files=-", "--exist", "nodir/e.txt", "--missing", "-", "-v"}, "x\r\n", 2,
     "tally-check: dir: Is a directory (while reading the list of --files)\n"
     "tally-check: nodir/e.txt: No such file or directory (while writing --exist)\n"
     "0 exist, 1 do not exist\n",
     "x\r\n", {}},
    {"each output's failure is told under its own name and option",
     {"--files", "lists/crlf.txt", "--missing", "m.txt", "--unchecked", "nodir/u.txt", "-v"}, "", 2,
     "tally-check: nodir/u.txt: No such file or directory (while writing --unchecked)\n"
     "2 exist, 2 do not exist\n",
     "", {{"m.txt", "missing.txt\r\n\r\n"}, {"nodir/u.txt", std::nullopt}}},
    {"two outputs into one character device are both written into it",
     {"--files", "lists/crlf.txt", "--exist", "/dev/null", "--missing", "/dev/null"}, "", 1,
     "2 exist, 2 do not exist\n", "", {}},
    {"a folder as output is refused and left alone",
     {"--files", "lists/crlf.txt", "--missing", "empty", "--exist", "e.txt"}, "", 2,
     "tally-check: empty: Is a directory\n2 exist, 2 do not exist\n",
     "", {{"e.txt", "a.txt\r\ndir\r\n"}}},
};

TEST(TallyCheckRun, FixturesGiveTheseExactResults) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        for (const auto& [path, content] : kFiles) tree.file(path, content);
        for (const char* folder : kFolders) tree.folder(folder);

        const auto outcome = RunTallyCheck(c.args, tree.root(), c.input);

        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, c.out);
        for (const auto& [path, content] : c.results) {
            SCOPED_TRACE(path);
            if (!content) {
                EXPECT_FALSE(std::filesystem::exists(tree.path(path)));
                continue;
            }
            ASSERT_TRUE(std::filesystem::is_regular_file(tree.path(path)));
            EXPECT_EQ(tree.read(path), *content);
        }
        // A safe replacement leaves no temporary file behind, whatever happened.
        for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
            EXPECT_EQ(entry.path().filename().string().find(".tally-"), std::string::npos)
                << entry.path();
    }
}

// A save of the output that was killed half-way left its temporary file and the copy of
// its old content beside it: this run removes the one, puts the other back before saving,
// says so, and does not fail for it.
TEST(TallyCheckRun, AnEarlierSaveKilledHalfWayIsSetRightAndSaid) {
    TempTree tree;
    tree.file("out.txt", "old\r\n");
    ASSERT_EQ(::link(tree.path("out.txt").c_str(), tree.path("second-name.txt").c_str()), 0);
    ASSERT_TRUE(testing::StopASave(tree.path("out.txt"), "nnnold\r\n"));
    std::string temporary;
    for (const std::string& name : testing::FolderNames(tree.root()))
        if (name.starts_with(".out.txt.tally-save-")) temporary = name;
    ASSERT_NE(temporary, "");
    const auto outcome =
        RunTallyCheck({"--files", "-", "--missing", "out.txt"}, tree.root(), "none\r\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "tally-check: out.txt: A save that was stopped before it was done left " +
                  temporary + "; it was removed\n"
                  "tally-check: out.txt: A save of out.txt was stopped half-way; the earlier "
                  "content it kept in out.txt.tally-backup was put back before saving\n"
                  "0 exist, 1 do not exist\n");
    EXPECT_EQ(tree.read("second-name.txt"), "none\r\n");
    EXPECT_EQ(testing::FolderNames(tree.root()),
              (std::vector<std::string>{"out.txt", "second-name.txt"}));
}

// A file of the user's named like the program's copies is the user's: a save rewriting the
// output in place keeps its copy under another name, says where, and leaves it alone.
TEST(TallyCheckRun, AUsersOwnBackupNamedFileIsLeftAlone) {
    TempTree tree;
    tree.file("out.txt", "old\r\n");
    ASSERT_EQ(::link(tree.path("out.txt").c_str(), tree.path("second-name.txt").c_str()), 0);
    tree.file("out.txt.tally-backup", "mine\r\n");
    const auto outcome =
        RunTallyCheck({"--files", "-", "--missing", "out.txt"}, tree.root(), "none\r\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("tally-check: out.txt: out.txt.tally-backup is not this "
                                "program's, so it was left as it is; while out.txt was "
                                "rewritten, its earlier content was kept in "
                                "out.txt.tally-backup-",
                                0),
              0u)
        << outcome.err;
    EXPECT_EQ(tree.read("second-name.txt"), "none\r\n");
    EXPECT_EQ(tree.read("out.txt.tally-backup"), "mine\r\n");
    EXPECT_EQ(testing::FolderNames(tree.root()),
              (std::vector<std::string>{"out.txt", "out.txt.tally-backup", "second-name.txt"}));
}

// Standard output that refuses the results is a failure like any other output.
TEST(TallyCheckRun, AFullStandardOutputFails) {
    TempTree tree;
    tree.file("a.txt", "a");
    const auto outcome = RunTallyCheck({"--files", "-", "--exist", "-"}, tree.root(), "a.txt\r\n",
                                       "/dev/full");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "tally-check: standard output: No space left on device\n1 exist, 0 do not exist\n");
}

// "--missing /dev/null" is how a script says it wants no Missing file: a device is written
// into, never replaced. The test makes a null device of its own where it may.
TEST(TallyCheckRun, ADeviceAsOutputIsWrittenNotReplaced) {
    TempTree tree;
    tree.file("a.txt", "a");
    if (::mknod(tree.path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes here";
    const auto outcome = RunTallyCheck({"--files", "-", "--exist", "null", "--missing", "-"},
                                       tree.root(), "a.txt\r\nnone\r\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "1 exist, 1 do not exist\n");
    EXPECT_EQ(outcome.out, "none\r\n");
    struct stat st;
    ASSERT_EQ(::lstat(tree.path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// What the user may not read is a failure of that option alone, a folder given to be
// walked or dropped that cannot be listed too; a folder the walk finds and may not enter is
// left out and told, as find tells it, by each walk; an output the user may not write fails
// alone.
TEST(TallyCheckRun, WhatTheUserMayNotReadOrWriteIsAFailure) {
    TempTree tree;
    tree.file("a.txt", "a");
    tree.file("secret.txt", "a.txt\r\n");
    tree.file("lists/files.txt", "a.txt\r\nlocked/inner.txt\r\n");
    tree.file("locked/inner.txt", "i");
    tree.file("walk/w.txt", "w");
    tree.folder("walk/locked/deep");
    tree.folder("out");
    tree.folder("ro");
    for (const auto& [path, mode] : std::map<std::string, mode_t>{
             {"", 0755}, {"secret.txt", 0600}, {"locked", 0700}, {"walk/locked", 0700},
             {"out", 0777}, {"ro", 0555}})
        ASSERT_EQ(::chmod(tree.path(path).c_str(), mode), 0) << path;

    const auto outcome = RunTallyCheck({"--files", "secret.txt", "--files", "lists/files.txt",
                                        "--add-folder", "walk", "--drop", "walk", "--add-folder",
                                        "locked", "--drop", "locked/", "--exist", "ro/e.txt",
                                        "--missing", "out/m.txt"},
                                       tree.root(), "", "", true);

    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "tally-check: secret.txt: Permission denied\n"
              "tally-check: walk/locked/: Permission denied\n"
              "tally-check: walk/locked/: Permission denied\n"
              "tally-check: locked: Permission denied\n"
              "tally-check: locked/: Permission denied\n"
              "tally-check: locked/inner.txt: Permission denied\n"
              "tally-check: ro/e.txt: Permission denied\n"
              "3 exist, 0 do not exist, 1 could not be checked\n");
    EXPECT_FALSE(std::filesystem::exists(tree.path("ro/e.txt")));
    // A path whose lookup was refused could not be checked: it is no "does not exist".
    EXPECT_EQ(tree.read("out/m.txt"), "");
}

// The tool runs the window's own commands on the window's own file system, so a tree the
// user may only partly enter gives the same lists in both; the tool tells each folder it
// may not list, as find does, where the window leaves it out in silence: here
// a folder that can be listed but not searched, whose one subfolder is the first and only
// folder of its level, and a folder that cannot be listed at all.
TEST(TallyCheckRun, APartlyClosedTreeGivesWhatTheWindowGives) {
    TempTree tree;
    tree.file("walk/a/f.txt", "f");
    tree.folder("walk/a/deep");
    tree.file("walk/b/g.txt", "g");
    tree.file("walk/locked/h.txt", "h");
    tree.folder("out");
    for (const auto& [path, mode] : std::map<std::string, mode_t>{
             {"", 0755}, {"walk", 0755}, {"walk/a", 0644}, {"walk/b", 0755}, {"walk/locked", 0700},
             {"walk/b/g.txt", 0644}, {"out", 0777}})
        ASSERT_EQ(::chmod(tree.path(path).c_str(), mode), 0) << path;

    const auto window = testing::RunUnprivileged([&] {
        if (::chdir(tree.root().c_str()) != 0) return std::string("no chdir");
        testing::TestDesk desk;
        PosixFileSystem posix;
        CommandContext ctx{desk.files, desk.folders, desk.exist, desk.missing, desk.messages,
                           desk.dialog, desk.folderBrowser, desk.shell, desk.settings, posix,
                           desk.yield, desk.pointer, desk.reporter, "", ""};
        desk.folderBrowser.answer = "walk";
        AddFoldersToList(ctx);
        TakeInDrop(ctx, {"walk"});
        StartChecking(ctx);
        std::string lists;
        for (const auto& text : desk.messages.texts()) lists += "message: " + text + "\n";
        for (const PlainPathList* list : {&desk.exist, &desk.missing}) {
            for (const std::string& path : list->texts()) lists += path + "\r\n";
            lists += "--\n";
        }
        return lists;
    });
    ASSERT_TRUE(window.has_value()) << "could not run as an unprivileged user";
    const auto tool = RunTallyCheck({"--add-folder", "walk", "--drop", "walk", "--exist",
                                     "out/e.txt", "--missing", "out/m.txt"},
                                    tree.root(), "", "", true);
    EXPECT_EQ(tool.status, 2);
    const std::string refused = "tally-check: walk/locked/: Permission denied\n"
                                "tally-check: walk/a/deep/: Permission denied\n";
    EXPECT_EQ(tool.err, refused + refused + "4 exist, 0 do not exist\n");
    EXPECT_EQ(*window, "message: Done.\n" + tree.read("out/e.txt") + "--\n" +
                           tree.read("out/m.txt") + "--\n");
    // The walk kept the folders it could list and the one file it could reach.
    for (const char* path : {"walk/\r\n", "walk/a/\r\n", "walk/b/\r\n", "walk/b/g.txt\r\n"})
        EXPECT_NE(tree.read("out/e.txt").find(path), std::string::npos) << path;
}

// A list of `count` one-byte paths: more entries than a 64 MiB cap can hold at once.
std::string ShortLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "x\r\n";
    return lines;
}

// Lists are checked as they are read, so a list far larger than the memory the run may
// take goes through, and an output that is also the list is replaced only at the end.
// (An address-space cap does not mix with the sanitizers.)
TEST(TallyCheckRun, AListLargerThanTheMemoryCapStreamsThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
    TempTree tree;
    const std::string lines = ShortLines(4'000'000);
    tree.file("big.txt", lines);
    const auto outcome = RunTallyCheck({"--files", "big.txt", "--missing", "big.txt"}, tree.root(),
                                       "", "", false, 64ul << 20);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "0 exist, 4000000 do not exist\n");
    EXPECT_TRUE(tree.read("big.txt") == lines);
}

// A line longer than any path is reported once, by its number, and its bytes are not
// kept; the lines after it are checked.
TEST(TallyCheckRun, ALineLongerThanAnyPathIsReportedAndSkipped) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
    TempTree tree;
    tree.file("a.txt", "a");
    const std::string input = "a.txt\r\n" + std::string(std::size_t{48} << 20, '/') + "\r\nnone\r\n";
    const auto outcome = RunTallyCheck({"--files", "-", "--missing", "-", "-v"}, tree.root(), input, "",
                                       false, 64ul << 20);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "tally-check: standard input: Line 2 is longer than 1 MiB: skipped (while "
              "reading the list of --files)\n"
              "1 exist, 1 do not exist\n");
    EXPECT_EQ(outcome.out, "none\r\n");
}

// Out of memory, every step after would fail again, trying the same large allocation: the
// run ends at the first report. Two outputs into one device hold the Missing lines until
// the Exist ones are written, so that is where memory runs out here.
TEST(TallyCheckRun, RunningOutOfMemoryEndsTheRunWithOneReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
    TempTree tree;
    const std::string lines = ShortLines(4'000'000);
    tree.file("big.txt", lines);
    const auto outcome = RunTallyCheck({"--files", "big.txt", "--exist", "/dev/null", "--missing", "-"},
                                       tree.root(), "", "/dev/null", false, 64ul << 20);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "tally-check: Out of memory: the run stops here\n");
}

}  // namespace
}  // namespace tally
