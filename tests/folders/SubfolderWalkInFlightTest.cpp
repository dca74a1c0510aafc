// The walk asks its questions many at once; what it gives, reports and yields must be
// exactly what asking them one at a time gives, whatever order the answers come in.
#include "folders/AddFoldersCommand.h"
#include "folders/SubfolderWalk.h"
#include "support/FakeFileSystem.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

// Folders a/0..5, each with 0..3, each with 0..2; files here and there; a hidden folder,
// a link to a folder and a folder beside the tree.
void MakeTree(TempTree& tree) {
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k) {
                const std::string folder = "a/" + std::to_string(i) + "/" + std::to_string(j) + "/" + std::to_string(k);
                tree.folder(folder);
                if ((i + j + k) % 3 == 0) tree.file(folder + "/f.txt");
            }
    tree.folder("a/1/.hidden/inner");
    tree.symlink("a/link", tree.path("a/1"));
    tree.folder("b/c");
}

struct WalkCase {
    const char* name;
    std::vector<std::string> given;               // relative to the tree, ending with "/"
    std::map<std::string, int> failingListings;   // relative path -> error number
    std::map<std::string, int> attributeValues;
    std::map<std::string, int> failingAttributes;
    bool recurse;
};

const WalkCase kCases[] = {
    {"a wide tree", {"a/"}, {}, {}, {}, true},
    {"several given folders, one missing", {"b/", "gone/", "a/", "a/3/"}, {}, {}, {}, true},
    {"unreadable, vanished and failing folders",
     {"a/", "b/"},
     {{"a/2/", 70}, {"a/3/1/", 76}, {"a/4/", 5}, {"a/0/0/0/", 70}, {"b/c/", 76}},
     {},
     {},
     true},
    {"folders not entered, and failing entry tests",
     {"gone/", "a/"},
     {},
     {{"a/1/", 22}, {"a/5/", 1046}, {"a/0/3/", 22}},
     {{"a/", 5}, {"a/2/", 57}, {"a/3/3/2/", 5}},
     true},
    {"a refused folder given twice", {"a/2/", "a/", "a/2/"}, {{"a/2/", 70}}, {}, {}, true},
    {"the direct sub-folders only", {"a/", "b/"}, {{"a/4/", 70}}, {}, {{"a/3/", 5}}, false},
};

Outcome Walk(const TempTree& tree, const WalkCase& c, unsigned inFlight, std::size_t* threads) {
    InFlightDesk desk(inFlight);
    const auto full = [&](const std::map<std::string, int>& relative) {
        std::map<std::string, int> paths;
        for (const auto& [path, value] : relative) paths[tree.path(path)] = value;
        return paths;
    };
    desk.fs.failingListings = full(c.failingListings);
    desk.fs.attributeValues = full(c.attributeValues);
    desk.fs.failingAttributes = full(c.failingAttributes);
    FolderCollection folders;
    for (const std::string& path : c.given) folders.push_back(tree.path(path));
    GetSubDirectories2016({desk.fs, desk.yield, desk.reporter}, folders, c.recurse);
    for (std::string& folder : folders) desk.folders.append(std::move(folder));
    *threads = desk.fs.askingThreads();
    return desk.outcome();
}

TEST(SubfolderWalkInFlight, GivesWhatAskingOneAtATimeGives) {
    TempTree tree;
    MakeTree(tree);
    // The calling thread asks too, and may answer a small walk alone before a worker
    // starts: that questions are spread is asked of the runs together.
    std::size_t mostThreads = 0;
    for (const WalkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::size_t oneThread = 0, manyThreads = 0;
        const Outcome oneAtATime = Walk(tree, c, 1, &oneThread);
        EXPECT_EQ(oneThread, 1u);
        ASSERT_FALSE(oneAtATime.folders.empty());
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(Walk(tree, c, 16, &manyThreads), oneAtATime);
            mostThreads = std::max(mostThreads, manyThreads);
        }
    }
    EXPECT_GT(mostThreads, 1u);
}

TEST(SubfolderWalkInFlight, AddFoldersListsWhatAskingOneAtATimeLists) {
    TempTree tree;
    MakeTree(tree);
    const auto run = [&](unsigned inFlight) {
        InFlightDesk desk(inFlight);
        desk.fs.failingListings[tree.path("a/3/")] = 70;
        desk.folderBrowser.answer = tree.path("a");
        AddFoldersToList(desk.ctx);
        return desk.outcome();
    };
    const Outcome oneAtATime = run(1);
    EXPECT_GT(oneAtATime.folders.size(), 50u);
    EXPECT_EQ(run(16), oneAtATime);
}

TEST(SubfolderWalkInFlight, OnTheRealFileSystemGivesWhatAskingOneAtATimeGives) {
    TempTree tree;
    MakeTree(tree);
    const FolderCollection given{tree.path("a/"), tree.path("b/"), tree.path("a/2/")};
    testing::FakeFileSystem oneAtATime;  // allows no concurrent questions
    testing::CountingYield yield;
    testing::RecordingReporter reporter;
    FolderCollection expected = given;
    GetSubDirectories2016({oneAtATime, yield, reporter}, expected, true);
    const int expectedYields = yield.count;

    struct Reset {
        ~Reset() { PosixFileSystem::setQuestionsInFlight(0); }
    } reset;
    PosixFileSystem::setQuestionsInFlight(16);
    PosixFileSystem fs;
    FolderCollection folders = given;
    yield.count = 0;
    GetSubDirectories2016({fs, yield, reporter}, folders, true);
    EXPECT_EQ(folders, expected);
    EXPECT_EQ(yield.count, expectedYields);
    EXPECT_TRUE(reporter.reports.empty());
}

}  // namespace
}  // namespace tally
