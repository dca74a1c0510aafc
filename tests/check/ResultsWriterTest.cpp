/*
 * Checks WriteResults and ResultsWriter. Each list entry is written byte for byte and then given
 * the chosen ending: CR LF by default, or LF or NUL. Writes go through a replacement file taken
 * from the file system. A failed write leaves the earlier file as it was, with no other file
 * beside it. Entry sizes near ResultsWriter::kBufferSize make entries straddle, fill or exceed the
 * buffer. Round trips load a file with LoadTextListFile, save it again and expect the same bytes.
 */
#include "check/ResultsWriter.h"

#include "lists/TextListReader.h"
#include "platform/PlainPathList.h"
#include "platform/RuntimeError.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::FolderNames;
using testing::ReadWholeFile;
using testing::TempTree;
using testing::TestDesk;
using Items = std::vector<std::string>;

TEST(WriteResults, WritesEachEntryAsItIsThenCrLf) {
    const std::size_t buffer = ResultsWriter::kBufferSize;
    Items manyLines;
    std::string manyBytes;
    for (int i = 0; i < 50000; ++i) {
        // Entry lengths cycle through 0 to 96 'n's before the number, so line ends land at many
        // different offsets inside the buffer.
        manyLines.push_back("/folder/" + std::string(static_cast<std::size_t>(i % 97), 'n') + std::to_string(i));
        manyBytes += manyLines.back() + "\r\n";
    }
    // Nothing inside an entry is changed. CR, LF, NUL and odd bytes pass through as they are. An
    // entry of buffer minus 2 bytes, plus its CR LF, fills the buffer exactly.
    const struct {
        const char* name;
        Items list;
        std::string bytes;
    } cases[] = {
        {"empty list", {}, ""},
        {"one entry", {"/a"}, "/a\r\n"},
        {"empty and blank entries", {"", " /b c\t"}, "\r\n /b c\t\r\n"},
        {"odd bytes stay", {"a\0b"s, "x\ry\nz", "\xEF\xBB\xBF\xFF"}, "a\0b\r\nx\ry\nz\r\n\xEF\xBB\xBF\xFF\r\n"s},
        {"an entry larger than the buffer", {"/s", std::string(buffer + 5, 'L'), "/t"},
         "/s\r\n" + std::string(buffer + 5, 'L') + "\r\n/t\r\n"},
        {"an entry filling the buffer exactly", {std::string(buffer - 2, 'F'), "/u"},
         std::string(buffer - 2, 'F') + "\r\n/u\r\n"},
        {"many lines across buffer boundaries", manyLines, manyBytes},
    };
    TempTree tree;
    PosixFileSystem fs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path("results.txt");
        WriteResults(PlainPathList(c.list), *fs.replaceFile(path));
        EXPECT_TRUE(ReadWholeFile(path) == c.bytes);
        // Once a write has finished, no other file may stay in the folder beside the target.
        EXPECT_EQ(FolderNames(tree.root()), Items{"results.txt"});
    }
}

TEST(WriteResults, EndsEveryEntryAsTheFormatSays) {
    const std::size_t buffer = ResultsWriter::kBufferSize;
    const Items odd = {"/a", "", "x\ry\nz", "/b\0c"s};
    const struct {
        const char* name;
        ListFormat format;
        Items list;
        std::string bytes;
    } cases[] = {
        {"window text: CR LF", ListFormat::WindowText, odd, "/a\r\n\r\nx\ry\nz\r\n/b\0c\r\n"s},
        {"LF", ListFormat::LfTerminated, odd, "/a\n\nx\ry\nz\n/b\0c\n"s},
        {"NUL", ListFormat::NulTerminated, odd, "/a\0\0x\ry\nz\0/b\0c\0"s},
        {"LF, empty list", ListFormat::LfTerminated, {}, ""},
        {"NUL, empty list", ListFormat::NulTerminated, {}, ""},
        {"LF, an entry filling the buffer exactly", ListFormat::LfTerminated,
         {std::string(buffer - 1, 'F'), "/u"}, std::string(buffer - 1, 'F') + "\n/u\n"},
        {"NUL, an entry larger than the buffer", ListFormat::NulTerminated,
         {"/s", std::string(buffer + 1, 'L')}, "/s\0"s + std::string(buffer + 1, 'L') + "\0"s},
    };
    TempTree tree;
    PosixFileSystem fs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path("results.txt");
        WriteResults(PlainPathList(c.list), *fs.replaceFile(path), c.format);
        EXPECT_TRUE(ReadWholeFile(path) == c.bytes);
    }
}

TEST(WriteResults, ARefusedWriteNeverPutsTheFileInPlace) {
    TempTree tree;
    const std::string path = tree.file("results.txt", "earlier\r\n");
    // The list is 3000 entries of 1002 bytes, about 3 MB, so it overruns each budget. With 0 bytes
    // the failure comes on the first write, with 3 bytes early, and with 1 MiB part-way through.
    for (const long budget : {0L, 3L, 1L << 20}) {
        SCOPED_TRACE(budget);
        TestDesk desk;
        desk.fs.failWritesAfterBytes = budget;
        Items big(3000, std::string(1000, 'b'));
        EXPECT_THROW(WriteResults(PlainPathList(big), *desk.fs.replaceFile(path)), RuntimeError);
        // Whichever write was refused, the earlier file keeps its bytes.
        EXPECT_EQ(ReadWholeFile(path), "earlier\r\n");
        EXPECT_EQ(FolderNames(tree.root()), Items{"results.txt"});
    }
}

TEST(WriteResults, AWriterThatFailedOnceRefusesToCommit) {
    TempTree tree;
    const std::string path = tree.file("results.txt", "earlier\r\n");
    TestDesk desk;
    // The budget is half a buffer. Two lines of a third each fit the buffer without a flush. The
    // third line forces a flush of two thirds of a buffer, which the budget refuses.
    desk.fs.failWritesAfterBytes = ResultsWriter::kBufferSize / 2;
    auto file = desk.fs.replaceFile(path);
    ResultsWriter writer(*file);
    const std::string line(ResultsWriter::kBufferSize / 3, 'x');
    EXPECT_NO_THROW(writer.writeLine(line));
    EXPECT_NO_THROW(writer.writeLine(line));
    EXPECT_THROW(writer.writeLine(line), RuntimeError);  // the first flush is refused
    // After one failure the writer keeps throwing, even for a short line that would fit, and
    // commit throws too.
    EXPECT_THROW(writer.writeLine("/more"), RuntimeError);
    EXPECT_THROW(writer.commit(), RuntimeError);
    // Dropping the file without a commit must leave the earlier content in place.
    file.reset();
    EXPECT_EQ(ReadWholeFile(path), "earlier\r\n");
    EXPECT_EQ(FolderNames(tree.root()), Items{"results.txt"});
}

TEST(WriteResults, ASavedListLoadsBackAndSavesToTheSameBytes) {
    // The content has an empty line, blanks, tabs, quotes, a NUL and odd bytes. Saved again, it
    // must match byte for byte.
    const std::string content = "/a b\r\n\r\n\xEF\xBB\xBF/c \t\"q\"\r\n\0/d\xFF\r\n/e\r\n"s;
    TempTree tree;
    const std::string original = tree.file("original.txt", content);
    TestDesk desk;
    LoadTextListFile(desk.ctx, desk.exist, original);
    WriteResults(desk.exist, *desk.fs.replaceFile(tree.path("saved.txt")));
    EXPECT_TRUE(tree.read("saved.txt") == content);

    // Loading the saved copy gives the same entries as the first load.
    LoadTextListFile(desk.ctx, desk.missing, tree.path("saved.txt"));
    EXPECT_EQ(desk.missing.texts(), desk.exist.texts());
}

TEST(WriteResults, TerminatedListsLoadBackAndSaveToTheSameBytes) {
    const struct {
        ListFormat format;
        std::string content;
    } cases[] = {
        {ListFormat::LfTerminated, "/a b\n\n/c\r\n\0/d\xFF\n\n"s},
        {ListFormat::NulTerminated, "/a b\0\0/line\nbreak\r\n\0/d\xFF\0\0"s},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const std::string original = tree.file("original.txt", c.content);
        TestDesk desk;
        desk.ctx.listFormat = c.format;
        LoadTextListFile(desk.ctx, desk.exist, original);
        WriteResults(desk.exist, *desk.fs.replaceFile(tree.path("saved.txt")), c.format);
        EXPECT_TRUE(tree.read("saved.txt") == c.content);
        // Each content holds five terminated entries, the empty ones included. With LF endings a
        // CR stays inside its entry; with NUL endings a newline does.
        EXPECT_EQ(desk.exist.count(), 5);
    }
}

}  // namespace
}  // namespace tally
