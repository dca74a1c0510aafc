// The check run tests its paths a block at a time on several threads; what it adds, and
// what it reports, must be exactly what a run testing one path after another would give.
#include "check/CheckPipeline.h"
#include "check/CheckRun.h"
#include "check/ExistenceTests.h"
#include "platform/PosixFileSystem.h"
#include "platform/PlainPathList.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <set>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestDesk;
using Texts = std::vector<std::string>;

// The desk's context over the real file system, whose tests may run on several threads.
CommandContext OnRealFileSystem(TestDesk& desk, FileSystem& fs, PathList& files, PathList& exist) {
    CommandContext& c = desk.ctx;
    return {files, c.folders, exist, c.missing, c.messages, c.dialog, c.folderBrowser, c.shell,
            c.settings, fs, c.yield, c.pointer, c.reporter, c.applicationPath, c.appTitle};
}

TEST(CheckRunBlocks, ManyPathsLandInTheirSequentialOrder) {
    TempTree tree;
    TestDesk desk;
    PosixFileSystem fs;
    ASSERT_TRUE(fs.allowsConcurrentTests());
    Texts kinds = {tree.file("a.txt"), tree.folder("d"), tree.path("gone"), "",
                   tree.symlink("dangling", tree.path("none")), tree.path("d/"),
                   tree.path("a.txt/"), "/"};
    // Past two blocks, with entries that differ from their neighbours everywhere.
    for (int i = 0; i < 20000; ++i) {
        const std::string& path = kinds[(i * 5 + i / 7) % kinds.size()];
        desk.files.append(path);
        if (i % 3 == 0) desk.folders.append(path);
    }
    Texts exist, missing;
    for (const auto& path : desk.files.texts())
        (FileIsPresent(desk.fs, path) ? exist : missing).push_back(path);
    for (const auto& path : desk.folders.texts())
        (FolderIsPresent(desk.fs, path) ? exist : missing).push_back(path);

    CommandContext ctx = OnRealFileSystem(desk, fs, desk.files, desk.exist);
    StartChecking(ctx);

    EXPECT_EQ(desk.exist.texts(), exist);
    EXPECT_EQ(desk.missing.texts(), missing);
    EXPECT_EQ(desk.messages.texts(), Texts{"Done."});
}

// An input list whose chosen entries cannot be read.
class UnreadableEntries : public PlainPathList {
public:
    std::set<int> unreadable;
    std::string text(int index) const override {
        if (unreadable.count(index)) throw RuntimeError(35600, "Index out of bounds");
        return PlainPathList::text(index);
    }
};

// A result list that refuses chosen texts.
class RefusingList : public PlainPathList {
public:
    std::set<std::string> refused;
    void append(std::string text) override {
        if (refused.count(text)) throw RuntimeError(7, "Out of memory");
        PlainPathList::append(std::move(text));
    }
};

// Read failures and add failures of different items, across a block boundary, come in
// the order a one-by-one run meets them, each with its own line.
TEST(CheckRunBlocks, ReportsEachFailureInItsItemsTurn) {
    TempTree tree;
    TestDesk desk;
    UnreadableEntries files;
    RefusingList exist;
    const std::string present = tree.file("here");
    for (int i = 1; i <= 8200; ++i) files.append(i == 8192 || i == 8194 ? present : tree.path("x"));
    files.unreadable = {3, 8193};
    exist.refused = {present};
    PosixFileSystem fs;
    CommandContext ctx = OnRealFileSystem(desk, fs, files, exist);

    StartChecking(ctx);

    std::vector<std::string> lines;
    for (const auto& text : desk.messages.texts()) {
        const std::size_t at = text.find("at line ");
        lines.push_back(at == std::string::npos ? text : text.substr(at, 11));
    }
    // Item 3: unreadable, then tested as the empty text, so it goes to Missing as "".
    // Items 8192 and 8194: Exist refuses them (line 110). Item 8193: unreadable.
    EXPECT_EQ(lines, (Texts{"at line 106", "at line 110", "at line 106", "at line 110", "Done."}));
    EXPECT_EQ(desk.missing.count(), 8200 - 2);
    EXPECT_EQ(desk.missing.text(3), "");
    EXPECT_EQ(desk.missing.text(8192), "");
    EXPECT_EQ(exist.count(), 0);
}

}  // namespace
}  // namespace tally

namespace tally {
namespace {

// Paths taken with an answer already (a walk's folders) keep their place among the paths
// that are asked, across block boundaries, and are not asked again: a path taken as
// present that is not there lands with the answer it was taken with.
TEST(CheckPipeline, PathsTakenWithTheirAnswerArePlacedInTurnAndNotAsked) {
    TempTree tree;
    const std::string there = tree.folder("d"), gone = tree.path("gone");
    PosixFileSystem fs;
    ExistenceBatch batch(fs);
    for (const int every : {1, 2, 7, 0}) {  // which paths come with their answer; 0: none
        SCOPED_TRACE("every " + std::to_string(every));
        std::vector<std::string> placed;
        std::vector<Presence> answers;
        std::vector<Presence> expected;
        {
            CheckPipeline check(batch, ExistenceTest::Folder, [&](CheckPipeline::Block& block) {
                ASSERT_EQ(block.answers.size(), block.paths.size());
                for (std::size_t k = 0; k < block.paths.size(); ++k) {
                    EXPECT_FALSE(block.testFailures[k]);
                    placed.push_back(std::move(block.paths[k]));
                    answers.push_back(block.answers[k]);
                }
            });
            constexpr int kCount = 2 * static_cast<int>(CheckPipeline::kBlock) + 77;
            for (int i = 0; i < kCount; ++i) {
                const std::string path = (i % 3 == 0 ? gone : there) + "#" + std::to_string(i);
                if (every != 0 && i % every == 0) {
                    check.takeAnswered(path, Presence::present());
                    expected.push_back(Presence::present());
                } else {
                    check.take(path);
                    expected.push_back(Presence::absent());  // no such name: "#" is part of it
                }
            }
            check.end();
        }
        ASSERT_EQ(placed.size(), expected.size());
        for (std::size_t k = 0; k < placed.size(); ++k)
            EXPECT_EQ(placed[k].substr(placed[k].rfind('#') + 1), std::to_string(k));
        EXPECT_EQ(answers, expected);
    }
}

}  // namespace
}  // namespace tally
