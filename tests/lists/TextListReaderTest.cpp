/*
 * Tests LoadTextListFile. It opens a list file through the desk's file system, splits it into
 * items by ctx.listFormat, appends them to a PlainPathList and returns a ListFileSummary.
 * TestDesk's fs can cut reads into pieces (0 leaves them whole), fail reads after a byte count,
 * fail a named call on a path, and count open inputs. The tests use these to show that the items
 * do not depend on read boundaries and that no file is left open, even on failure. Under the
 * default window format, how the first line ends picks the rule. A bare LF makes LF the only end,
 * and CR keeps its place in a name. A CR or CR LF lets CR, LF and CR LF each end a line. Other
 * tests cover the LF- and NUL-terminated formats, lists read by the format their bytes show, the
 * line-length limit and its callback, and the errors raised or reported.
 */
#include "lists/TextListReader.h"

#include "app/CommandContext.h"

#include "platform/RuntimeError.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TempTree;
using testing::TestDesk;
using Items = std::vector<std::string>;

// The reader's read size: the tests put line ends and items across its boundaries.
constexpr std::size_t kReadSize = kListFileReadSize;

// The 256 byte values in order. LF (10) is the first line end met, and it is bare, so LF alone
// ends lines after it. The later CR (13) stays inside the second item, which runs from 11 to 255.
std::string AllByteValues() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

// Both ends are included.
std::string ByteRange(int first, int last) {
    std::string bytes;
    for (int c = first; c <= last; ++c) bytes += static_cast<char>(c);
    return bytes;
}

struct ListFileCase {
    const char* name;
    std::string content;
    Items items;
};

// In "a\rb\nc\n" the first end is CR, so every kind of end counts, and the final bare LF is
// followed by one empty item. In "a\nb\n" the first end is a bare LF, and no empty item follows.
const ListFileCase kCases[] = {
    {"CR LF after each line", "a\r\nb\r\n", {"a", "b"}},
    {"blank line in the middle", "a\r\n\r\nb", {"a", "", "b"}},
    {"LF only, ending with LF: LF-terminated lines", "a\nb\n", {"a", "b"}},
    {"LF only, empty lines inside stay", "\na\n\n\nb\n", {"", "a", "", "", "b"}},
    {"LF only, no final LF", "a\nb", {"a", "b"}},
    {"first line ends in CR: a final bare LF adds an empty item", "a\rb\nc\n", {"a", "b", "c", ""}},
    {"first line ends in a bare LF: a later CR is part of a name", "/a\n/c\rd\n/b\n", {"/a", "/c\rd", "/b"}},
    {"first line ends in a bare LF: CR LF later keeps its CR", "/a\n/b\r\n/c", {"/a", "/b\r", "/c"}},
    {"first line ends in CR LF: LF later ends a line", "/a\r\n/b\n/c\rd", {"/a", "/b", "/c", "d"}},
    {"CR only", "a\rb", {"a", "b"}},
    {"empty file", "", {}},
    {"one line, no end", "a", {"a"}},
    {"lone CR", "\r", {""}},
    {"lone CR LF", "\r\n", {""}},
    {"lone LF", "\n", {""}},
    {"two CRs", "\r\r", {"", ""}},
    {"CR then CR LF", "a\r\r\n", {"a", ""}},
    {"LF then CR", "a\n\rb", {"a", "\rb"}},
    {"CR LF then LF", "a\r\n\n", {"a", "", ""}},
    {"mixed line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"blanks, tabs and quotes stay", "  a b \t\r\n\"q\" \r\n", {"  a b \t", "\"q\" "}},
    {"byte-order mark stays", "\xEF\xBB\xBF/a\r\n/b", {"\xEF\xBB\xBF/a", "/b"}},
    {"invalid UTF-8 stays", "\xFF\xFE\x80z\r\n\xC3", {"\xFF\xFE\x80z", "\xC3"}},
    {"NUL bytes stay", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}},
    {"every byte value: LF comes first", AllByteValues(), {ByteRange(0, 9), ByteRange(11, 255)}},
};

TEST(LoadTextListFile, GivesTheItemsOfEachLineRuleInAnyReadSize) {
    TempTree tree;
    // Pieces of 1 to 3 bytes put every CR LF pair and every item across a read boundary somewhere.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.fs.readPieceSize = piece;
            LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content));
            EXPECT_EQ(desk.files.texts(), c.items);
            EXPECT_TRUE(desk.messages.shown.empty());
            // Each load must close its file, case after case.
            EXPECT_EQ(desk.fs.openInputs, 0);
        }
    }
}

// The terminated formats: every byte but the terminator belongs to a path.
const struct TerminatedCase {
    const char* name;
    // Under these formats the terminator alone ends a path; no line rule is applied.
    ListFormat format;
    std::string content;
    Items items;
} kTerminatedCases[] = {
    {"LF: final LF", ListFormat::LfTerminated, "/a\n/b\n", {"/a", "/b"}},
    {"LF: no final LF", ListFormat::LfTerminated, "/a\n/b", {"/a", "/b"}},
    {"LF: empty file", ListFormat::LfTerminated, "", {}},
    {"LF: lone LF", ListFormat::LfTerminated, "\n", {""}},
    {"LF: empty paths", ListFormat::LfTerminated, "\n/a\n\n\n/b\n", {"", "/a", "", "", "/b"}},
    {"LF: CR is part of the path", ListFormat::LfTerminated, "/a\r\n\r\n/b\rc\r", {"/a\r", "\r", "/b\rc\r"}},
    {"LF: NUL is part of the path", ListFormat::LfTerminated, "/a\0b\n"s, {"/a\0b"s}},
    {"LF: blanks and odd bytes stay", ListFormat::LfTerminated, " /a \t\n\xEF\xBB\xBF\xFF\n", {" /a \t", "\xEF\xBB\xBF\xFF"}},
    {"NUL: final NUL", ListFormat::NulTerminated, "/a\0/b\0"s, {"/a", "/b"}},
    {"NUL: no final NUL", ListFormat::NulTerminated, "/a\0/b"s, {"/a", "/b"}},
    {"NUL: empty file", ListFormat::NulTerminated, "", {}},
    {"NUL: lone NUL", ListFormat::NulTerminated, "\0"s, {""}},
    {"NUL: empty paths", ListFormat::NulTerminated, "\0/a\0\0/b\0"s, {"", "/a", "", "/b"}},
    {"NUL: newlines and CRs are part of the path", ListFormat::NulTerminated,
     "/line\none\0/cr\r\n\0\n\0"s, {"/line\none", "/cr\r\n", "\n"}},
    {"NUL: a text file is one path", ListFormat::NulTerminated, "/a\r\n/b\n", {"/a\r\n/b\n"}},
};

TEST(LoadTextListFile, TerminatedFormatsEndEachPathAtTheirTerminator) {
    TempTree tree;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        for (const auto& c : kTerminatedCases) {
            SCOPED_TRACE(std::string(c.name) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.ctx.listFormat = c.format;
            desk.fs.readPieceSize = piece;
            // endsInBareLf belongs to the window rules, so every terminated case must report it
            // false.
            const ListFileSummary summary = LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content));
            EXPECT_EQ(desk.files.texts(), c.items);
            EXPECT_FALSE(summary.endsInBareLf);
            EXPECT_EQ(desk.fs.openInputs, 0);
        }
    }
}

// The window reads a list in the format its bytes show, whatever listFormat says.
TEST(LoadTextListFile, AListThatSaysItsFormatIsNulSeparatedWhereItHoldsANul) {
    // With listsSayTheirFormat set, a file holding a NUL anywhere is split at NULs. A file without
    // one is split by the window line rules, whatever listFormat says. In "a NUL after the first
    // reads", with pieces of 3, the NUL comes late, yet the CR LF before it is still kept inside
    // the first item.
    const struct {
        const char* name;
        // What the context holds; it does not pick how this load splits.
        ListFormat said;  // what the context says, for the save
        std::string content;
        Items items;
    } cases[] = {
        {"NUL list, NUL said", ListFormat::NulTerminated, "/a\0/b\nc\0"s, {"/a", "/b\nc"}},
        {"NUL list, CR LF said", ListFormat::WindowText, "/a\0/b\r\nc\0"s, {"/a", "/b\r\nc"}},
        {"CR LF list, NUL said", ListFormat::NulTerminated, "/a\r\n/b\r\n/c\r\n", {"/a", "/b", "/c"}},
        {"CR LF list, LF said", ListFormat::LfTerminated, "/a\r\n/b\r\n", {"/a", "/b"}},
        {"LF list with a CR in a name, NUL said", ListFormat::NulTerminated, "/a\n/c\rd\n", {"/a", "/c\rd"}},
        {"a NUL after the first reads", ListFormat::WindowText, "/x\r\n/y\r\n/w\0/z"s, {"/x\r\n/y\r\n/w", "/z"}},
        {"empty", ListFormat::NulTerminated, "", {}},
    };
    TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesk desk;
        desk.ctx.listFormat = c.said;
        desk.ctx.listsSayTheirFormat = true;
        desk.fs.readPieceSize = 3;
        LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content));
        // Compared with EXPECT_TRUE so that a failure prints the items that were read.
        EXPECT_TRUE(desk.files.texts() == c.items) << ::testing::PrintToString(desk.files.texts());
        EXPECT_EQ(desk.fs.openInputs, 0);
    }
}

TEST(LoadTextListFile, TellsWhenTheWindowsRulesMetAFinalBareLf) {
    const struct {
        std::string content;
        bool endsInBareLf;
    } cases[] = {
        {"a\r\n\n", true}, {"a\rb\n", true},  {"\ra\nb\n", true},
        {"a\nb\n", false},  {"\n", false},      {"a\r\n", false},   {"a\nb", false},
        {"a\n\r", false},   {"a\r\r\n", false}, {"", false},        {"a", false},
    };
    TempTree tree;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.content) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.fs.readPieceSize = piece;
            EXPECT_EQ(LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content)).endsInBareLf,
                      c.endsInBareLf);
        }
    }
}

TEST(LoadTextListFile, LineEndsSplitAcrossLargeReadsStayOneLineEnd) {
    TempTree tree;
    // With reads of 65536 bytes and 65535 x's, the first CR is the first read's last byte and its
    // LF opens the second read.
    const std::size_t read = std::size_t{1} << 16;
    const std::string first(read - 1, 'x');
    const std::string second(read, 'y');
    // Both CR LF pairs straddle a boundary of the reads.
    const std::string content = first + "\r\n" + second.substr(2) + "\r\n" + "z";
    TestDesk desk;
    desk.fs.readPieceSize = read;
    LoadTextListFile(desk.ctx, desk.files, tree.file("big.txt", content));
    EXPECT_TRUE(desk.files.texts() == (Items{first, second.substr(2), "z"}));
}

// Files of several reads in which one raw line runs across read boundaries: LF-only
// stretches, an item longer than a read, items cut by a read's end.
TEST(LoadTextListFile, LongRawLinesAcrossManyReadsGiveEachItemOnce) {
    const std::size_t read = kReadSize;
    Items lfLines;
    std::string lfOnly;
    // Line lengths cycle through 131 sizes so LF ends fall at many offsets within reads; the text
    // spans more than three reads.
    for (int i = 0; lfOnly.size() < 3 * read; ++i) {
        lfLines.push_back("/p/" + std::string(static_cast<std::size_t>(i % 131), 'q') + std::to_string(i));
        lfOnly += lfLines.back() + "\n";
    }
    // The longest line kept, across several reads of a pipe's size.
    const std::string huge(kLongestListLine, 'h');
    // Concatenates several item lists in order.
    const auto join = [](std::initializer_list<Items> parts) {
        Items all;
        for (const Items& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        const char* name;
        ListFormat format;
        std::string content;
        Items items;
    } cases[] = {
        {"LF only, ending with LF", ListFormat::WindowText, lfOnly, lfLines},
        {"LF only, then CR LF lines", ListFormat::WindowText, lfOnly + "\r\n/x\r\n/y", join({lfLines, {"\r", "/x\r", "/y"}})},
        {"the longest item inside an LF-only stretch", ListFormat::WindowText,
         "/a\r" + huge + "\n/b\r" + lfOnly, join({{"/a", huge, "/b"}, lfLines, {""}})},
        {"the longest item among LF lines", ListFormat::WindowText,
         "/a\n" + huge + "\n/b\n" + lfOnly, join({{"/a", huge, "/b"}, lfLines})},
        {"the longest item as its own line", ListFormat::WindowText,
         "/a\r\n" + huge + "\r\n/b", {"/a", huge, "/b"}},
        {"LF-terminated", ListFormat::LfTerminated, lfOnly + huge, join({lfLines, {huge}})},
    };
    TempTree tree;
    // Whole reads, and the shorter ones a pipe gives: a raw line's part of a read is kept
    // in place or copied out by its size.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{100} << 10, read / 2 + read / 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.ctx.listFormat = c.format;
            desk.fs.readPieceSize = piece;
            LoadTextListFile(desk.ctx, desk.files, tree.file("big.txt", c.content));
            // A failure prints only the count, since the items can be megabytes long.
            EXPECT_TRUE(desk.files.texts() == c.items) << desk.files.count() << " items";
        }
    }
}

TEST(LoadTextListFile, AppendsAfterWhatTheListHoldsEachTimeItIsLoaded) {
    TempTree tree;
    const std::string list = tree.file("list.txt", "/a\r\n/b\r\n");
    TestDesk desk;
    desk.files.append("/first");
    LoadTextListFile(desk.ctx, desk.files, list);
    LoadTextListFile(desk.ctx, desk.files, list);
    // Each load appends after what the list holds, and nothing is dropped as a duplicate.
    EXPECT_EQ(desk.files.texts(), (Items{"/first", "/a", "/b", "/a", "/b"}));
}

TEST(LoadTextListFile, AMissingListFileIsReportedAndAddsNothing) {
    TempTree tree;
    // The second path names an existing file followed by a NUL, and it must still be reported as
    // not found.
    for (const std::string& path : {tree.path("absent.txt"), tree.file("list.txt", "/a") + "\0"s}) {
        SCOPED_TRACE(path);
        TestDesk desk;
        LoadTextListFile(desk.ctx, desk.files, path);
        EXPECT_TRUE(desk.files.texts().empty());
        ASSERT_EQ(desk.messages.shown.size(), 1u);
        EXPECT_EQ(desk.messages.shown[0].text, "File not found");
        EXPECT_EQ(desk.messages.shown[0].caption, desk.ctx.appTitle);
        EXPECT_EQ(desk.messages.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(desk.messages.shown[0].icon, MessageIcon::None);
    }
}

// A file system that could not tell whether the list is there fails the load with its
// reason; it never says "File not found".
TEST(LoadTextListFile, AListTheFileSystemCouldNotTellAboutIsNoMissingFile) {
    TempTree tree;
    const std::string list = tree.file("list.txt", "/a\r\n");
    // Each error is injected on the Access call for the list. The load must raise PathFileAccess
    // with the system's text for that error, and show no message.
    for (const int error : {EIO, ENOTCONN, ENOMEM}) {
        SCOPED_TRACE(error);
        TestDesk desk;
        desk.fs.calls.fail(SystemCall::Access, list, error);
        try {
            LoadTextListFile(desk.ctx, desk.files, list);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), errnum::PathFileAccess);
            EXPECT_EQ(e.description(), std::strerror(error));
        }
        EXPECT_TRUE(desk.files.texts().empty());
        EXPECT_TRUE(desk.messages.shown.empty());
    }
}

TEST(LoadTextListFile, AListFileThatCannotBeReadRaisesWithoutBlocking) {
    TempTree tree;
    const std::string fifo = tree.path("fifo");
    // Opening a FIFO for reading blocks until a writer opens it, so this case passes only if the
    // loader refuses it as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = tree.file("unreadable.txt", "/a\r\n");
    const struct {
        const char* name;
        std::string path;
        int number;
        const char* description;
    } cases[] = {
        {"folder", tree.folder("folder"), errnum::PathFileAccess, "Is a directory"},
        {"FIFO without a writer", fifo, errnum::PathFileAccess, "Not a regular file"},
        {"device", "/dev/null", errnum::PathFileAccess, "Not a regular file"},
        {"permission denied", unreadable, errnum::PermissionDenied, "open refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesk desk;
        // Set in every pass, but only the permission case opens this path.
        desk.fs.failingOpens[unreadable] = errnum::PermissionDenied;
        try {
            LoadTextListFile(desk.ctx, desk.files, c.path);
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), c.description);
        }
        EXPECT_TRUE(desk.files.texts().empty());
        EXPECT_TRUE(desk.messages.shown.empty());
    }
}

TEST(LoadTextListFile, AFailedReadKeepsTheCompleteLinesAndClosesTheFile) {
    const std::size_t read = kReadSize;
    Items lfLines;
    std::string lfOnly;
    // LF-only lines running past two and a half reads.
    for (int i = 0; lfOnly.size() < 2 * read + read / 2; ++i) {
        lfLines.push_back("/l/" + std::to_string(i));
        lfOnly += lfLines.back() + "\n";
    }
    // The lines of lfOnly whose LF lies within its first `bytes`.
    const auto linesWithin = [&](std::size_t bytes) {
        Items within;
        // `at` adds each line and its LF. The loop stops at the first line whose LF lies beyond
        // `bytes`. With lines "/l/0" and "/l/1" (five bytes each with LF), 9 bytes give "/l/0"
        // alone.
        for (std::size_t at = 0, k = 0; k < lfLines.size() && (at += lfLines[k].size() + 1) <= bytes; ++k)
            within.push_back(lfLines[k]);
        return within;
    };
    const auto join = [](Items a, const Items& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // "a\r" makes every end count, so each LF stretch gives one item per line.
    const std::string twoStretches = "a\r" + lfOnly + "z\r\n" + lfOnly;
    const struct {
        const char* name;
        ListFormat format;
        std::string content;
        long failAfter;
        std::size_t piece;
        Items items;
    } cases[] = {
        // Fails after "a CR LF b CR LF c LF d": "d" was not read to its end.
        {"a line cut after an LF", ListFormat::WindowText, "a\r\nb\r\nc\nd\r\ne\r\n", 9, 3, {"a", "b", "c"}},
        {"an LF stretch cut after two reads", ListFormat::WindowText, twoStretches,
         static_cast<long>(2 * read), 0, join({"a"}, linesWithin(2 * read - 2))},
        {"the next LF stretch cut", ListFormat::WindowText, twoStretches,
         static_cast<long>(lfOnly.size() + 2 * read), 0,
         join(join(join({"a"}, lfLines), {"z"}), linesWithin(2 * read - 5))},
        {"LF: the item cut", ListFormat::LfTerminated, "a\nb\ncd\n", 6, 1, {"a", "b"}},
        {"NUL: the item cut", ListFormat::NulTerminated, "a\0b\0cd\0"s, 5, 2, {"a", "b"}},
    };
    TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = tree.file("list.txt", c.content);
        TestDesk desk;
        desk.ctx.listFormat = c.format;
        desk.fs.failReadsAfterBytes = c.failAfter;
        desk.fs.readPieceSize = c.piece;
        // The lines complete before the failure stay in the list, and the file is closed after the
        // throw.
        EXPECT_THROW(LoadTextListFile(desk.ctx, desk.files, list), RuntimeError);
        EXPECT_TRUE(desk.files.texts() == c.items) << desk.files.count() << " items";
        EXPECT_EQ(desk.fs.openInputs, 0);
    }
}

// A line longer than the longest kept is told once by its number, as soon as it passes
// that length, and adds nothing; the lines around it come through. Its bytes are not
// held: an endless one is told of and read on without end.
TEST(LoadTextListFile, ALineLongerThanTheLongestKeptIsToldOnceAndSkipped) {
    // A line of exactly kLongestListLine bytes is kept; one byte more is too long.
    const std::string longest(kLongestListLine, 'k');
    const std::string tooLong = longest + "x";
    const struct {
        const char* name;
        ListFormat format;
        std::string content;
        Items items;
        std::vector<long> told;
    } cases[] = {
        {"LF lines", ListFormat::WindowText, "/a\n" + tooLong + "\n" + longest + "\n/b\n",
         {"/a", longest, "/b"}, {2}},
        {"CR LF lines, two too long", ListFormat::WindowText,
         tooLong + "\r\n/a\r\n" + tooLong + tooLong + "\r\n\r\n", {"/a", ""}, {1, 3}},
        {"the last line, without an end", ListFormat::WindowText, "/a\r\n" + tooLong, {"/a"}, {2}},
        {"--lf", ListFormat::LfTerminated, "/a\n" + tooLong + "\n/b", {"/a", "/b"}, {2}},
        {"-0", ListFormat::NulTerminated, tooLong + "\0/a\0"s, {"/a"}, {1}},
    };
    TempTree tree;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{100} << 10}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.ctx.listFormat = c.format;
            desk.fs.readPieceSize = piece;
            std::vector<long> told;
            LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content),
                             [&](long line) { told.push_back(line); });
            EXPECT_TRUE(desk.files.texts() == c.items) << desk.files.count() << " items";
            EXPECT_EQ(told, c.told);
        }
    }
}

// A CR LF list read with --lf keeps a CR at the end of every path; the reader says so
// when every line ends that way.
TEST(LoadTextListFile, TellsWhenEveryLfLineEndsInCrLf) {
    const struct {
        std::string content;
        bool every;
    } cases[] = {
        {"a\r\nb\r\n", true}, {"\r\n", true},  {"a\r\nb\n", false}, {"a\r\nb\r", false},
        {"a\r\nb", false},    {"", false},      {"\n", false},        {"a\r\n\n", false},
    };
    TempTree tree;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.content) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.ctx.listFormat = ListFormat::LfTerminated;
            desk.fs.readPieceSize = piece;
            EXPECT_EQ(LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content)).everyLineEndsInCrLf,
                      c.every);
        }
    }
}

}  // namespace
}  // namespace tally
