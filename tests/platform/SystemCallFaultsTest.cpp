// Every fault a system call can answer, at each call the walk, the drop and the check
// make, through the program's own file system: one path that cannot be told about is
// reported by its own path, everything else is answered as without the fault, nothing is
// taken for "not there", no descriptor is left open, and many questions in flight give
// what one at a time gives.
#include "check/CheckRun.h"
#include "folders/SubfolderWalk.h"
#include "lists/DropIntake.h"
#include "platform/DescriptorBudget.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/Fakes.h"
#include "support/InFlightDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::InFlightDesk;
using testing::Outcome;
using testing::TempTree;

std::string Relative(const TempTree& tree, std::string text) {
    for (std::size_t at; (at = text.find(tree.root() + "/")) != std::string::npos;) text.erase(at, tree.root().size() + 1);
    return text;
}

// t/ holds a/ with f1, b/ with f2 and c/ with f3, and g.txt.
void MakeTree(TempTree& tree) {
    tree.file("t/a/f1");
    tree.file("t/b/f2");
    tree.file("t/b/c/f3");
    tree.file("t/g.txt");
}

struct Job {
    const char* name;
    std::function<void(const TempTree&, InFlightDesk&)> run;
    bool share = false;
};

const Job kJobs[] = {
    {"the walk",
     [](const TempTree& tree, InFlightDesk& desk) {
         FolderCollection folders{tree.path("t/")};
         GetSubDirectories2016({desk.fs, desk.yield, desk.reporter}, folders, true);
         for (std::string& folder : folders) desk.folders.append(std::move(folder));
     }},
    {"the drop", [](const TempTree& tree, InFlightDesk& desk) { TakeInDrop(desk.ctx, {tree.path("t")}); }},
    {"the check",
     [](const TempTree& tree, InFlightDesk& desk) {
         for (const char* path : {"t/a/f1", "t/b/f2", "t/b/c/f3", "t/g.txt", "t/gone"}) desk.files.append(tree.path(path));
         for (const char* path : {"t/a/", "t/b/", "t/b/c/"}) desk.folders.append(tree.path(path));
         StartChecking(desk.ctx);
     }},
    {"the check on a share",
     [](const TempTree& tree, InFlightDesk& desk) {
         for (const char* path : {"t/a/f1", "t/b/f2", "t/b/c/f3", "t/g.txt", "t/gone"}) desk.files.append(tree.path(path));
         for (const char* path : {"t/a/", "t/b/", "t/b/c/"}) desk.folders.append(tree.path(path));
         StartChecking(desk.ctx);
     },
     true},
};

// What a faulted run must still give: every path of the clean run that does not lie at or
// below the faulted one.
std::vector<std::string> Untouched(const TempTree& tree, const std::vector<std::string>& paths, const std::string& target) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const std::string relative = Relative(tree, path);
        const std::string bare = relative.back() == '/' ? relative.substr(0, relative.size() - 1) : relative;
        if (bare == target || bare.rfind(target + "/", 0) == 0) continue;
        kept.push_back(path);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

bool Includes(const std::vector<std::string>& all, const std::vector<std::string>& some) {
    return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

TEST(SystemCallFaults, OnePathThatCannotBeToldSinksNothingElse) {
    TempTree tree;
    MakeTree(tree);
    const SystemCall calls[] = {SystemCall::Open,   SystemCall::OpenNoLinks, SystemCall::Stat, SystemCall::Access,
                                SystemCall::ReadEntries, SystemCall::FsType, SystemCall::Close};
    const int errors[] = {EIO, ENOTCONN, EMFILE, ENOMEM, EINTR};
    for (const Job& job : kJobs) {
        const auto run = [&](unsigned inFlight, std::function<void(InFlightDesk&)> fault) {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            desk.fs.share = job.share;
            if (fault) fault(desk);
            job.run(tree, desk);
            EXPECT_EQ(desk.fs.calls.openDescriptors(), 0u) << "descriptors left open";
            return std::make_pair(desk.outcome(), desk.fs.calls.hits());
        };
        const Outcome clean = run(1, nullptr).first;
        ASSERT_TRUE(clean.reports.empty()) << clean;
        for (const SystemCall call : calls) {
            for (const int error : errors) {
                for (const std::string target : {"t/b", "t/b/f2"}) {
                    SCOPED_TRACE(std::string(job.name) + ", call " + std::to_string(static_cast<int>(call)) + " on " +
                                 target + " fails with " + std::to_string(error));
                    const auto fault = [&](InFlightDesk& desk) { desk.fs.calls.fail(call, target, error, 0, error == EINTR ? 2 : -1); };
                    const auto [one, hits] = run(1, fault);
                    for (int round = 0; round < 2; ++round) EXPECT_EQ(run(16, fault).first, one);
                    // Asked again after a signal, or a close that failed after letting go:
                    // nothing to tell.
                    if (hits == 0 || error == EINTR || call == SystemCall::Close || call == SystemCall::FsType) {
                        EXPECT_EQ(one, clean);
                        continue;
                    }
                    // Asked another way (a folder that failed to open: each path in it by
                    // its own), with the same answers.
                    if (one == clean) continue;
                    EXPECT_TRUE(Includes(Sorted(one.files), Untouched(tree, clean.files, target))) << one;
                    EXPECT_TRUE(Includes(Sorted(one.folders), Untouched(tree, clean.folders, target))) << one;
                    EXPECT_TRUE(Includes(Sorted(one.exist), Untouched(tree, clean.exist, target))) << one;
                    // Never a "no" in silence: the path, or the folder it was asked in, is named.
                    bool named = false;
                    for (const std::string& report : one.reports)
                        named = named || Relative(tree, report).find(target) != std::string::npos;
                    EXPECT_TRUE(named) << one;
                }
            }
        }
    }
}

// Out of descriptors where a question can be asked without one (a folder opened to be
// kept for the paths in it, a file's probe), the answers are those of the run that had
// enough: the kept folders are let go, the paths asked whole, and nothing is reported,
// at 1 and 16 in flight. Nothing sleeps or waits for a descriptor to come free.
TEST(SystemCallFaults, OutOfDescriptorsTheSameAnswersComeAnotherWay) {
    TempTree tree;
    MakeTree(tree);
    const struct {
        const char* what;
        SystemCall call;
        const char* target;
        int error;
    } cases[] = {
        {"every folder to keep", SystemCall::OpenNoLinks, "", EMFILE},
        {"a folder to keep", SystemCall::OpenNoLinks, "t/b", EMFILE},
        {"the folder above the others", SystemCall::OpenNoLinks, "t", ENFILE},
        {"a file's probe", SystemCall::Open, "t/b/f2", EMFILE},
        {"another file's probe", SystemCall::Open, "t/g.txt", ENFILE},
    };
    for (const Job& job : kJobs) {
        const auto run = [&](unsigned inFlight, const SystemCall* call, const std::string& target, int error) {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            desk.fs.share = job.share;
            if (call) desk.fs.calls.fail(*call, target.empty() ? target : tree.path(target), error);
            job.run(tree, desk);
            EXPECT_EQ(desk.fs.calls.openDescriptors(), 0u) << "descriptors left open";
            EXPECT_EQ(DescriptorBudget::shared().kept(), 0) << "slots of the budget left taken";
            return desk.outcome();
        };
        const Outcome clean = run(1, nullptr, "", 0);
        ASSERT_TRUE(clean.reports.empty()) << clean;
        for (const auto& c : cases) {
            for (const unsigned inFlight : {1u, 16u}) {
                SCOPED_TRACE(std::string(job.name) + ", " + c.what + ", " + std::to_string(inFlight) + " in flight");
                EXPECT_EQ(run(inFlight, &c.call, c.target, c.error), clean);
            }
        }
    }
    // What running out held back is looked at again.
    DescriptorBudget::shared().refresh();
}

// A folder the walk cannot open for want of a descriptor is opened again by its path once
// the walk has let go of every folder it keeps open, so that a walk never fails for lack
// of descriptors it holds itself: the walk and the drop give what they give without the
// fault, and, one question at a time, nothing of the walk's is open when it asks again.
TEST(SystemCallFaults, OutOfDescriptorsTheWalkLetsGoOfItsFoldersAndAsksAgain) {
    TempTree tree;
    MakeTree(tree);
    tree.file("t/b/c/d/f4");
    for (const Job& job : {kJobs[0], kJobs[1]}) {
        const auto run = [&](unsigned inFlight, const std::string& target, int error) {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            std::atomic<int> opens{0};
            std::atomic<long> openAtRetry{-1}, keptAtRetry{-1};
            if (!target.empty()) {
                desk.fs.calls.fail(SystemCall::Open, tree.path(target), error, 0, 1);
                const auto jittered = desk.fs.calls.before;
                desk.fs.calls.before = [&, jittered](SystemCall call, const std::string& path) {
                    if (call == SystemCall::Open && path == tree.path(target) && ++opens == 2) {
                        openAtRetry = static_cast<long>(desk.fs.calls.openDescriptors());
                        keptAtRetry = DescriptorBudget::shared().kept();
                    }
                    return jittered(call, path);
                };
            }
            job.run(tree, desk);
            EXPECT_EQ(desk.fs.calls.openDescriptors(), 0u) << "descriptors left open";
            EXPECT_EQ(DescriptorBudget::shared().kept(), 0) << "slots of the budget left taken";
            if (!target.empty()) {
                EXPECT_EQ(opens, 2) << "opened once more after letting go";
                if (inFlight == 1) {
                    EXPECT_EQ(openAtRetry, 0) << "a folder of the walk's still open when it asked again";
                    EXPECT_EQ(keptAtRetry, 0);
                }
            }
            return desk.outcome();
        };
        const Outcome clean = run(1, "", 0);
        ASSERT_TRUE(clean.reports.empty()) << clean;
        for (const char* target : {"t/a", "t/b", "t/b/c", "t/b/c/d"}) {
            for (const int error : {EMFILE, ENFILE}) {
                for (const unsigned inFlight : {1u, 16u}) {
                    SCOPED_TRACE(std::string(job.name) + ", " + target + " fails with " + std::to_string(error) +
                                 ", " + std::to_string(inFlight) + " in flight");
                    EXPECT_EQ(run(inFlight, target, error), clean);
                }
            }
        }
    }
    DescriptorBudget::shared().refresh();
}

// The same for real: a child process with a low open-file limit runs a walk, and every
// descriptor it may still open is taken from under it as the walk reaches the second
// level, while it keeps folders of the first open. The kernel then refuses the next
// folder (EMFILE), and the walk, once it has let go of its own, gives the whole tree.
TEST(SystemCallFaults, UnderALowOpenFileLimitAWalkRunningOutOfDescriptorsGivesTheWholeTree) {
    TempTree tree;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j) tree.file("t/a" + std::to_string(i) + "/b" + std::to_string(j) + "/f");
    FolderCollection clean{tree.path("t/")};
    {
        PosixFileSystem fs;
        testing::CountingYield yield;
        testing::RecordingReporter reporter;
        GetSubDirectories2016({fs, yield, reporter}, clean, true);
        ASSERT_EQ(clean.size(), 1u + 12 + 36);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of gtest's in the child: it says what went wrong and how it ended.
        const rlimit limit{48, 48};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
        PosixFileSystem::setQuestionsInFlight(1);
        testing::FaultySystemCalls calls;
        std::vector<int> taken;
        bool tookThem = false;
        const std::string second = tree.path("t/a0/b0");
        calls.before = [&](SystemCall call, const std::string& path) {
            if (call == SystemCall::Open && path == second && !tookThem) {
                tookThem = true;
                for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
            }
            return 0;
        };
        PosixFileSystem fs(calls);
        testing::CountingYield yield;
        testing::RecordingReporter reporter;
        FolderCollection folders{tree.path("t/")};
        GetSubDirectories2016({fs, yield, reporter}, folders, true);
        int status = 0;
        if (!tookThem || taken.empty()) status = 4;
        else if (calls.hits() != 0 || !reporter.reports.empty()) status = 5;
        else if (folders != clean) status = 6;
        for (const auto& report : reporter.reports) std::fprintf(stderr, "reported: %s\n", report.description.c_str());
        if (folders != clean) std::fprintf(stderr, "%zu folders of %zu\n", folders.size(), clean.size());
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit set, 4: nothing taken, 5: a report, 6: another tree";
}

// work/ holds a/x, a/y, b, c, five files and nas, a link into a share that no longer
// answers: every local folder and file is taken, and the link is reported by its own path.
TEST(SystemCallFaults, ALinkIntoADeadShareIsReportedByItsOwnPath) {
    TempTree tree;
    for (const char* folder : {"work/a/x", "work/a/y", "work/b", "work/c"}) tree.folder(folder);
    const std::vector<std::string> files{"work/f1", "work/a/f2", "work/a/x/f3", "work/b/f4", "work/c/f5"};
    for (const std::string& file : files) tree.file(file);
    tree.symlink("work/nas", "/nonexistent/share/mount");
    const std::string nas = tree.path("work/nas");
    for (const unsigned inFlight : {1u, 16u}) {
        SCOPED_TRACE(std::to_string(inFlight) + " in flight");
        const auto desk = [&] {
            auto made = std::make_unique<InFlightDesk>(inFlight);
            made->fs.systemAttribute = false;
            // A share that no longer answers fails every question about its mount point.
            for (const SystemCall call : {SystemCall::Stat, SystemCall::Access, SystemCall::Open})
                made->fs.calls.fail(call, nas, ENOTCONN);
            return made;
        };
        const std::string report = "Transport endpoint is not connected: " + nas + " | ";
        {
            auto walk = desk();
            FolderCollection folders{tree.path("work/")};
            GetSubDirectories2016({walk->fs, walk->yield, walk->reporter}, folders, true);
            std::vector<std::string> expected;
            for (const char* folder : {"work/", "work/a/", "work/b/", "work/c/", "work/a/x/", "work/a/y/"})
                expected.push_back(tree.path(folder));
            EXPECT_EQ(Sorted(folders), Sorted(expected));
            const Outcome o = walk->outcome();
            ASSERT_EQ(o.reports.size(), 1u) << o;
            EXPECT_EQ(o.reports[0].substr(0, report.size()), report);
        }
        {
            auto drop = desk();
            TakeInDrop(drop->ctx, {tree.path("work")});
            std::vector<std::string> expected;
            for (const std::string& file : files) expected.push_back(tree.path(file));
            const Outcome o = drop->outcome();
            EXPECT_EQ(Sorted(o.files), Sorted(expected));
            ASSERT_EQ(o.reports.size(), 1u) << o;
            EXPECT_EQ(o.reports[0].substr(0, report.size()), report);
        }
    }
}

// A folder swapped for a link between its parent's listing and its own opening is taken
// as the link it now is: kept by the walk as a folder reached through a link, never
// entered, so nothing outside the tree comes in.
TEST(SystemCallFaults, AFolderSwappedForALinkMidWalkIsNeverEntered) {
    for (const unsigned inFlight : {1u, 16u}) {
        SCOPED_TRACE(std::to_string(inFlight) + " in flight");
        TempTree tree;
        tree.file("top/a/inside.txt");
        tree.file("top/b/kept.txt");
        tree.file("elsewhere/outside.txt");
        tree.folder("elsewhere/deeper");
        const std::string a = tree.path("top/a");
        const auto swapOnOpen = [&](InFlightDesk& desk) {
            auto swapped = std::make_shared<std::atomic<bool>>(false);
            desk.fs.calls.before = [&, swapped, a](SystemCall call, const std::string& path) {
                if (call == SystemCall::Open && path == a && !swapped->exchange(true)) {
                    std::rename(a.c_str(), tree.path("top/a.moved").c_str());
                    ::symlink(tree.path("elsewhere").c_str(), a.c_str());
                }
                return 0;
            };
        };
        const auto restore = [&] {
            ::unlink(a.c_str());
            std::rename(tree.path("top/a.moved").c_str(), a.c_str());
        };
        {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            swapOnOpen(desk);
            FolderCollection folders{tree.path("top/")};
            GetSubDirectories2016({desk.fs, desk.yield, desk.reporter}, folders, true);
            EXPECT_EQ(Sorted(folders), Sorted({tree.path("top/"), tree.path("top/a/"), tree.path("top/b/")}));
            EXPECT_TRUE(desk.outcome().reports.empty()) << desk.outcome();
        }
        restore();
        {
            InFlightDesk desk(inFlight);
            desk.fs.systemAttribute = false;
            swapOnOpen(desk);
            TakeInDrop(desk.ctx, {tree.path("top")});
            EXPECT_EQ(desk.outcome().files, std::vector<std::string>{tree.path("top/b/kept.txt")});
            EXPECT_TRUE(desk.outcome().reports.empty()) << desk.outcome();
        }
        restore();
    }
}

}  // namespace
}  // namespace tally
