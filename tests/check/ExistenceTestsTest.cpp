/*
 * Checks the yes/no tests FileIsPresent and FolderIsPresent, and the three-way PresenceOf, against
 * the real POSIX file system and against one whose system calls are made to fail. The first test
 * lists kinds of path with the file and folder answer each must give. The second makes Access fail
 * with a chosen error, or makes the before hook throw, and expects "could not tell" carrying that
 * error, while the yes/no tests answer false.
 */
#include "check/ExistenceTests.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

namespace tally {
namespace {

using testing::TempTree;

TEST(ExistenceTests, AnswerForEveryKindOfPath) {
    TempTree tree;
    tree.file("a.txt", "x");
    tree.folder("dir");
    tree.symlink("dangling", tree.path("nothing"));
    tree.symlink("dirlink", tree.path("dir"));
    // A FIFO is a file but not a folder; the test stops here if one cannot be made, since the case
    // that uses it would then test nothing.
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    PosixFileSystem fs;

    // A path holding a NUL byte answers no for both tests even when the part before the NUL
    // exists, and so does a 10000-byte name.
    const struct {
        std::string path;
        bool file, folder;
    } cases[] = {
        {tree.path("a.txt"), true, false},
        {tree.path("dir"), true, true},
        {tree.path("dir/"), true, true},
        {tree.path("a.txt/"), false, false},
        {tree.path("missing"), false, false},
        {tree.path("dangling"), false, false},
        {tree.path("dirlink"), true, true},
        {tree.path("fifo"), true, false},
        {"/dev/null", true, false},
        {"", false, false},
        {tree.path("a.txt") + std::string(1, '\0'), false, false},
        {tree.path("dir") + std::string("\0/a.txt", 7), false, false},
        {"/" + std::string(10000, 'a'), false, false},
        {"/", true, true},
    };
    for (const auto& c : cases) {
        // Only the first 80 characters go into the trace, so the long-name case stays readable.
        SCOPED_TRACE("path: " + c.path.substr(0, 80));
        EXPECT_EQ(FileIsPresent(fs, c.path), c.file);
        EXPECT_EQ(FolderIsPresent(fs, c.path), c.folder);
    }
}

// "Could not tell" stays apart from "no" in every answer of the tests, running out of
// memory included; the two yes/no tests answer false for it.
TEST(ExistenceTests, AQuestionThatCouldNotBeAnsweredIsNoNo) {
    TempTree tree;
    const std::string file = tree.file("a.txt", "x");
    const struct {
        SystemCall call;
        int error;
        bool folder;
    } cases[] = {
        {SystemCall::Access, EIO, false},    {SystemCall::Access, ENOTCONN, false},
        {SystemCall::Access, ENOMEM, false}, {SystemCall::Access, EIO, true},
        {SystemCall::Access, ESTALE, true},  {SystemCall::Access, ENOMEM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        testing::FaultySystemCalls calls;
        calls.fail(c.call, file, c.error);
        PosixFileSystem fs(calls);
        const Presence answer = PresenceOf(fs, file, c.folder);
        EXPECT_FALSE(answer.isKnown());
        EXPECT_EQ(answer.error(), c.error);
        // The yes/no form turns "could not tell" into false, the same as a real no.
        EXPECT_FALSE(c.folder ? FolderIsPresent(fs, file) : FileIsPresent(fs, file));
    }
    // A question that could not even be asked.
    testing::FaultySystemCalls calls;
    // A throw from the hook means the question was never put to the kernel; PresenceOf reports it
    // as failed(ENOMEM) for a file and as not known for a folder.
    calls.before = [](SystemCall, const std::string&) -> int { throw std::bad_alloc(); };
    PosixFileSystem fs(calls);
    EXPECT_EQ(PresenceOf(fs, file, false), Presence::failed(ENOMEM));
    EXPECT_FALSE(PresenceOf(fs, file, true).isKnown());
}

}  // namespace
}  // namespace tally
