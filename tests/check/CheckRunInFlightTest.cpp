// The check run asks about many paths at once; what it adds must be exactly what asking
// one path at a time gives, whatever order the answers come in.
#include "check/CheckRun.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

TEST(CheckRunInFlight, AddsWhatAskingOneAtATimeAdds) {
    TempTree tree;
    // One link more than the kernel follows in one lookup, and a loop.
    std::string chain = tree.folder("d/chained");
    for (int k = 0; k < 41; ++k) chain = tree.symlink("link" + std::to_string(k), chain);
    tree.symlink("loop1", tree.path("loop2"));
    tree.symlink("loop2", tree.path("loop1"));
    const std::vector<std::string> kinds = {
        tree.file("a.txt"), tree.folder("d"), tree.path("gone"), "", tree.symlink("dangling", tree.path("none")),
        tree.path("d/"), tree.path("a.txt/"), "/", tree.symlink("dirlink", tree.path("d")),
        tree.path("a.txt") + std::string(1, '\0'), chain, chain + "/", tree.path("link29/"),
        tree.path("loop1/x"), tree.path("loop2"),
    };
    struct Lists {
        const char* name;
        std::size_t files, folders;
    } const cases[] = {{"both lists", 700, 300}, {"a few files", 3, 0}, {"folders only", 0, 90}};
    // The calling thread tests too, and may answer a small list alone before a worker
    // starts: that tests are spread is asked of the runs together.
    std::size_t mostThreads = 0;
    for (const Lists& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&](unsigned inFlight, std::size_t* threads, bool share = false) {
            InFlightDesk desk(inFlight);
            desk.fs.share = share;
            desk.exist.append("from before");
            for (std::size_t i = 0; i < c.files; ++i) desk.files.append(kinds[(i * 7 + i / 3) % kinds.size()]);
            for (std::size_t i = 0; i < c.folders; ++i) desk.folders.append(kinds[(i * 3 + i / 5) % kinds.size()]);
            StartChecking(desk.ctx);
            *threads = desk.fs.askingThreads();
            return desk.outcome();
        };
        std::size_t oneThread = 0, manyThreads = 0;
        const Outcome oneAtATime = run(1, &oneThread);
        EXPECT_EQ(oneThread, 1u);
        EXPECT_EQ(oneAtATime.exist.size() + oneAtATime.missing.size(), c.files + c.folders + 1);
        EXPECT_EQ(run(16, &manyThreads), oneAtATime);
        EXPECT_EQ(run(16, &manyThreads, true), oneAtATime);
        mostThreads = std::max(mostThreads, manyThreads);
    }
    EXPECT_GT(mostThreads, 1u);
}

// Running out of memory on a worker is reported in the turn of each path it was asking
// about, as asking them one at a time would, and the run goes on.
TEST(CheckRunInFlight, AFailureOnAWorkerIsReportedInItsPathsTurn) {
    TempTree tree;
    std::vector<std::string> paths;
    for (const char* folder : {"a", "b", "c"})
        for (int k = 0; k < 40; ++k) paths.push_back(tree.file(std::string(folder) + "/f" + std::to_string(k)));
    const auto run = [&](unsigned inFlight) {
        InFlightDesk desk(inFlight);
        desk.fs.share = true;
        desk.fs.exhaustingFolders = {tree.path("b")};
        for (const std::string& path : paths) desk.files.append(path);
        StartChecking(desk.ctx);
        return desk.outcome();
    };
    const Outcome oneAtATime = run(1);
    ASSERT_EQ(oneAtATime.reports.size(), 40u);
    EXPECT_EQ(oneAtATime.reports[0].substr(0, oneAtATime.reports[0].find(" | ")), "Out of memory");
    EXPECT_EQ(oneAtATime.exist.size(), 120u);  // a failing test lets the guarded step run
    EXPECT_EQ(oneAtATime.messages, std::vector<std::string>{"Done."});
    for (int round = 0; round < 3; ++round) EXPECT_EQ(run(16), oneAtATime);
}

}  // namespace
}  // namespace tally
