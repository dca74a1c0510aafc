// tally-check's lookups on real trees: symbolic links followed or taken as themselves (-P),
// relative paths resolved against a base folder (-C), and lookups the system refuses.
#include "batch/TallyCheckRunner.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace tally {
namespace {

using testing::RunTallyCheck;
using testing::TempTree;

// base/ holds the files and links every case asks about; elsewhere/ is the current folder
// of the cases that check base/ from outside, with a playlist of base/'s relative paths.
void MakeTree(TempTree& tree) {
    tree.file("base/a.txt", "a");
    tree.file("base/sub/f.txt", "f");
    tree.symlink("base/dangling", "nowhere");
    tree.symlink("base/to-file", "a.txt");
    tree.symlink("base/to-folder", "sub");
    tree.symlink("base/loop", "loop");
    tree.file("base/folders.txt", "sub\nto-folder\nto-folder/\ndangling\na.txt\n");
    tree.file("elsewhere/playlist.txt", "a.txt\nsub/f.txt\nto-folder/f.txt\ndangling\nnope\n");
    tree.file("elsewhere/folders.txt", "sub\nto-folder\n");
}

struct Case {
    const char* name;
    const char* folder;  ///< the current folder, in the tree
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(TallyCheckLinksAndBase, AnswerAsTheOptionsSay) {
    TempTree tree;
    MakeTree(tree);
    const std::string absolute = tree.path("base/a.txt");
    const Case cases[] = {
        {"links followed by default", "base",
         {"--lf", "a.txt", "dangling", "to-file", "to-folder", "loop", "nope"},
         1, "dangling\nloop\nnope\n", "3 exist, 3 do not exist\n"},
        {"-P: a link is there, dangling or not", "base",
         {"--lf", "-P", "a.txt", "dangling", "to-file", "to-folder", "loop", "nope"},
         1, "nope\n", "5 exist, 1 do not exist\n"},
        {"--no-dereference, and a trailing / still goes through the link", "base",
         {"--lf", "--no-dereference", "dangling/", "to-folder/", "to-folder/f.txt"},
         1, "dangling/\n", "2 exist, 1 do not exist\n"},
        {"folders, links followed", "base",
         {"--lf", "--folders", "folders.txt"},
         1, "dangling\na.txt\n", "3 exist, 2 do not exist\n"},
        {"folders with -P: a link to a folder is no folder", "base",
         {"--lf", "-P", "--folders", "folders.txt"},
         1, "to-folder\ndangling\na.txt\n", "2 exist, 3 do not exist\n"},
        {"a relative playlist from another folder is all missing", "elsewhere",
         {"--lf", "--files", "playlist.txt"},
         1, "a.txt\nsub/f.txt\nto-folder/f.txt\ndangling\nnope\n", "0 exist, 5 do not exist\n"},
        {"-C: the playlist's paths against the base, as written", "elsewhere",
         {"--lf", "-C", "../base", "--files", "playlist.txt", "--folders", "folders.txt"},
         1, "dangling\nnope\n", "5 exist, 2 do not exist\n"},
        {"--base= with -P, operands too", "elsewhere",
         {"--lf", "--base=../base", "-P", "--files", "playlist.txt", "to-file"},
         1, "nope\n", "5 exist, 1 do not exist\n"},
        {"an absolute path is the same from any base", "elsewhere",
         {"--lf", "-C", "../base/sub", absolute, "f.txt", "a.txt"},
         1, "a.txt\n", "2 exist, 1 do not exist\n"},
        {"--add-folder and --drop walk the base's folders", "elsewhere",
         {"--lf", "-C", "../base", "--add-folder", "sub", "--drop", "sub", "--exist=-"},
         0, "sub/f.txt\nsub/\n", "2 exist, 0 do not exist\n"},
        {"a base that is not there", "elsewhere",
         {"-C", "../none", "a.txt"}, 2, "", "tally-check: ../none: No such file or directory\n"},
        {"a base that is no folder", "elsewhere",
         {"--base", "playlist.txt", "a.txt"}, 2, "", "tally-check: playlist.txt: Not a directory\n"},
        {"a base given twice", "elsewhere",
         {"-C", "../base", "-C", "../base", "a.txt"}, 2, "",
         "tally-check: option '--base' given more than once\n"
         "Try 'tally-check --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = RunTallyCheck(c.args, tree.path(c.folder));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// List and output files named on the command line are the current folder's, whatever the
// base: only the paths in the lists move.
TEST(TallyCheckLinksAndBase, ListAndOutputFilesStayInTheCurrentFolder) {
    TempTree tree;
    MakeTree(tree);
    const auto outcome = RunTallyCheck({"--lf", "-C", "../base", "--files", "playlist.txt", "--exist",
                                        "exist.txt", "--missing", "missing.txt"},
                                       tree.path("elsewhere"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(tree.read("elsewhere/exist.txt"), "a.txt\nsub/f.txt\nto-folder/f.txt\n");
    EXPECT_EQ(tree.read("elsewhere/missing.txt"), "dangling\nnope\n");
    for (const char* name : {"exist.txt", "missing.txt"})
        EXPECT_FALSE(std::filesystem::exists(tree.path("base/") + name)) << name;
}

// A lookup the system refuses could not be checked, as find reports it: neither in Exist
// nor in Missing, told on standard error, written to --unchecked, exit 2. Root ignores
// permissions, so the run is made as nobody.
TEST(TallyCheckLinksAndBase, APathTheSystemRefusesToLookUpCouldNotBeChecked) {
    TempTree tree;
    tree.file("open/a.txt", "a");
    tree.file("closed/inner.txt", "i");
    tree.folder("out");
    for (const auto& [path, mode] : std::map<std::string, mode_t>{
             {"", 0755}, {"open", 0755}, {"closed", 0700}, {"out", 0777}})
        ASSERT_EQ(::chmod(tree.path(path).c_str(), mode), 0) << path;
    struct RefusedCase {
        const char* name;
        std::vector<std::string> args;
        std::string out, err, unchecked;
    } const cases[] = {
        {"files",
         {"--lf", "open/a.txt", "closed/inner.txt", "closed/none", "open/none", "--missing=-",
          "--unchecked", "out/unchecked.txt"},
         "open/none\n",
         "tally-check: closed/inner.txt: Permission denied\n"
         "tally-check: closed/none: Permission denied\n"
         "1 exist, 1 do not exist, 2 could not be checked\n",
         "closed/inner.txt\nclosed/none\n"},
        {"folders, links as themselves, from a base",
         {"--lf", "-P", "-C", "closed", "--folders", "-", "--unchecked", "out/unchecked.txt"}, "",
         "tally-check: x: Permission denied\n0 exist, 0 do not exist, 1 could not be checked\n",
         "x\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = RunTallyCheck(c.args, tree.root(), "x\n", "", true);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(tree.read("out/unchecked.txt"), c.unchecked);
    }
    // A folder the walk may not list is told as find tells it, and the walk goes on.
    for (const char* walk : {"--add-folder", "--drop"}) {
        SCOPED_TRACE(walk);
        const auto outcome = RunTallyCheck({"--lf", walk, ".", "--missing=-"}, tree.root(), "", "", true);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.rfind("tally-check: ./closed/: Permission denied\n", 0), 0u) << outcome.err;
    }
}

}  // namespace
}  // namespace tally
