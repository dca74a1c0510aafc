#include "check/ExistenceBatch.h"
#include "check/ExistenceTests.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

namespace tally {

void PrintTo(const Presence& answer, std::ostream* out) {
    *out << (answer.isPresent() ? "present" : answer.isKnown() ? "absent" : "unknown ") << answer.error();
}

namespace {

using testing::TempTree;

// Every kind of answer, many times over and in an irregular pattern, so that every chunk
// boundary falls between different answers.
std::vector<std::string> PathKinds(TempTree& tree) {
    // A chain of 41 links is one more than the kernel follows in one lookup, wherever the
    // lookup starts; a loop never ends. A chain that must resolve stays well below the
    // limit (30 links): the kernel's lock-free lookup may count a chain's links twice.
    std::string chain = tree.folder("chained");
    for (int k = 0; k < 41; ++k) chain = tree.symlink("link" + std::to_string(k), chain);
    tree.symlink("loop1", tree.path("loop2"));
    tree.symlink("loop2", tree.path("loop1"));
    tree.file("chained/f.txt");
    return {
        tree.file("a.txt", "x"), tree.folder("dir"), tree.folder("dir") + "/",
        tree.path("a.txt/"),     tree.path("gone"),  tree.symlink("dangling", tree.path("none")),
        tree.symlink("dirlink", tree.path("dir")),   "",
        tree.path("a.txt") + std::string(1, '\0'),   "/",
        tree.path("gone/x"),     tree.path("a.txt/x"), tree.path("dirlink/../a.txt"),
        // Folders below folders, reached through a link and through "..".
        tree.file("dir/sub/f.txt"), tree.path("dirlink/sub/f.txt"), tree.path("dir/../dir/sub/f.txt"),
        tree.path("dir/sub/../../a.txt"), tree.path("dir/sub/gone.txt"), tree.path("dangling/sub/f.txt"),
        tree.path("dir/sub/"), tree.path("dir//sub//"), tree.path("dirlink/sub/"),
        chain, chain + "/", chain + "/f.txt", tree.path("link29/f.txt"), tree.path("link29/"),
        tree.path("loop1"), tree.path("loop1/x"), tree.path("loop2/"),
    };
}

std::vector<std::string> MixedPaths(const std::vector<std::string>& kinds, std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) paths.push_back(kinds[(i * 7 + i / 3) % kinds.size()]);
    return paths;
}

// The real file system taken for a share, where paths are asked about folder by folder.
class LocalShare : public PosixFileSystem {
public:
    using PosixFileSystem::PosixFileSystem;
    bool answersOverTheWire(const std::string&) override { return true; }
};

TEST(ExistenceBatch, GivesTheSequentialAnswersInPathOrderOnAnyNumberOfThreads) {
    TempTree tree;
    PosixFileSystem local;
    LocalShare share;
    const auto kinds = PathKinds(tree);
    for (const std::size_t count : {0u, 1u, 255u, 256u, 20001u}) {
        const auto paths = MixedPaths(kinds, count);
        std::vector<Presence> files, folders;
        for (const auto& path : paths) {
            files.push_back(Presence::of(FileIsPresent(local, path)));
            folders.push_back(Presence::of(FolderIsPresent(local, path)));
        }
        for (FileSystem* fs : {static_cast<FileSystem*>(&local), static_cast<FileSystem*>(&share)}) {
            for (const unsigned threads : {1u, 2u, 3u, 8u, UsableCores() + 1, 64u}) {
                SCOPED_TRACE(std::to_string(count) + " paths on " + std::to_string(threads) + " threads" +
                             (fs == &share ? ", folder by folder" : ""));
                ExistenceBatch batch(*fs, threads);
                std::vector<Presence> answers(3, Presence::present());
                // The same batch object again and again, as a check run uses it block by block.
                for (int round = 0; round < 3; ++round) {
                    batch.run(ExistenceTest::File, paths, answers);
                    EXPECT_EQ(answers, files);
                    batch.run(ExistenceTest::Folder, paths, answers);
                    EXPECT_EQ(answers, folders);
                }
            }
        }
    }
}

TEST(ExistenceBatch, AFolderThatFailsToOpenAnswersNothingForThePathsBelowIt) {
    TempTree tree;
    std::vector<std::string> paths;
    for (int k = 0; k < 100; ++k) paths.push_back(tree.file("shaky/f" + std::to_string(k)));
    paths.push_back(tree.path("shaky/gone"));
    paths.push_back(tree.file("refused/deep/x"));
    std::vector<Presence> expected(paths.size(), Presence::present());
    expected[100] = Presence::absent();
    for (const unsigned threads : {1u, 2u, 16u}) {
        SCOPED_TRACE(std::to_string(threads) + " in flight");
        // A share whose chosen folders fail to open now and then, as one that drops a
        // request: what failed once is asked again, and a failure that is no "not there"
        // says nothing of the paths below the folder.
        testing::FaultySystemCalls calls;
        calls.fail(SystemCall::OpenNoLinks, "shaky", EIO, 0, 1);
        calls.fail(SystemCall::OpenNoLinks, "refused", EACCES, 0, 100);
        LocalShare fs(calls);
        ExistenceBatch batch(fs, threads);
        std::vector<Presence> answers;
        batch.run(ExistenceTest::File, paths, answers);
        EXPECT_EQ(answers, expected);
    }
}

// A share whose network is cut unmounts itself: from then on every path under it names
// the empty folder beneath, and the kernel truly answers "no", the folder that answered a
// moment before included. No path that exists is ever answered "no" then.
TEST(ExistenceBatch, ANoFromAShareThatWentAwayIsCouldNotTell) {
    TempTree tree;
    std::vector<std::string> paths;
    std::vector<bool> there;
    for (int folder = 0; folder < 10; ++folder)
        for (int k = 0; k < 30; ++k) {
            const std::string name = "share/d" + std::to_string(folder) + "/f" + std::to_string(k);
            paths.push_back(k % 3 == 2 ? tree.path(name) : tree.file(name));
            there.push_back(k % 3 != 2);
        }
    const std::string share = tree.path("share");
    for (const unsigned threads : {1u, 16u}) {
        for (const int cutAfter : {20, 60, 150, 100000}) {
            SCOPED_TRACE(std::to_string(threads) + " in flight, cut after " + std::to_string(cutAfter) + " calls");
            testing::FaultySystemCalls calls;
            std::atomic<int> made{0};
            calls.before = [&](SystemCall, const std::string& path) {
                const bool under = path.rfind(share, 0) == 0;
                return under && ++made > cutAfter ? ENOENT : 0;
            };
            calls.remote = share;
            PosixFileSystem fs(calls);
            ExistenceBatch batch(fs, threads);
            std::vector<Presence> answers;
            for (const ExistenceTest test : {ExistenceTest::File, ExistenceTest::File}) {
                batch.run(test, paths, answers);
                for (std::size_t k = 0; k < paths.size(); ++k)
                    if (there[k]) EXPECT_NE(answers[k], Presence::absent()) << paths[k];
            }
            if (cutAfter == 100000) {
                for (std::size_t k = 0; k < paths.size(); ++k) EXPECT_EQ(answers[k], Presence::of(there[k])) << paths[k];
            } else {
                EXPECT_EQ(answers.front(), Presence::failed(ENOTCONN));
            }
        }
    }
}

TEST(ExistenceBatch, TellsANoFromAFileSystemThatDidNotAnswer) {
    struct Case {
        int error;
        bool known;
    } const cases[] = {{ENOENT, true},  {ENOTDIR, true},     {ENAMETOOLONG, true}, {ELOOP, true},
                       {EACCES, true},  {EPERM, true},       {EIO, false},         {ENOTCONN, false},
                       {ESTALE, false}, {ECONNABORTED, false}, {ETIMEDOUT, false}, {EHOSTDOWN, false},
                       {ENOMEM, false}, {EMFILE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const Presence answer = Presence::failed(c.error);
        EXPECT_FALSE(answer.isPresent());
        EXPECT_EQ(answer.isKnown(), c.known);
        EXPECT_EQ(answer.error(), c.known ? 0 : c.error);
    }
}

// A file system that is not safe for concurrent calls sees every call on the caller's
// thread.
class SingleThreadedFileSystem : public PosixFileSystem {
public:
    Presence presence(const std::string& path, bool folder) override {
        std::lock_guard lock(mutex);
        callers.insert(std::this_thread::get_id());
        return PosixFileSystem::presence(path, folder);
    }
    bool allowsConcurrentTests() const override { return false; }
    std::mutex mutex;
    std::set<std::thread::id> callers;
};

TEST(ExistenceBatch, KeepsToTheCallingThreadWhenTheFileSystemAsks) {
    TempTree tree;
    SingleThreadedFileSystem fs;
    ExistenceBatch batch(fs, 4);
    EXPECT_EQ(batch.threads(), 1u);
    const auto paths = MixedPaths(PathKinds(tree), 5000);
    std::vector<Presence> answers;
    batch.run(ExistenceTest::File, paths, answers);
    EXPECT_EQ(fs.callers, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(answers.size(), paths.size());
}

TEST(ExistenceBatch, UsesTheCoresThisProcessMayRunOnForALocalDisk) {
    TempTree tree;
    PosixFileSystem fs;
    EXPECT_GE(UsableCores(), 1u);
    ExistenceBatch batch(fs);
    const auto paths = MixedPaths({tree.file("a.txt"), tree.path("gone/deeper")}, 1000);
    std::vector<Presence> answers;
    batch.run(ExistenceTest::File, paths, answers);
    EXPECT_EQ(batch.threads(), UsableCores());
}

}  // namespace
}  // namespace tally
