#include "lists/TextListReader.h"

#include "platform/RuntimeError.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TempTree;
using testing::TestDesk;
using Items = std::vector<std::string>;

std::string AllByteValues() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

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

const ListFileCase kCases[] = {
    {"CR LF after each line", "a\r\nb\r\n", {"a", "b"}},
    {"blank line in the middle", "a\r\n\r\nb", {"a", "", "b"}},
    {"LF only, ending with LF", "a\nb\n", {"a", "b", ""}},
    {"CR only", "a\rb", {"a", "b"}},
    {"empty file", "", {}},
    {"one line, no end", "a", {"a"}},
    {"lone CR", "\r", {""}},
    {"lone CR LF", "\r\n", {""}},
    {"lone LF", "\n", {"", ""}},
    {"two CRs", "\r\r", {"", ""}},
    {"CR then CR LF", "a\r\r\n", {"a", ""}},
    {"LF then CR", "a\n\rb", {"a", "", "b"}},
    {"CR LF then LF", "a\r\n\n", {"a", "", ""}},
    {"mixed line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"blanks, tabs and quotes stay", "  a b \t\r\n\"q\" \r\n", {"  a b \t", "\"q\" "}},
    {"byte-order mark stays", "\xEF\xBB\xBF/a\r\n/b", {"\xEF\xBB\xBF/a", "/b"}},
    {"invalid UTF-8 stays", "\xFF\xFE\x80z\r\n\xC3", {"\xFF\xFE\x80z", "\xC3"}},
    {"NUL bytes stay", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}},
    {"every byte value", AllByteValues(), {ByteRange(0, 9), ByteRange(11, 12), ByteRange(14, 255)}},
};

TEST(LoadTextListFile, GivesTheItemsOfEachLineRuleInAnyReadSize) {
    TempTree tree;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", read pieces of " + std::to_string(piece));
            TestDesk desk;
            desk.fs.readPieceSize = piece;
            LoadTextListFile(desk.ctx, desk.files, tree.file("list.txt", c.content));
            EXPECT_EQ(desk.files.texts(), c.items);
            EXPECT_TRUE(desk.messages.shown.empty());
            EXPECT_EQ(desk.fs.openInputs, 0);
        }
    }
}

TEST(LoadTextListFile, LineEndsSplitAcrossLargeReadsStayOneLineEnd) {
    TempTree tree;
    const std::size_t mib = std::size_t{1} << 20;
    const std::string first(mib - 1, 'x');
    const std::string second(mib, 'y');
    // Both CR LF pairs straddle a boundary of the reader's 1 MiB reads.
    const std::string content = first + "\r\n" + second.substr(2) + "\r\n" + "z";
    TestDesk desk;
    LoadTextListFile(desk.ctx, desk.files, tree.file("big.txt", content));
    EXPECT_EQ(desk.files.texts(), (Items{first, second.substr(2), "z"}));
}

TEST(LoadTextListFile, AppendsAfterWhatTheListHoldsEachTimeItIsLoaded) {
    TempTree tree;
    const std::string list = tree.file("list.txt", "/a\r\n/b\r\n");
    TestDesk desk;
    desk.files.append("/first");
    LoadTextListFile(desk.ctx, desk.files, list);
    LoadTextListFile(desk.ctx, desk.files, list);
    EXPECT_EQ(desk.files.texts(), (Items{"/first", "/a", "/b", "/a", "/b"}));
}

TEST(LoadTextListFile, AMissingListFileIsReportedAndAddsNothing) {
    TempTree tree;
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

TEST(LoadTextListFile, AListFileThatCannotBeReadRaisesWithoutBlocking) {
    TempTree tree;
    const std::string fifo = tree.path("fifo");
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
    TempTree tree;
    const std::string list = tree.file("list.txt", "a\r\nb\r\nc\nd\r\ne\r\n");
    TestDesk desk;
    // Fails after "a CR LF b CR LF c LF": the raw line "c LF d" was not read completely.
    desk.fs.failReadsAfterBytes = 8;
    desk.fs.readPieceSize = 3;
    EXPECT_THROW(LoadTextListFile(desk.ctx, desk.files, list), RuntimeError);
    EXPECT_EQ(desk.files.texts(), (Items{"a", "b"}));
    EXPECT_EQ(desk.fs.openInputs, 0);
}

}  // namespace
}  // namespace tally
