#include "check/ExistenceTests.h"
#include "platform/PosixFileSystem.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tally {
namespace {

using testing::TempTree;

TEST(ExistenceTests, AnswerForEveryKindOfPath) {
    TempTree tree;
    tree.file("a.txt", "x");
    tree.folder("dir");
    tree.symlink("dangling", tree.path("nothing"));
    tree.symlink("dirlink", tree.path("dir"));
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    PosixFileSystem fs;

    const struct {
        std::string path;
        bool file, folder;
    } cases[] = {
        {tree.path("a.txt"), true, false},
        {tree.path("dir"), true, true},
        {tree.path("dir/"), true, true},
        {tree.path("a.txt/"), false, false},
        {tree.path("missing"), false, false},
        {tree.path("dangling"), false, false},
        {tree.path("dirlink"), true, true},
        {tree.path("fifo"), true, false},
        {"/dev/null", true, false},
        {"", false, false},
        {tree.path("a.txt") + std::string(1, '\0'), false, false},
        {tree.path("dir") + std::string("\0/a.txt", 7), false, false},
        {"/" + std::string(10000, 'a'), false, false},
        {"/", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path: " + c.path.substr(0, 80));
        EXPECT_EQ(FileIsPresent(fs, c.path), c.file);
        EXPECT_EQ(FolderIsPresent(fs, c.path), c.folder);
    }
}

}  // namespace
}  // namespace tally
