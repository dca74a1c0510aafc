// List files as Windows tools write them, turned into the UTF-8 the program keeps paths in.
//
// A byte-order mark decides: UTF-8, UTF-16 LE (PowerShell 5's ">") or UTF-16 BE. Without
// one, text that is valid UTF-8 is UTF-8 and anything else is in the system's ANSI code
// page, as older tools wrote it. Only Windows reads lists so: on Linux a list is its bytes.
// Everything here but the ANSI conversion itself is portable, and is tested everywhere.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tally {

enum class ListTextEncoding { Utf8, Utf16Le, Utf16Be, Ansi };

/// Appends `bytes`, text in the system's ANSI code page, to `out` as UTF-8. Called with
/// whole lines only (split at CR, LF or NUL, which no ANSI page uses inside a character),
/// so a double-byte character never reaches it cut in two.
using AnsiToUtf8 = std::function<void(std::string_view bytes, std::string& out)>;

/// What a list file's bytes say about its text.
struct ListTextShape {
    ListTextEncoding encoding = ListTextEncoding::Utf8;
    /// The length of the byte-order mark the file begins with: 0, 2 or 3.
    std::size_t markSize = 0;
    /// The text holds a NUL character (a zero code unit in UTF-16).
    bool holdsNul = false;
};

/// Tells the shape of a text from its bytes, fed in pieces of any size: bounded memory,
/// however long the text.
class ListTextSniffer {
public:
    void feed(const char* data, std::size_t size);
    /// Once the whole text was fed: an unfinished UTF-8 sequence at its end is no UTF-8.
    ListTextShape whole() const;
    /// After only a first part: what the rest will be read as. A UTF-8 sequence cut by the
    /// part's end counts as UTF-8.
    ListTextShape fromStart() const;
    /// The mark alone settles the encoding: nothing more need be read for it.
    bool markSeen() const { return started_ && shape_.markSize > 0; }

private:
    void start();
    void checkUtf8(const unsigned char* p, const unsigned char* end);

    std::string head_;  // the first bytes, until the mark is known
    bool started_ = false;
    ListTextShape shape_;
    bool validUtf8_ = true;
    int pending_ = 0;                 // continuation bytes still due
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
    bool oddByte_ = false;            // UTF-16: half a unit so far
    unsigned char firstHalf_ = 0;
};

/// Reads the whole file once and tells its shape; stops early where the mark settles the
/// encoding and `needNul` is not set.
ListTextShape SniffListText(InputFile& file, bool needNul);

/// A list file read as UTF-8: `source` decoded as `shape` says, the mark left out. What
/// it holds is bounded by a few reads' worth, however long the file. `prefix` holds bytes
/// already read from the start of `source` (a stream that cannot be read twice).
/// UTF-16 that is not well formed (a surrogate without its other half) keeps the unit as
/// WTF-8, as Windows keeps such names; UTF-8 is passed on as it is.
class DecodedListFile : public InputFile {
public:
    DecodedListFile(InputFile& source, ListTextShape shape, AnsiToUtf8 ansi,
                    std::string prefix = {});
    std::size_t read(char* buffer, std::size_t size) override;

private:
    // Decodes the next piece of the source into out_; false at the end of the source.
    bool decodeMore();
    void decodeUtf16(const unsigned char* p, std::size_t size);
    void decodeAnsi(const char* p, std::size_t size, bool atEnd);
    void putCodePoint(std::uint32_t cp);

    InputFile& source_;
    ListTextShape shape_;
    AnsiToUtf8 ansi_;
    std::string prefix_;
    std::size_t markLeft_;
    std::unique_ptr<char[]> in_;
    std::string out_;
    std::size_t outAt_ = 0;
    bool ended_ = false;
    // UTF-16: half a unit, and a high surrogate waiting for its low one.
    bool oddByte_ = false;
    unsigned char firstHalf_ = 0;
    std::uint16_t highSurrogate_ = 0;
    // ANSI: the open line, converted once its end is read.
    std::string ansiLine_;
};

}  // namespace tally
