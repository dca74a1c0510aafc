// The rules a check run gives the file-system questions: how a final symbolic link is
// taken, which folder relative paths start from, and what a refused lookup answers. Each
// holds alike path by path and folder by folder (as on a share), on any number of threads.
#include "app/CommandContext.h"
#include "check/CheckRun.h"
#include "check/ExistenceBatch.h"
#include "platform/FdFiles.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>

namespace tally {

void PrintTo(const Presence& answer, std::ostream* out);

namespace {

using testing::TempTree;

// The real file system taken for a share, where paths are asked about folder by folder.
class LocalShare : public PosixFileSystem {
public:
    using PosixFileSystem::PosixFileSystem;
    bool answersOverTheWire(const std::string&) override { return true; }
};

// Paths relative to the tree's root, of every kind a link can make.
std::vector<std::string> LinkKinds(TempTree& tree) {
    tree.file("a.txt", "a");
    tree.file("dir/sub/f.txt", "f");
    tree.symlink("dangling", "none");
    tree.symlink("to-file", "a.txt");
    tree.symlink("to-dir", "dir");
    tree.symlink("loop", "loop");
    tree.symlink("dir/up", "..");
    return {"a.txt",      "dir",       "dir/",       "dangling",     "dangling/",   "to-file",
            "to-file/",   "to-dir",    "to-dir/",    "to-dir/sub",   "dir/up",      "dir/up/to-dir",
            "loop",       "loop/",     "gone",       "dir/gone",     "to-dir/sub/f.txt", "dir/sub/f.txt",
            "dangling/x", "to-dir/../a.txt"};
}

// What lstat() (-P) or stat() says of the path, from the current folder.
Presence Expected(const std::string& path, bool folder, bool followLinks) {
    struct stat st;
    if (::fstatat(AT_FDCWD, path.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return Presence::failed(errno);
    return Presence::of(!folder || S_ISDIR(st.st_mode));
}

TEST(LookupRules, LinksAndBaseFolderGiveTheKernelsAnswersAsWritten) {
    TempTree tree;
    const std::vector<std::string> relative = LinkKinds(tree);
    std::vector<std::string> absolute;
    for (const std::string& path : relative) absolute.push_back(tree.path(path));
    const Descriptor base(::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(base.get(), 0);
    for (const bool follow : {true, false}) {
        for (const bool folders : {false, true}) {
            std::vector<Presence> expected;
            for (const std::string& path : absolute) expected.push_back(Expected(path, folders, follow));
            PosixFileSystem local;
            LocalShare share;
            for (PosixFileSystem* fs : {static_cast<PosixFileSystem*>(&local), static_cast<PosixFileSystem*>(&share)}) {
                fs->setLinks(follow ? PosixFileSystem::Links::Follow : PosixFileSystem::Links::AsItself);
                for (const unsigned threads : {1u, 3u}) {
                    SCOPED_TRACE(std::string(follow ? "links followed" : "links as themselves") +
                                 (folders ? ", folders" : ", files") + (fs == &share ? ", folder by folder" : "") +
                                 ", " + std::to_string(threads) + " threads");
                    ExistenceBatch batch(*fs, threads);
                    const ExistenceTest test = folders ? ExistenceTest::Folder : ExistenceTest::File;
                    std::vector<Presence> answers;
                    fs->setBase(AT_FDCWD);
                    batch.run(test, absolute, answers);
                    EXPECT_EQ(answers, expected);
                    // The same paths written relative to the base folder answer the same,
                    // and an absolute path is not moved by it.
                    fs->setBase(base.get());
                    batch.run(test, relative, answers);
                    EXPECT_EQ(answers, expected);
                    batch.run(test, absolute, answers);
                    EXPECT_EQ(answers, expected);
                    batch.closeFolders();
                }
            }
        }
    }
    // Spot checks of what the options promise.
    EXPECT_EQ(Expected(tree.path("dangling"), false, false), Presence::present());
    EXPECT_EQ(Expected(tree.path("to-dir"), true, false), Presence::absent());
    EXPECT_EQ(Expected(tree.path("to-dir/"), true, false), Presence::present());
}

// Root is never refused a lookup, so the system calls answer EACCES and EPERM for the
// chosen names; everything else is the kernel's.
TEST(LookupRules, ARefusedLookupIsANoOrCouldNotTellAsTheRunSays) {
    TempTree tree;
    const std::vector<std::string> paths = {tree.file("open/a.txt"), tree.file("open/closed"),
                                            tree.path("open/gone"), tree.folder("open/held")};
    for (const bool follow : {true, false}) {
        for (const Refusals refusals : {Refusals::AreNo, Refusals::CouldNotTell}) {
            const bool unknown = refusals == Refusals::CouldNotTell;
            for (const bool onShare : {false, true}) {
                for (const unsigned threads : {1u, 4u}) {
                    SCOPED_TRACE(std::string(follow ? "" : "links as themselves, ") +
                                 (unknown ? "could not tell" : "no") + (onShare ? ", folder by folder" : "") +
                                 ", " + std::to_string(threads) + " threads");
                    testing::FaultySystemCalls calls;
                    for (const SystemCall call : {SystemCall::Access, SystemCall::Stat}) {
                        calls.fail(call, "closed", EACCES);
                        calls.fail(call, "held", EPERM);
                    }
                    PosixFileSystem local(calls);
                    LocalShare share(calls);
                    PosixFileSystem& fs = onShare ? share : local;
                    if (!follow) fs.setLinks(PosixFileSystem::Links::AsItself);
                    ExistenceBatch batch(fs, threads, refusals);
                    std::vector<Presence> answers;
                    for (const ExistenceTest test : {ExistenceTest::File, ExistenceTest::Folder}) {
                        batch.run(test, paths, answers);
                        ASSERT_EQ(answers.size(), 4u);
                        EXPECT_EQ(answers[0], Presence::of(test == ExistenceTest::File));
                        EXPECT_EQ(answers[2], Presence::absent());
                        EXPECT_EQ(answers[2].refusal(), 0);
                        for (const auto& [k, error] : {std::pair{1, EACCES}, std::pair{3, EPERM}}) {
                            EXPECT_FALSE(answers[k].isPresent());
                            EXPECT_EQ(answers[k].isKnown(), !unknown);
                            EXPECT_EQ(answers[k].error(), unknown ? error : 0);
                            EXPECT_EQ(answers[k].refusal(), unknown ? 0 : error);
                        }
                    }
                }
            }
        }
    }
}

// The window keeps its placement (a refused path is listed as missing) and says how many
// such paths there were, in the report at the end of the check.
TEST(LookupRules, TheWindowListsRefusedPathsAsMissingAndCountsThem) {
    TempTree tree;
    testing::FaultySystemCalls calls;
    calls.fail(SystemCall::Access, "closed", EACCES);
    calls.fail(SystemCall::Access, "shaky", EIO);
    PosixFileSystem fs(calls);
    testing::TestDesk desk;
    CommandContext ctx{desk.files, desk.folders, desk.exist, desk.missing, desk.messages,
                       desk.dialog, desk.folderBrowser, desk.shell, desk.settings, fs,
                       desk.yield, desk.pointer, desk.reporter, "", ""};
    const std::string present = tree.file("a.txt"), closed = tree.file("x/closed"), shaky = tree.file("shaky");
    desk.files.appendMany({present, closed, tree.path("gone"), shaky});
    desk.folders.append(tree.folder("closed"));
    StartChecking(ctx);
    EXPECT_EQ(desk.exist.texts(), std::vector<std::string>{present});
    EXPECT_EQ(desk.missing.texts(),
              (std::vector<std::string>{closed, tree.path("gone"), shaky, tree.path("closed")}));
    ASSERT_EQ(desk.messages.shown.size(), 2u);
    const std::string report = desk.messages.shown[0].text;
    EXPECT_NE(report.find("1 path could not be checked, as the file system did not answer, and is listed under "
                          "\"Results - These do not exist:\". It gave \"Input/output error\": " + shaky),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n2 paths could not be checked, as permission was denied, and are listed under "
                          "\"Results - These do not exist:\". The first gave \"Permission denied\": " + closed),
              std::string::npos)
        << report;
    EXPECT_EQ(desk.messages.shown[1].text, "Done.");
}

}  // namespace
}  // namespace tally
