// The drop asks about its folders and files many at once; what it adds and reports must be
// exactly what asking one question at a time gives, whatever order the answers come in.
#include "lists/DropIntake.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <sys/stat.h>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

// Folders with plain files, dot-files (hidden + archive, skipped), a read-only dot-file
// (taken), "~" names (skipped), links to files and folders, and empty folders.
void MakeTree(TempTree& tree) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            const std::string folder = "d/" + std::to_string(i) + "/" + std::to_string(j);
            tree.folder(folder);
            for (int k = 0; k < (i * 4 + j) % 7; ++k) tree.file(folder + "/file" + std::to_string(k) + ".txt");
            if (j == 1) tree.file(folder + "/.dot");
            if (j == 2) tree.file(folder + "/~temp.txt");
        }
    tree.file("d/top.txt");
    tree.file("d/.readonly");
    ::chmod(tree.path("d/.readonly").c_str(), 0444);
    tree.symlink("d/1/tofile", tree.path("d/top.txt"));
    tree.symlink("d/1/tofolder", tree.path("d/2"));
    tree.file("e/one.txt");
    tree.file("loose.txt");
}

struct DropCase {
    const char* name;
    std::vector<std::string> dropped;            // relative to the tree
    std::map<std::string, int> failingListings;  // relative path -> error number
    std::map<std::string, int> failingAttributes;
};

const DropCase kCases[] = {
    {"one folder", {"d"}, {}, {}},
    {"files and folders mixed, one gone, one twice", {"loose.txt", "d", "gone", "e", "d/3", "loose.txt"}, {}, {}},
    {"unreadable and vanished folders", {"d", "e"}, {{"d/2/", 70}, {"d/3/1/", 76}, {"d/4/", 5}, {"e/", 70}}, {}},
    {"files whose attributes cannot be read", {"d", "e", "d/4"},
     {},
     {{"d/2/1/file0.txt", 5}, {"e/one.txt", 70}, {"d/4/3/file1.txt", 5}}},
};

Outcome Drop(const TempTree& tree, const DropCase& c, unsigned inFlight, std::size_t* threads) {
    InFlightDesk desk(inFlight);
    for (const auto& [path, number] : c.failingListings) desk.fs.failingListings[tree.path(path)] = number;
    for (const auto& [path, number] : c.failingAttributes) desk.fs.failingAttributes[tree.path(path)] = number;
    desk.files.append("already there");
    std::vector<std::string> dropped;
    for (const std::string& path : c.dropped) dropped.push_back(tree.path(path));
    TakeInDrop(desk.ctx, dropped);
    *threads = desk.fs.askingThreads();
    return desk.outcome();
}

TEST(DropIntakeInFlight, AddsWhatAskingOneAtATimeAdds) {
    TempTree tree;
    MakeTree(tree);
    // The calling thread asks too, and may answer a small drop alone before a worker
    // starts: that questions are spread is asked of the runs together.
    std::size_t mostThreads = 0;
    for (const DropCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::size_t oneThread = 0, manyThreads = 0;
        const Outcome oneAtATime = Drop(tree, c, 1, &oneThread);
        EXPECT_EQ(oneThread, 1u);
        EXPECT_GT(oneAtATime.files.size(), 1u);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(Drop(tree, c, 16, &manyThreads), oneAtATime);
            mostThreads = std::max(mostThreads, manyThreads);
        }
    }
    EXPECT_GT(mostThreads, 1u);
}

}  // namespace
}  // namespace tally
