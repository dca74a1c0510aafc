/*
 * Tests that list text is sorted into UTF-8, UTF-16 LE or BE, or ANSI, with a flag for whether it
 * holds a NUL, and that it is decoded to UTF-8 the same way however its reads are split.
 * PiecewiseFile hands out a case's bytes in fixed pieces. SniffListText or a ListTextSniffer turns
 * those bytes into a ListTextShape, and DecodedListFile uses that shape and an ANSI converter to
 * give UTF-8 that ReadAll drains. Latin1ToUtf8 is the converter, and it records each call in
 * ansiCalls so a test can check that the decoder passes it whole lines only. The last test feeds
 * decoded UTF-16 to ReadTextList to check that it splits the decoded text.
 */
#include "lists/ListTextDecoding.h"

#include "lists/TextListReader.h"
#include "platform/PlainPathList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tally {
namespace {

using namespace std::string_literals;

// A file's bytes, handed out `piece` at a time so that marks, units and sequences fall
// across reads.
class PiecewiseFile : public InputFile {
public:
    // `piece` caps how many bytes one read may return, whatever buffer size the caller offers.
    PiecewiseFile(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    std::size_t read(char* buffer, std::size_t size) override {
        // The least of the buffer size, the piece and what is left. For 5 bytes, pieces of 3 and a
        // 7-byte buffer, the reads return 3, then 2, then 0 from then on; the 0 is what ends
        // ReadAll's loop.
        const std::size_t n = std::min({size, piece_, bytes_.size() - at_});
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t piece_;
    // Offset of the next byte to hand out; it only grows, up to bytes_.size().
    std::size_t at_ = 0;
};

// Windows-1252 stands in for the system's page on this machine; Latin-1 is it for the
// bytes the tests use. Each call must get whole lines.
std::vector<std::string> ansiCalls;
// Appends to `out`. Bytes below 0x80 are copied, and each other byte becomes a two-byte sequence.
// For 0xE9: 0xC0 | (0xE9 >> 6) = 0xC3, and 0x80 | (0xE9 & 0x3F) = 0xA9.
void Latin1ToUtf8(std::string_view bytes, std::string& out) {
    // Kept so the test can check that every call but the last ends at CR, LF or NUL.
    ansiCalls.emplace_back(bytes);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
}

// Each 16-bit unit is split into its low and high byte and written in the order `little` picks,
// after an optional mark. For example, 'a' (0x0061) gives 0x61 0x00 little-endian and 0x00 0x61
// big-endian. A character beyond 16 bits is already two units in a u"" literal, so surrogates come
// out as they stand.
std::string Utf16(const std::u16string& text, bool little, bool mark = true) {
    std::string bytes;
    if (mark) bytes = little ? "\xFF\xFE"s : "\xFE\xFF"s;
    for (const char16_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

// One file's bytes with the encoding and NUL flag that sniffing must report, and the UTF-8 that
// decoding must yield.
struct DecodingCase {
    const char* name;
    std::string bytes;
    ListTextEncoding encoding;
    bool holdsNul;
    std::string text;  // UTF-8
};

// The ANSI cases show that the file is judged as a whole: one byte that is not UTF-8 sends every
// line through the converter. So in "the last byte decides", the valid first line's two bytes are
// each widened to two, giving four bytes.
const DecodingCase kCases[] = {
    {"UTF-8 without a mark", "a\r\n\xC3\xA4\r\n\xF0\x9F\x98\x80", ListTextEncoding::Utf8, false,
     "a\r\n\xC3\xA4\r\n\xF0\x9F\x98\x80"},
    {"UTF-8 with a mark: the mark goes", "\xEF\xBB\xBF" "a\r\nb", ListTextEncoding::Utf8, false, "a\r\nb"},
    {"a mark alone", "\xEF\xBB\xBF", ListTextEncoding::Utf8, false, ""},
    {"UTF-16 LE", Utf16(u"a\r\n\u00E4\u20AC\r\n\U0001F600", true), ListTextEncoding::Utf16Le, false,
     "a\r\n\xC3\xA4\xE2\x82\xAC\r\n\xF0\x9F\x98\x80"},
    {"UTF-16 BE", Utf16(u"a\r\n\u00E4\u20AC\r\n\U0001F600", false), ListTextEncoding::Utf16Be, false,
     "a\r\n\xC3\xA4\xE2\x82\xAC\r\n\xF0\x9F\x98\x80"},
    {"UTF-16 LE: its zero bytes are no NUL", Utf16(u"ab\r\n", true), ListTextEncoding::Utf16Le, false, "ab\r\n"},
    {"UTF-16 LE with a NUL character", Utf16(u"a\0b"s, true), ListTextEncoding::Utf16Le, true, "a\0b"s},
    {"UTF-16: a lone surrogate stays as WTF-8", Utf16(u"a\xD800" u"b", true), ListTextEncoding::Utf16Le, false,
     "a\xED\xA0\x80" "b"},
    {"UTF-16: a high surrogate at the very end", Utf16(u"a\xDBFF", false), ListTextEncoding::Utf16Be, false,
     "a\xED\xAF\xBF"},
    {"ANSI: a byte that is no UTF-8", "caf\xE9\r\nb", ListTextEncoding::Ansi, false, "caf\xC3\xA9\r\nb"},
    {"ANSI: the last byte decides for the lines before it", "\xC3\xA9\r\n\xE9", ListTextEncoding::Ansi, false,
     "\xC3\x83\xC2\xA9\r\n\xC3\xA9"},
    {"ANSI: UTF-8 cut short at the end", "a\r\n\xE2\x82", ListTextEncoding::Ansi, false, "a\r\n\xC3\xA2\xC2\x82"},
    {"ANSI: an overlong form is no UTF-8", "\xC0\xAF", ListTextEncoding::Ansi, false, "\xC3\x80\xC2\xAF"},
    {"WTF-8: a lone surrogate as a results file holds it", "a\xED\xA0\x80", ListTextEncoding::Utf8, false,
     "a\xED\xA0\x80"},
    {"ANSI with a NUL", "\xE9\0b"s, ListTextEncoding::Ansi, true, "\xC3\xA9\0b"s},
    {"empty", "", ListTextEncoding::Utf8, false, ""},
};

// The 7-byte buffer makes the decoded output cross the caller's buffer boundaries as well as the
// file's read boundaries.
std::string ReadAll(InputFile& file) {
    std::string text;
    char buffer[7];
    while (const std::size_t got = file.read(buffer, sizeof buffer)) text.append(buffer, got);
    return text;
}

TEST(ListTextDecoding, EachEncodingIsToldAndDecodedWhateverTheReadSizes) {
    for (const DecodingCase& c : kCases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            // Sniffing uses up its own file, so a fresh one is built below and decoded from its
            // first byte.
            PiecewiseFile sniffed(c.bytes, piece);
            const ListTextShape shape = SniffListText(sniffed, true);
            EXPECT_EQ(shape.encoding, c.encoding);
            EXPECT_EQ(shape.holdsNul, c.holdsNul);
            PiecewiseFile file(c.bytes, piece);
            // Cleared so that only this decode's converter calls are checked.
            ansiCalls.clear();
            DecodedListFile decoded(file, shape, Latin1ToUtf8);
            EXPECT_EQ(ReadAll(decoded), c.text);
            // The last call is left out because it may carry a file's final line, which has no
            // end.
            for (std::size_t i = 0; i + 1 < ansiCalls.size(); ++i)
                EXPECT_TRUE(ansiCalls[i].ends_with('\r') || ansiCalls[i].ends_with('\n') ||
                            ansiCalls[i].ends_with('\0'))
                    << "the converter got a line cut in two: " << ansiCalls[i];
        }
}

TEST(ListTextDecoding, AStreamIsDecidedByItsStartAndReadOnce) {
    // The first part is UTF-8 cut in the middle of a sequence: still UTF-8.
    ListTextSniffer start;
    // Five bytes: a line and then a UTF-8 sequence that stops partway through.
    start.feed("a\r\n\xE2\x82", 5);
    EXPECT_EQ(start.fromStart().encoding, ListTextEncoding::Utf8);
    // whole() takes the fed bytes as the complete file, so the cut sequence counts as not UTF-8.
    // fromStart(), above, lets a cut at the end pass, since more bytes could follow.
    EXPECT_EQ(start.whole().encoding, ListTextEncoding::Ansi);

    // What was read to decide is handed back as the decoded file's start.
    const std::string bytes = Utf16(u"x\r\ny\r\n", true);
    // `rest` lacks the first four bytes, which are the two-byte mark and the unit for 'x'. Only
    // the sniffer is fed those four bytes.
    PiecewiseFile rest(bytes.substr(4), 1);
    ListTextSniffer sniffer;
    sniffer.feed(bytes.data(), 4);
    EXPECT_TRUE(sniffer.markSeen());
    // The bytes already read are passed as the last argument, so the decoded text still starts
    // with "x".
    DecodedListFile decoded(rest, sniffer.fromStart(), Latin1ToUtf8, bytes.substr(0, 4));
    EXPECT_EQ(ReadAll(decoded), "x\r\ny\r\n");
}

TEST(ListTextDecoding, DecodedListsSplitAsTheirTextDoes) {
    // Pieces of 5 bytes split the two-byte UTF-16 units across reads.
    PiecewiseFile file(Utf16(u"C:\\a\r\nC:\\\u00E9\r\n", true), 5);
    const ListTextShape shape{ListTextEncoding::Utf16Le, 2, false};
    DecodedListFile decoded(file, shape, Latin1ToUtf8);
    PlainPathList list;
    // The reader sees only decoded UTF-8, so CR LF ends each line, and the accented character
    // arrives as its two UTF-8 bytes.
    ReadTextList(decoded, list, ListFormat::WindowText);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.text(1), "C:\\a");
    EXPECT_EQ(list.text(2), "C:\\\xC3\xA9");
}

}  // namespace
}  // namespace tally
