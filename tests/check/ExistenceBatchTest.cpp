#include "check/ExistenceBatch.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace tally {
namespace {

using testing::TempTree;

// Every kind of answer, many times over and in an irregular pattern, so that every chunk
// boundary falls between different answers.
std::vector<std::string> PathKinds(TempTree& tree) {
    return {
        tree.file("a.txt", "x"), tree.folder("dir"), tree.folder("dir") + "/",
        tree.path("a.txt/"),     tree.path("gone"),  tree.symlink("dangling", tree.path("none")),
        tree.symlink("dirlink", tree.path("dir")),   "",
        tree.path("a.txt") + std::string(1, '\0'),   "/",
        tree.path("gone/x"),     tree.path("a.txt/x"), tree.path("dirlink/../a.txt"),
        // Folders below folders, reached through a link and through "..".
        tree.file("dir/sub/f.txt"), tree.path("dirlink/sub/f.txt"), tree.path("dir/../dir/sub/f.txt"),
        tree.path("dir/sub/../../a.txt"), tree.path("dir/sub/gone.txt"), tree.path("dangling/sub/f.txt"),
    };
}

std::vector<std::string> MixedPaths(const std::vector<std::string>& kinds, std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) paths.push_back(kinds[(i * 7 + i / 3) % kinds.size()]);
    return paths;
}

TEST(ExistenceBatch, GivesTheSequentialAnswersInPathOrderOnAnyNumberOfThreads) {
    TempTree tree;
    PosixFileSystem fs;
    const auto kinds = PathKinds(tree);
    for (const std::size_t count : {0u, 1u, 255u, 256u, 20001u}) {
        const auto paths = MixedPaths(kinds, count);
        std::vector<char> files, folders;
        for (const auto& path : paths) {
            files.push_back(FileIsPresent(fs, path));
            folders.push_back(FolderIsPresent(fs, path));
        }
        // Beyond the cores, as on a share, paths side by side in one folder are asked
        // about by name in it.
        for (const unsigned threads : {1u, 2u, 3u, 8u, UsableCores() + 1, 64u}) {
            SCOPED_TRACE(std::to_string(count) + " paths on " + std::to_string(threads) + " threads");
            ExistenceBatch batch(fs, threads);
            std::vector<char> answers{1, 1, 1};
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

// A file system that is not safe for concurrent calls sees every call on the caller's
// thread.
class SingleThreadedFileSystem : public PosixFileSystem {
public:
    bool exists(const std::string& path) override {
        std::lock_guard lock(mutex);
        callers.insert(std::this_thread::get_id());
        return PosixFileSystem::exists(path);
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
    std::vector<char> answers;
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
    std::vector<char> answers;
    batch.run(ExistenceTest::File, paths, answers);
    EXPECT_EQ(batch.threads(), UsableCores());
}

}  // namespace
}  // namespace tally
