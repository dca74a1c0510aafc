/*
 * Tests the POSIX file system layer on throwaway trees made by TempTree. It covers the attribute
 * values reported for plain, hidden and read-only files, folders and links, the error numbers that
 * failures carry, and folder listings with kinds and link flags. It also covers file replacement:
 * new content stays out of sight until commit, FIFOs and devices are written into in place, and
 * nothing stray is left in the folder. Each test builds its own tree and its own PosixFileSystem,
 * so no state carries from one test to the next.
 */
#include "platform/FileReplacement.h"
#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tally {
namespace {

// Every entry of the folder, files included.
std::vector<FolderEntry> Listed(PosixFileSystem& fs, const std::string& folder) {
    ListingRequest request{folder};
    request.withFiles = true;
    return fs.listFolder(request).entries;
}

using testing::TempTree;

TEST(PosixFileSystem, AttributesInTheProgramsBitValues) {
    TempTree tree;
    tree.file("plain.txt");
    tree.file(".hidden");
    tree.file(".readonly");
    ::chmod(tree.path(".readonly").c_str(), 0444);
    tree.folder("dir");
    tree.folder(".hiddendir");
    tree.symlink("link", tree.path("dir"));
    tree.symlink("filelink", tree.path("plain.txt"));
    PosixFileSystem fs;

    const struct {
        std::string path;
        int value;
    } cases[] = {
        {tree.path("plain.txt"), 32},   {tree.path(".hidden"), 34},
        {tree.path(".readonly"), 35},   {tree.path("dir"), 16},
        {tree.path("dir/"), 16},        {tree.path(".hiddendir/"), 18},
        {tree.path("link"), 1040},      {tree.path("link/"), 1040},
        {tree.path("filelink"), 1056},  {tree.path("dir/.."), 16},
    };
    // A trailing slash or a '..' step must give the same value as the plain folder. The folder
    // link and the file link each differ from their targets by the same amount: 1040 against 16,
    // and 1056 against 32.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs.attributes(c.path), c.value);
    }
}

TEST(PosixFileSystem, FailuresCarryTheProgramsErrorNumbers) {
    TempTree tree;
    tree.file("f");
    PosixFileSystem fs;
    const struct {
        std::string path;
        int number;
    } cases[] = {
        {tree.path("missing"), 76}, {tree.path("f/below"), 76}, {std::string("/tmp\0x", 6), 76},
    };
    // A missing entry, a path below a regular file and a path with an embedded NUL all carry the
    // same number 76, with a description, and listing any of them fails as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            fs.attributes(c.path);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_FALSE(e.description().empty());
        }
        EXPECT_THROW(Listed(fs, c.path), RuntimeError);
    }
}

TEST(PosixFileSystem, ListsAFolderWithKindsAndLinks) {
    TempTree tree;
    tree.file("a");
    tree.folder("sub");
    tree.symlink("up", tree.root());
    tree.symlink("broken", tree.path("nothing"));
    PosixFileSystem fs;
    auto entries = Listed(fs, tree.root());
    std::sort(entries.begin(), entries.end(),
              [](const auto& x, const auto& y) { return x.name < y.name; });
    // Listed sets withFiles, so files appear too. The dangling link is a link but not a folder,
    // while the link to the root is both, so isDirectory follows the target and isLink follows the
    // entry itself.
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        const char* name;
        bool dir, link;
    } expected[] = {{"a", false, false}, {"broken", false, true}, {"sub", true, false}, {"up", true, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isDirectory, expected[i].dir);
        EXPECT_EQ(entries[i].isLink, expected[i].link);
    }
}

TEST(PosixFileSystem, ReplacingAFileShowsNothingUntilCommitted) {
    TempTree tree;
    const std::string target = tree.file("out.txt", "old");
    PosixFileSystem fs;
    {
        // Dropping the writer without commit keeps the old content, and the later listing of one
        // entry shows that the content written aside was removed as well.
        auto out = fs.replaceFile(target);
        out->write("new", 3);
        EXPECT_EQ(tree.read("out.txt"), "old");
    }  // dropped without commit
    EXPECT_EQ(tree.read("out.txt"), "old");
    auto out = fs.replaceFile(target);
    out->write("new", 3);
    out->commit();
    EXPECT_EQ(tree.read("out.txt"), "new");

    // Nothing else is left in the folder.
    EXPECT_EQ(Listed(fs, tree.root()).size(), 1u);
    // A missing parent folder and a folder as the target are both refused as soon as replaceFile
    // is called.
    EXPECT_THROW(fs.replaceFile(tree.path("missing/out.txt")), RuntimeError);
    EXPECT_THROW(fs.replaceFile(tree.root()), RuntimeError);
}

// Saving onto a device or a FIFO writes into it: the node stays what it was.
TEST(PosixFileSystem, ReplacingADeviceOrAFifoWritesIntoIt) {
    TempTree tree;
    PosixFileSystem fs;
    const std::string fifo = tree.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads it yet: refused at once, not a hang.
    EXPECT_THROW(fs.replaceFile(fifo), RuntimeError);
    // O_NONBLOCK lets this open return without a writer; once a reader exists, the replacement can
    // open the FIFO for writing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        auto out = fs.replaceFile(fifo);
        out->write("a\r\n", 3);
        out->commit();
    }
    char got[8] = {};
    // The three bytes, CR LF included, come through the FIFO itself unchanged.
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "a\r\n");
    ::close(reader);

    // A null device of the test's own, where the system lets the test make one.
    const std::string null = tree.path("null");
    // Making a device node usually needs privileges; where mknod fails this part is skipped, and
    // the lstat loop below also skips nodes that do not exist.
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        auto out = fs.replaceFile(null);
        out->write("gone\r\n", 6);
        out->commit();
    }
    struct stat st;
    // Neither node may have been swapped for a regular file by the replacement.
    for (const std::string& node : {fifo, null}) {
        if (::lstat(node.c_str(), &st) != 0) continue;
        SCOPED_TRACE(node);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
    // No entry with '.tally-' in its name may be left in the folder after these replacements.
    for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
        EXPECT_EQ(entry.path().filename().string().find(".tally-"), std::string::npos);
}

TEST(PosixFileSystem, TheProbeNeverBlocks) {
    TempTree tree;
    tree.file("a");
    tree.folder("d");
    tree.symlink("null", "/dev/null");
    tree.symlink("missing", tree.path("nothing"));
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    PosixFileSystem fs;
    ListingRequest request{tree.root()};
    request.withFiles = true;
    // The files list holds entries that are not folders and that resolve: the FIFO and the link to
    // /dev/null appear, while the folder and the dangling link do not. Listing must also return
    // even though the FIFO has no writer.
    std::vector<std::string> files = fs.listFolder(request).files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a", "fifo", "null"}));
    // A FIFO is no list file: refused at once instead of waiting for a writer.
    EXPECT_THROW(fs.openForReading(tree.path("fifo")), RuntimeError);
    // A folder is refused for reading as well.
    EXPECT_THROW(fs.openForReading(tree.path("d")), RuntimeError);
}

}  // namespace
}  // namespace tally

namespace tally {
namespace {

TEST(PosixFileSystem, AnUnfinishedReplacementCanBeDiscardedAtExit) {
    testing::TempTree tree;
    const std::string target = tree.file("out.txt", "old");
    PosixFileSystem fs;
    auto out = fs.replaceFile(target);
    out->write("half", 4);
    // While it is open and uncommitted, the replacement shows as a second entry.
    // DiscardUnfinishedReplacements removes it and leaves the target's old content untouched.
    ASSERT_EQ(Listed(fs, tree.root()).size(), 2u);
    DiscardUnfinishedReplacements();
    EXPECT_EQ(Listed(fs, tree.root()).size(), 1u);
    EXPECT_EQ(tree.read("out.txt"), "old");
}

}  // namespace
}  // namespace tally
