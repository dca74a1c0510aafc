// A share that stops answering: what it did not answer is reported, never taken for
// "does not exist", and the same at any number of questions in flight.
#include "check/CheckRun.h"
#include "folders/SubfolderWalk.h"
#include "lists/DropIntake.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

// live/ answers; below dead/ the share stopped answering, at every path.
void MakeTree(TempTree& tree) {
    for (int i = 0; i < 3; ++i) {
        tree.file("live/" + std::to_string(i) + "/f.txt");
        tree.file("dead/" + std::to_string(i) + "/f.txt");
    }
    tree.file("dead/g.txt");
}

void KillDeadPart(const TempTree& tree, InFlightDesk& desk, int error) {
    for (const char* relative :
         {"dead/g.txt", "dead/0/", "dead/1/", "dead/2/", "dead/0/f.txt", "dead/1/f.txt", "dead/2/f.txt"})
        desk.fs.unanswered[tree.path(relative)] = error;
}

struct Job {
    const char* name;
    std::function<void(const TempTree&, InFlightDesk&)> run;
    std::vector<std::string> reports;  // "REASON: PATH | label", the path relative to the tree
};

TEST(UnansweredShare, IsReportedWithItsPathAndNeverTakenForMissing) {
    TempTree tree;
    MakeTree(tree);
    const Job jobs[] = {
        {"the check run",
         [](const TempTree& tree, InFlightDesk& desk) {
             for (const char* path : {"live/0/f.txt", "dead/g.txt", "live/gone", "dead/1/f.txt"})
                 desk.files.append(tree.path(path));
             desk.folders.append(tree.path("dead/2/"));
             StartChecking(desk.ctx);
         },
         {"3 paths could not be checked, as the file system did not answer, and are listed under "
          "\"Results - These do not exist:\". The first gave \"Transport endpoint is not connected\": "
          "dead/g.txt | 126"}},
        {"the walk",
         [](const TempTree& tree, InFlightDesk& desk) {
             FolderCollection folders{tree.path("live/"), tree.path("dead/"), tree.path("dead/1/")};
             GetSubDirectories2016({desk.fs, desk.yield, desk.reporter}, folders, true);
             for (std::string& folder : folders) desk.folders.append(std::move(folder));
         },
         {"Transport endpoint is not connected: dead/1/ | 104",
          "Transport endpoint is not connected: dead/0/ | 116",
          "Transport endpoint is not connected: dead/1/ | 116",
          "Transport endpoint is not connected: dead/2/ | 116"}},
        {"the drop",
         [](const TempTree& tree, InFlightDesk& desk) {
             TakeInDrop(desk.ctx, {tree.path("live"), tree.path("dead")});
         },
         {"Transport endpoint is not connected: dead/0/ | 116",
          "Transport endpoint is not connected: dead/1/ | 116",
          "Transport endpoint is not connected: dead/2/ | 116",
          // One file the probe could not tell about sinks nothing else of its folder.
          "Transport endpoint is not connected: dead/g.txt | 110"}},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const auto run = [&](unsigned inFlight) {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            KillDeadPart(tree, desk, ENOTCONN);
            job.run(tree, desk);
            return desk.outcome();
        };
        const Outcome oneAtATime = run(1);
        std::vector<std::string> reports;
        for (std::string report : oneAtATime.reports) {
            // "description | tag | label" without the tag, the tree's root left out
            report.erase(report.find(" | "), report.rfind(" | ") - report.find(" | "));
            for (std::size_t at; (at = report.find(tree.root() + "/")) != std::string::npos;)
                report.erase(at, tree.root().size() + 1);
            reports.push_back(report);
        }
        // Folders come in the file system's order; the same order at every width is
        // asked below.
        std::sort(reports.begin(), reports.end());
        std::vector<std::string> expected = job.reports;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reports, expected);
        for (int round = 0; round < 3; ++round) EXPECT_EQ(run(16), oneAtATime);
    }
}

TEST(UnansweredShare, TheCheckRunListsWhatItCouldNotTellAsMissingAndSaysSoBeforeDone) {
    TempTree tree;
    MakeTree(tree);
    InFlightDesk desk(1);
    KillDeadPart(tree, desk, EIO);
    desk.files.append(tree.path("dead/g.txt"));
    desk.files.append(tree.path("live/1/f.txt"));
    StartChecking(desk.ctx);
    const Outcome o = desk.outcome();
    EXPECT_EQ(o.exist, std::vector<std::string>{tree.path("live/1/f.txt")});
    EXPECT_EQ(o.missing, std::vector<std::string>{tree.path("dead/g.txt")});
    ASSERT_EQ(o.reports.size(), 1u);
    EXPECT_NE(o.reports[0].find("1 path could not be checked"), std::string::npos) << o.reports[0];
    EXPECT_NE(o.reports[0].find("It gave \"Input/output error\": " + tree.path("dead/g.txt")), std::string::npos);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Done."});
}

}  // namespace
}  // namespace tally
