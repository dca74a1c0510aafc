#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

TEST(WideText, RoundTripsEveryPlane) {
    // ASCII, Latin-1, CJK, an emoji beyond the BMP, and a Cyrillic name no Western ANSI page holds.
    for (const std::string text : {"", "plain.txt", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x93\x81",
                                   "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB"}) {
        EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);
        EXPECT_TRUE(IsValidUtf8(text));
    }
    EXPECT_EQ(WideFromUtf8("\xF0\x9F\x93\x81"), std::wstring(L"\xD83D\xDCC1"));
    EXPECT_EQ(WideFromUtf8("caf\xC3\xA9"), std::wstring(L"caf\x00E9"));
}

TEST(WideText, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    const struct {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"a\xFF", L"a\xFFFD"},            // never a UTF-8 byte
        {"\xC3", L"\xFFFD"},              // cut short
        {"\xC0\xAF", L"\xFFFD\xFFFD"},    // overlong "/"
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideFromUtf8(c.bytes), c.wide) << c.bytes;
        EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.bytes;
    }
}

TEST(WideText, LoneSurrogateOfANameRoundTrips) {
    const std::wstring name = L"x\xD800y";
    const std::string utf8 = Utf8FromWide(name);
    EXPECT_EQ(utf8, "x\xED\xA0\x80y");
    EXPECT_EQ(WideFromUtf8(utf8), name);
    EXPECT_FALSE(IsValidUtf8(utf8));  // no text of a list holds one
}

}  // namespace
}  // namespace tally
