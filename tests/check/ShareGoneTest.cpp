// A share whose network drops takes its mount with it: from then on the kernel answers
// "no" for every path below the mount point, the folder that answered a moment before
// included. The check, Add Folders and a drop never list a path that exists as missing
// then, and never lose one in silence; locally nothing of this costs a question.
#include "check/CheckRun.h"
#include "folders/AddFoldersCommand.h"
#include "folders/FolderFiles.h"
#include "lists/DropIntake.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

// Six folders of ten files, each with a sub-folder holding one more.
void MakeTree(TempTree& tree, const std::string& top) {
    for (int d = 0; d < 6; ++d) {
        const std::string folder = top + "/d" + std::to_string(d);
        for (int f = 0; f < 10; ++f) tree.file(folder + "/f" + std::to_string(f) + ".txt");
        tree.file(folder + "/s/g.txt");
    }
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += "\n    " + text;
    return all;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The count of paths the check's one report says it could not check.
long CouldNotCheck(const Outcome& o) {
    long count = 0;
    for (const std::string& report : o.reports)
        if (const std::size_t at = report.find(" could not be checked"); at != std::string::npos)
            count += std::stol(report.substr(0, report.find(' ')));
    return count;
}

// The path a report names: what follows its last ": ", up to " | ".
std::string PathOf(const std::string& report) {
    const std::string description = report.substr(0, report.find(" | "));
    const std::size_t colon = description.rfind(": ");
    return colon == std::string::npos ? std::string() : description.substr(colon + 2);
}

struct Job {
    const char* name;
    // Fills the desk's lists by the command and checks them; `top` is the tree's share.
    std::function<void(const TempTree&, const std::string& top, InFlightDesk&)> run;
    // The paths the run is to find, each either listed or reported.
    std::function<std::vector<std::string>(const TempTree&, const std::string& top)> wanted;
};

const Job kJobs[] = {
    {"the check run",
     [](const TempTree& tree, const std::string& top, InFlightDesk& desk) {
         for (int d = 0; d < 6; ++d) {
             const std::string folder = tree.path(top + "/d" + std::to_string(d));
             for (int f = 0; f < 10; ++f) desk.files.append(folder + "/f" + std::to_string(f) + ".txt");
             desk.files.append(folder + "/none.txt");
             desk.folders.append(folder + "/s/");
             desk.folders.append(folder + "/none/");
         }
         StartChecking(desk.ctx);
     },
     [](const TempTree&, const std::string&) { return std::vector<std::string>(); }},
    {"Add Folders, then the check",
     [](const TempTree& tree, const std::string& top, InFlightDesk& desk) {
         desk.folderBrowser.answer = tree.path(top);
         AddFoldersToList(desk.ctx);
         StartChecking(desk.ctx);
     },
     [](const TempTree& tree, const std::string& top) {
         std::vector<std::string> wanted{tree.path(top) + "/"};
         for (int d = 0; d < 6; ++d) {
             wanted.push_back(tree.path(top + "/d" + std::to_string(d)) + "/");
             wanted.push_back(tree.path(top + "/d" + std::to_string(d)) + "/s/");
         }
         return wanted;
     }},
    {"a drop, then the check",
     [](const TempTree& tree, const std::string& top, InFlightDesk& desk) {
         TakeInDrop(desk.ctx, {tree.path(top)});
         StartChecking(desk.ctx);
     },
     [](const TempTree& tree, const std::string& top) {
         std::vector<std::string> wanted;
         for (int d = 0; d < 6; ++d) {
             const std::string folder = tree.path(top + "/d" + std::to_string(d));
             for (int f = 0; f < 10; ++f) wanted.push_back(folder + "/f" + std::to_string(f) + ".txt");
             wanted.push_back(folder + "/s/g.txt");
         }
         return wanted;
     }},
};

TEST(ShareGone, NothingThatExistsIsListedMissingOrLostInSilence) {
    TempTree tree;
    MakeTree(tree, "share");
    const std::string share = tree.path("share");
    for (const Job& job : kJobs) {
        for (const unsigned inFlight : {1u, 16u}) {
            for (const int goneAfter : {12, 40, 120, 300, 1000000}) {
                SCOPED_TRACE(std::string(job.name) + ", " + std::to_string(inFlight) + " in flight, gone after " +
                             std::to_string(goneAfter) + " calls");
                InFlightDesk desk(inFlight);
                desk.fs.systemAttribute = false;
                desk.fs.calls.remote = share;
                desk.fs.goneFrom = share;
                desk.fs.goneAfter = goneAfter;
                job.run(tree, "share", desk);
                const Outcome o = desk.outcome();
                const bool gone = desk.fs.goneCalls.load() > goneAfter;

                long existingMissing = 0;
                for (const std::string& path : o.missing) existingMissing += Exists(path);
                // The window lists what it could not check as missing, and counts it.
                EXPECT_LE(existingMissing, CouldNotCheck(o)) << o;
                // What the walk or the drop did not list is told, with its own path or
                // a folder's above it.
                std::set<std::string> listed(o.exist.begin(), o.exist.end());
                listed.insert(o.missing.begin(), o.missing.end());
                for (const std::string& path : job.wanted(tree, "share")) {
                    if (listed.count(path)) continue;
                    EXPECT_TRUE(std::any_of(o.reports.begin(), o.reports.end(), [&](const std::string& report) {
                        const std::string named = PathOf(report);
                        return !named.empty() && path.compare(0, named.size(), named) == 0;
                    })) << path << " is lost in silence" << o;
                }
                if (!gone) {
                    EXPECT_TRUE(o.reports.empty()) << o;
                    EXPECT_EQ(existingMissing, 0);
                    for (const std::string& path : o.missing) EXPECT_FALSE(Exists(path)) << path;
                }
                // A share that went away is told, however much of the run it had answered.
                if (gone) EXPECT_FALSE(o.reports.empty()) << o;
            }
        }
    }
}

// One question per block and share confirms its "no"s; a share seen once stays known, so a
// check that begins after the share went away is confirmed as well.
TEST(ShareGone, TheNosOfABlockCostOneQuestionOfTheShare) {
    TempTree tree;
    MakeTree(tree, "share");
    InFlightDesk desk(1);
    desk.fs.calls.remote = tree.path("share");
    for (int f = 0; f < 20; ++f) desk.files.append(tree.path("share/d0/none" + std::to_string(f)));
    desk.files.append(tree.path("share/d1/f1.txt"));
    StartChecking(desk.ctx);
    EXPECT_EQ(desk.missing.count(), 20);
    // Seeing the share takes a look at the folder found on it; confirming, one more.
    EXPECT_EQ(desk.fs.calls.askedByPath(SystemCall::Stat).size(), 2u)
        << Joined(desk.fs.calls.askedByPath(SystemCall::Stat));

    desk.fs.goneFrom = tree.path("share");
    desk.fs.goneAfter = 0;
    desk.files.clear();
    desk.files.append(tree.path("share/d1/f2.txt"));
    desk.exist.clear();
    desk.missing.clear();
    StartChecking(desk.ctx);
    const Outcome o = desk.outcome();
    EXPECT_EQ(o.missing, std::vector<std::string>{tree.path("share/d1/f2.txt")});
    EXPECT_EQ(CouldNotCheck(o), 1) << o;
}

// A folder of a share that does not answer leaves its paths to be asked whole; a "yes" to
// that counts only from the share's device, not from the folder beneath its mount point.
TEST(ShareGone, APathAskedWholeCountsOnlyFromTheSharesDevice) {
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "answered beneath the mount point" : "answered by the share");
        TempTree tree;
        MakeTree(tree, "share");
        InFlightDesk desk(1);
        desk.fs.calls.remote = tree.path("share");
        desk.fs.calls.fail(SystemCall::OpenNoLinks, tree.path("share/d0"), ENOTCONN);
        if (beneath) desk.fs.calls.otherDevice = tree.path("share/d0");
        desk.files.append(tree.path("share/d1/f1.txt"));
        for (int f = 0; f < 3; ++f) desk.files.append(tree.path("share/d0/f" + std::to_string(f) + ".txt"));
        StartChecking(desk.ctx);
        const Outcome o = desk.outcome();
        EXPECT_EQ(o.exist.size(), beneath ? 1u : 4u) << o;
        EXPECT_EQ(CouldNotCheck(o), beneath ? 3 : 0) << o;
    }
}

// Locally a "no" is the kernel's word: no share is seen, and nothing more is asked, for a
// path that is not there or a folder that went away under a walk or a drop.
TEST(ShareGone, LocallyNothingMoreIsAsked) {
    for (const Job& job : kJobs) {
        SCOPED_TRACE(job.name);
        TempTree tree;
        MakeTree(tree, "local");
        // The questions asked by path (not relative to a folder held open): those a
        // confirmation would add.
        const auto run = [&](bool vanished) {
            InFlightDesk desk(1);
            desk.fs.systemAttribute = false;
            if (vanished) desk.fs.goneFrom = tree.path("local/d2");
            job.run(tree, "local", desk);
            std::vector<std::string> asked = desk.fs.calls.askedByPath(SystemCall::Stat);
            for (const std::string& path : desk.fs.calls.askedByPath(SystemCall::FsType)) asked.push_back("statfs " + path);
            return asked;
        };
        EXPECT_EQ(Joined(run(true)), Joined(run(false)));
    }
}

// The folder file search: a folder, or files its listing named, found gone on a share are
// "could not tell" while the share's witness is gone too, and gone where it still answers
// or the folder is local.
TEST(ShareGone, TheFolderFileSearchTellsWhatAShareThatWentAwayCouldNot) {
    struct Case {
        const char* name;
        bool share;
        bool filesOnly;       // the folder lists; only its files are gone when probed
        bool witnessAnswers;  // the share still answers
        int raised;           // run-time error number, 0 none
        std::size_t unanswered;
    };
    const Case cases[] = {
        {"the folder gone, the share gone", true, false, false, 75, 0},
        {"the folder gone, the share there", true, false, true, 0, 0},
        {"the files gone, the share gone", true, true, false, 0, 10},
        {"the files gone, the share there", true, true, true, 0, 0},
        {"the folder gone, locally", false, false, false, 0, 0},
        {"the files gone, locally", false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeTree(tree, "share");
        const std::string share = tree.path("share");
        testing::FaultySystemCalls calls;
        if (c.share) calls.remote = share;
        PosixFileSystem fs(calls);
        EXPECT_EQ(fs.answersOverTheWire(tree.path("share/d0")), c.share);
        const auto below = [&](const std::string& path) { return path == share || path.rfind(share + "/", 0) == 0; };
        calls.before = [&](SystemCall call, const std::string& path) {
            if (!below(path)) return 0;
            const bool file = path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
            if (call == SystemCall::Stat) return c.witnessAnswers ? 0 : ENOENT;
            if (call == SystemCall::Open && (file || !c.filesOnly)) return ENOENT;
            return 0;
        };
        const int statsBefore = calls.count(SystemCall::Stat);
        int raised = 0;
        FolderFiles files;
        try {
            files = FilesOfFolder(fs, tree.path("share/d1"), -1);
        } catch (const RuntimeError& e) {
            raised = e.number();
            EXPECT_EQ(e.reason(), "Transport endpoint is not connected");
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_TRUE(files.names.empty());
        EXPECT_EQ(files.unanswered.size(), c.unanswered);
        for (const UnansweredName& name : files.unanswered) EXPECT_EQ(name.error, ENOTCONN);
        // One question confirms; locally none is asked.
        if (!c.share) EXPECT_EQ(calls.askedByPath(SystemCall::Stat).size(), 0u);
        else EXPECT_GE(calls.count(SystemCall::Stat) - statsBefore, 1);
    }
}

// The folder that witnesses a share may itself be removed from a share that answers: the
// share's topmost folder, still the same mount, answers for it and witnesses from then on.
TEST(ShareGone, AWitnessRemovedFromAShareThatAnswersLeavesItsNosStanding) {
    TempTree tree;
    const std::string witness = tree.folder("share/w/x");
    testing::FaultySystemCalls calls;
    calls.remote = tree.path("share");
    PosixFileSystem fs(calls);
    ASSERT_TRUE(fs.answersOverTheWire(witness));
    ASSERT_EQ(::rmdir(witness.c_str()), 0);
    EXPECT_EQ(fs.confirmNo(tree.path("share/w/gone")), 0);
    const int stats = calls.count(SystemCall::Stat);
    EXPECT_EQ(fs.confirmNo(tree.path("share/gone")), 0);
    EXPECT_EQ(calls.count(SystemCall::Stat) - stats, 1);
    // A path beside the share is no business of its witness.
    EXPECT_EQ(fs.shareOf(tree.path("shared/x")), 0u);
    EXPECT_NE(fs.shareOf(tree.path("share/x")), 0u);
}

}  // namespace
}  // namespace tally
