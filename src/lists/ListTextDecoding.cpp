/*
 * Tells how a list file's text is encoded and decodes it to UTF-8 as a stream. ListTextSniffer is
 * fed bytes in pieces of any size: it holds the first three until the byte-order mark is known,
 * then tracks NULs and, for unmarked text, UTF-8 validity, with its state carried across pieces.
 * SniffListText runs it over a file. DecodedListFile then reads the source again, or a saved
 * prefix followed by the rest of a stream, and yields UTF-8 through read, decoding one source
 * piece at a time.
 */
#include "lists/ListTextDecoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tally {
namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// The source is read in pieces of this size; what one piece decodes to is at most three
// times as long (an ANSI byte can become three UTF-8 bytes).
constexpr std::size_t kPieceSize = std::size_t{512} << 10;

// An ANSI line with no end in sight is converted anyway past this size: it is far longer
// than any path, so the reader skips it whatever a character cut in two turns into.
constexpr std::size_t kLongestAnsiLine = std::size_t{4} << 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

void ListTextSniffer::start() {
    started_ = true;
    const auto* h = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t n = head_.size();
    // A head of fewer than three bytes reaches here only through fromStart or whole, which start a
    // copy; a two-byte UTF-16 mark is still matched then.
    if (n >= 3 && std::memcmp(h, kUtf8Mark, 3) == 0) {
        shape_ = {ListTextEncoding::Utf8, 3, false};
    } else if (n >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
        shape_ = {ListTextEncoding::Utf16Le, 2, false};
    } else if (n >= 2 && h[0] == 0xFE && h[1] == 0xFF) {
        shape_ = {ListTextEncoding::Utf16Be, 2, false};
    } else {
        shape_ = {ListTextEncoding::Utf8, 0, false};
    }
    // The bytes after the mark are fed again now that started_ is set, so they take the normal
    // path. For UTF-16 the third head byte becomes the first half of a unit.
    std::string rest = head_.substr(shape_.markSize);
    head_.clear();
    feed(rest.data(), rest.size());
}

void ListTextSniffer::feed(const char* data, std::size_t size) {
    if (!started_) {
        const std::size_t take = std::min(size, 3 - head_.size());
        head_.append(data, take);
        data += take;
        size -= take;
        if (head_.size() < 3) return;
        start();
    }
    if (size == 0) return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (shape_.encoding == ListTextEncoding::Utf16Le || shape_.encoding == ListTextEncoding::Utf16Be) {
        // Once a zero unit has been found, nothing more needs to be read from UTF-16 text.
        if (shape_.holdsNul) return;
        std::size_t i = 0;
        if (oddByte_) {
            oddByte_ = false;
            // This completes a unit split over two pieces: firstHalf_ from the last piece and the
            // first byte of this one.
            if (firstHalf_ == 0 && p[0] == 0) shape_.holdsNul = true;
            i = 1;
        }
        for (; i + 1 < size; i += 2)
            if (p[i] == 0 && p[i + 1] == 0) {
                shape_.holdsNul = true;
                return;
            }
        if (i < size) {
            oddByte_ = true;
            firstHalf_ = p[i];
        }
        return;
    }
    if (!shape_.holdsNul && std::memchr(data, '\0', size) != nullptr) shape_.holdsNul = true;
    // A mark settles the encoding, so only unmarked text is checked, and once invalid it is never
    // checked again.
    if (shape_.markSize == 0 && validUtf8_) checkUtf8(p, p + size);
}

// Table 3-7 of the Unicode standard: no overlong forms, nothing past U+10FFFF. A
// surrogate alone is taken, as WTF-8: that is how a results file holds a Windows name
// that has one, and the file must read back as it was written.
void ListTextSniffer::checkUtf8(const unsigned char* p, const unsigned char* end) {
    for (; p < end; ++p) {
        const unsigned char b = *p;
        if (pending_ > 0) {
            if (b < low_ || b > high_) {
                validUtf8_ = false;
                return;
            }
            // After the first continuation byte the range is back to 80..BF, so E0 A0 80 passes
            // and E0 80 80 fails at its second byte.
            low_ = 0x80;
            high_ = 0xBF;
            --pending_;
            continue;
        }
        if (b < 0x80) continue;
        // C0, C1, F5..FF and bare continuation bytes are never lead bytes, so they fall to the
        // else branch. ED is not narrowed, which lets surrogates through.
        if (b >= 0xC2 && b <= 0xDF) {
            pending_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            pending_ = 2;
            if (b == 0xE0) low_ = 0xA0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            pending_ = 3;
            if (b == 0xF0) low_ = 0x90;
            if (b == 0xF4) high_ = 0x8F;
        } else {
            validUtf8_ = false;
            return;
        }
    }
}

ListTextShape ListTextSniffer::fromStart() const {
    // Settled on a copy, so the sniffer itself can still be fed.
    ListTextSniffer settled = *this;
    if (!settled.started_) settled.start();
    ListTextShape shape = settled.shape_;
    if (shape.markSize == 0 && !settled.validUtf8_) shape.encoding = ListTextEncoding::Ansi;
    return shape;
}

ListTextShape ListTextSniffer::whole() const {
    ListTextSniffer settled = *this;
    if (!settled.started_) settled.start();
    ListTextShape shape = settled.shape_;
    if (shape.markSize == 0 && (!settled.validUtf8_ || settled.pending_ > 0))
        shape.encoding = ListTextEncoding::Ansi;
    return shape;
}

ListTextShape SniffListText(InputFile& file, bool needNul) {
    ListTextSniffer sniffer;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    // The loop ends when read returns 0. With a mark and no need for NULs, the first piece that
    // completes the head is enough.
    while (const std::size_t got = file.read(buffer.get(), kPieceSize)) {
        sniffer.feed(buffer.get(), got);
        if (sniffer.markSeen() && !needNul) break;
    }
    return sniffer.whole();
}

DecodedListFile::DecodedListFile(InputFile& source, ListTextShape shape, AnsiToUtf8 ansi,
                                 std::string prefix)
    : source_(source),
      shape_(shape),
      ansi_(std::move(ansi)),
      prefix_(std::move(prefix)),
      markLeft_(shape.markSize),
      in_(std::make_unique_for_overwrite<char[]>(kPieceSize)) {}

std::size_t DecodedListFile::read(char* buffer, std::size_t size) {
    // A piece can decode to nothing (a mark alone, or an ANSI line still open), so decoding goes
    // on until output appears or the source ends.
    while (outAt_ == out_.size()) {
        out_.clear();
        outAt_ = 0;
        if (ended_ || !decodeMore()) {
            ended_ = true;
            // The final call can still yield output: the held ANSI line, a lone high surrogate, or
            // U+FFFD for an odd byte. Only when that is empty does read return 0.
            if (out_.empty()) return 0;
        }
    }
    const std::size_t n = std::min(size, out_.size() - outAt_);
    std::memcpy(buffer, out_.data() + outAt_, n);
    outAt_ += n;
    return n;
}

bool DecodedListFile::decodeMore() {
    const char* data;
    std::size_t size;
    if (!prefix_.empty()) {
        // The prefix is replayed first, at most one piece per call, before the source itself is
        // read.
        std::memcpy(in_.get(), prefix_.data(), std::min(prefix_.size(), kPieceSize));
        size = std::min(prefix_.size(), kPieceSize);
        prefix_.erase(0, size);
    } else {
        size = source_.read(in_.get(), kPieceSize);
    }
    data = in_.get();
    const bool atEnd = size == 0;
    // The mark is skipped across calls, so it is dropped even when it straddles two pieces.
    const std::size_t skip = std::min(markLeft_, size);
    markLeft_ -= skip;
    data += skip;
    size -= skip;

    switch (shape_.encoding) {
    case ListTextEncoding::Utf8:
        out_.append(data, size);
        break;
    case ListTextEncoding::Ansi:
        decodeAnsi(data, size, atEnd);
        break;
    case ListTextEncoding::Utf16Le:
    case ListTextEncoding::Utf16Be:
        if (atEnd) {
            // At the end, a waiting high surrogate is written alone as WTF-8, and a lone odd byte
            // becomes U+FFFD.
            if (highSurrogate_) putCodePoint(std::exchange(highSurrogate_, 0));
            if (std::exchange(oddByte_, false)) putCodePoint(0xFFFD);
        } else {
            decodeUtf16(reinterpret_cast<const unsigned char*>(data), size);
        }
        break;
    }
    return !atEnd;
}

void DecodedListFile::putCodePoint(std::uint32_t cp) {
    // Encoded by code point length: U+00E9 gives C3 A9. Surrogate values take the three-byte form,
    // as WTF-8.
    if (cp < 0x80) {
        out_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out_ += static_cast<char>(0xC0 | (cp >> 6));
        out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out_ += static_cast<char>(0xE0 | (cp >> 12));
        out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out_ += static_cast<char>(0xF0 | (cp >> 18));
        out_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void DecodedListFile::decodeUtf16(const unsigned char* p, std::size_t size) {
    const bool little = shape_.encoding == ListTextEncoding::Utf16Le;
    const auto unitOf = [little](unsigned char a, unsigned char b) {
        return static_cast<std::uint16_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    const auto take = [this](std::uint16_t unit) {
        if (highSurrogate_) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                putCodePoint(0x10000 + ((std::uint32_t{highSurrogate_} - 0xD800) << 10) +
                             (unit - 0xDC00));
                highSurrogate_ = 0;
                return;
            }
            // A high surrogate not followed by a low one is written alone, and the current unit is
            // then taken afresh.
            putCodePoint(std::exchange(highSurrogate_, 0));
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) highSurrogate_ = unit;
        else putCodePoint(unit);
    };
    // Each unit yields at most three bytes; a surrogate pair yields four for its two units.
    out_.reserve(out_.size() + size / 2 * 3);
    std::size_t i = 0;
    if (oddByte_ && size > 0) {
        oddByte_ = false;
        take(unitOf(firstHalf_, p[0]));
        i = 1;
    }
    for (; i + 1 < size; i += 2) take(unitOf(p[i], p[i + 1]));
    if (i < size) {
        oddByte_ = true;
        firstHalf_ = p[i];
    }
}

void DecodedListFile::decodeAnsi(const char* p, std::size_t size, bool atEnd) {
    // Whole lines go to the converter in one call; the open line waits for its end.
    const char* end = p + size;
    const char* lastEnd = end;
    while (lastEnd > p && !IsLineEnd(lastEnd[-1])) --lastEnd;
    if (lastEnd > p || atEnd || ansiLine_.size() + size > kLongestAnsiLine) {
        // At the end, or when an endless line passes kLongestAnsiLine, everything is converted;
        // otherwise only up to lastEnd. For "a\r\nbc" that is "a\r\n", with "bc" held.
        const char* upTo = atEnd || lastEnd == p ? end : lastEnd;
        if (ansiLine_.empty()) {
            ansi_(std::string_view(p, static_cast<std::size_t>(upTo - p)), out_);
        } else {
            ansiLine_.append(p, upTo);
            ansi_(ansiLine_, out_);
            ansiLine_.clear();
        }
        // The tail after the last line end waits for the next piece; it is empty when everything
        // was converted.
        ansiLine_.append(upTo, end);
    } else {
        ansiLine_.append(p, end);
    }
}

}  // namespace tally
