/*
 * Tests two helpers on path text. NormalizeBackslashes collapses doubled separators, keeping one
 * leading separator. ListContains finds a text only where a whole entry matches it byte for byte.
 */
#include "lists/PathHelpers.h"
#include "platform/PlainPathList.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

// As the cases show, a run of leading separators becomes one, while inside a path each pair
// becomes one. So three give two, four give two, and five give three. The last case sets its
// length by hand so that its NUL counts.
TEST(NormalizeBackslashes, CollapsesDoubledSeparatorsAndKeepsOneLeading) {
    const struct {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"///", "/"},
        {"/home//a", "/home/a"},
        {"home//a", "home/a"},
        {"a///b", "a//b"},
        {"a////b", "a//b"},
        {"a/////b", "a///b"},
        {"////srv//share/a.txt", "/srv/share/a.txt"},
        {"/srv/share", "/srv/share"},
        {"relative/a.txt", "relative/a.txt"},
        {"/tmp/x//", "/tmp/x/"},
        {std::string("/a\0//b", 6), std::string("/a\0/b", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        EXPECT_EQ(NormalizeBackslashes(c.input), c.expected);
    }
}

TEST(ListContains, ComparesWholeTextsByteForByte) {
    // Duplicates are allowed in the list. Matches are case-sensitive, a trailing blank makes a
    // different text, and the empty text is found neither here nor in an empty list.
    const PlainPathList list({"/a/File.txt", "/b", "/b"});
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"/a/File.txt", true}, {"/a/file.txt", false}, {"/b", true},
        {"/a/File.txt ", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListContains(list, c.text), c.expected);
    }
    EXPECT_FALSE(ListContains(PlainPathList(), ""));
}

}  // namespace
}  // namespace tally
