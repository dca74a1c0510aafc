/*
 * Pins down the scrambling arithmetic byte by byte. Scrambling adds each text byte to the key byte
 * at the same position, with the key repeating, and takes 255 from any sum above 255. Unscrambling
 * subtracts and adds 255 to any difference of zero or below. Both call yield once per character
 * and reject a text longer than kScrambleLimit with Overflow before any yield. Both also reject an
 * empty key unless the text is empty.
 */
#include "platform/RuntimeError.h"
#include "samples/Scrambling.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <string>

namespace tally {
namespace {

using testing::CountingYield;

// Builds a string from byte codes; codes above 127 keep their byte values in the char.
std::string Bytes(std::initializer_list<int> codes) {
    std::string text;
    for (int c : codes) text.push_back(static_cast<char>(c));
    return text;
}

// Code zero is left out because it does not survive the round trip, as CodeZeroComesBackAs255
// shows.
std::string AllCodesFrom1To255() {
    std::string text;
    for (int c = 1; c <= 255; ++c) text.push_back(static_cast<char>(c));
    return text;
}

TEST(ScrambleText, FollowsTheArithmeticByteForByte) {
    const struct {
        const char* name;
        std::string text, key, scrambled;
    } cases[] = {
        {"empty", "", "tamarind", ""},
        {"one character", "a", "tamarind", Bytes({97 + 116})},
        {"first three", "abc", "tamarind", Bytes({97 + 116, 98 + 97, 99 + 109})},
        // Characters 1, 9 and 17 all meet the key's first letter.
        {"key cycling", std::string(17, 'a'), "tamarind",
         Bytes({213, 194, 206, 194, 211, 202, 207, 197, 213, 194, 206, 194, 211, 202, 207, 197, 213})},
        {"sum of 255 stays", Bytes({139}), "t", Bytes({255})},
        {"sum of 256 becomes 1", Bytes({140}), "t", Bytes({1})},
        {"sum of 510 becomes 255", Bytes({255}), Bytes({255}), Bytes({255})},
        {"short key cycles", "aaa", "b", Bytes({195, 195, 195})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingYield yield;
        EXPECT_EQ(ScrambleText(c.text, c.key, yield), c.scrambled);
        // yield is called once per character, so not at all for the empty text.
        EXPECT_EQ(yield.count, static_cast<int>(c.text.size()));
    }
}

TEST(UnscrambleText, FollowsTheArithmeticByteForByte) {
    const struct {
        const char* name;
        std::string text, key, unscrambled;
    } cases[] = {
        {"empty", "", "tamarind", ""},
        {"difference of 0 becomes 255", "t", "t", Bytes({255})},
        {"difference of 1 stays", "u", "t", Bytes({1})},
        {"negative difference folds up", Bytes({1}), "t", Bytes({1 - 116 + 255})},
        {"largest fold gives 0", Bytes({0}), Bytes({255}), Bytes({0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingYield yield;
        EXPECT_EQ(UnscrambleText(c.text, c.key, yield), c.unscrambled);
        EXPECT_EQ(yield.count, static_cast<int>(c.text.size()));
    }
}

TEST(Scrambling, RoundTripsEveryTextWithoutCodeZero) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"one character", "x"},
        {"key cycling", std::string(25, 'q')},
        {"a record", "/opt/tally/Samples/a.txt|/opt/tally/Samples/b.txt"},
        {"sums of 255, 256 and 510", Bytes({139, 140, 255, 255})},
        {"non-ASCII UTF-8", "/home/zoë/Grüße/日本語.txt|/srv/Ωmega/ファイル"},
        {"every code from 1 to 255", AllCodesFrom1To255()},
        {"the longest text", std::string(kScrambleLimit, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingYield yield;
        const std::string scrambled = ScrambleText(c.text, kScramblingKey, yield);
        EXPECT_EQ(scrambled.size(), c.text.size());
        // Only texts longer than one character are required to come out changed.
        if (c.text.size() > 1) {
            EXPECT_NE(scrambled, c.text);
        }
        EXPECT_EQ(UnscrambleText(scrambled, kScramblingKey, yield), c.text);
        // The same counter spans both calls, so it counts twice the length.
        EXPECT_EQ(yield.count, static_cast<int>(2 * c.text.size()));
    }
}

TEST(Scrambling, CodeZeroComesBackAs255) {
    CountingYield yield;
    // A zero byte scrambles to the key byte itself, and unscrambling that difference of 0 gives
    // 255.
    const std::string text = Bytes({'a', 0, 'b'});
    EXPECT_EQ(UnscrambleText(ScrambleText(text, kScramblingKey, yield), kScramblingKey, yield),
              Bytes({'a', 255, 'b'}));
}

TEST(Scrambling, ATextOverTheLimitOverflowsBeforeAnythingHappens) {
    const std::string tooLong(kScrambleLimit + 1, 'a');
    // Both routines share one signature, so a single loop runs each of them.
    for (auto routine : {&ScrambleText, &UnscrambleText}) {
        CountingYield yield;
        try {
            routine(tooLong, kScramblingKey, yield);
            ADD_FAILURE() << "no overflow";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), errnum::Overflow);
            EXPECT_EQ(e.description(), "Overflow");
        }
        // The length is checked before the first yield.
        EXPECT_EQ(yield.count, 0);
    }
}

TEST(Scrambling, AnEmptyKeyIsAClearErrorNotACrash) {
    CountingYield yield;
    EXPECT_THROW(ScrambleText("abc", "", yield), RuntimeError);
    EXPECT_THROW(UnscrambleText("abc", "", yield), RuntimeError);
    // An empty text needs no key bytes, so it passes even with an empty key.
    EXPECT_EQ(ScrambleText("", "", yield), "");
}

}  // namespace
}  // namespace tally
