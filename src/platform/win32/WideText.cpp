/*
 * Converts between the program's UTF-8 and Windows UTF-16. DecodeAt decodes one sequence and
 * rejects malformed ones; WideFromUtf8 uses it and puts U+FFFD for each rejected byte, and
 * IsValidUtf8 uses it but also rejects surrogates. Utf8FromWide encodes each unit or surrogate
 * pair and writes a lone surrogate as its three-byte form, which DecodeAt accepts, so such a name
 * converts back to the same units.
 */
#include "platform/win32/WideText.h"

#include <cstdint>

namespace tally {
namespace {

// The code point of the UTF-8 sequence at text[at], and its length; a length of 0 when
// the bytes there are no valid sequence (overlong, surrogate, beyond U+10FFFF, cut short).
std::uint32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    std::size_t need;
    // least is the smallest code point the length may carry, so an overlong form such as C0 80
    // (code 0, below 0x80) is rejected.
    std::uint32_t code, least;
    if ((lead & 0xE0) == 0xC0) {
        need = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 4, code = lead & 0x07, least = 0x10000;
    } else {
        // Continuation bytes 0x80 to 0xBF and leads 0xF8 and above match no branch.
        return 0;
    }
    if (at + need > text.size()) return 0;
    for (std::size_t k = 1; k < need; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF) return 0;
    // Surrogates are no characters; WTF-8 keeps them only where Utf8FromWide wrote them,
    // which a three-byte sequence of one alone is.
    if (code >= 0xD800 && code <= 0xDFFF && need != 3) return 0;
    length = need;
    return code;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring wide;
    WideFromUtf8(text, wide);
    return wide;
}

void WideFromUtf8(std::string_view text, std::wstring& wide) {
    // Sized for all-ASCII input, then cut back to the ASCII prefix before the general loop
    // appends.
    wide.resize(text.size());
    // Paths are mostly ASCII: those bytes are their own UTF-16 units.
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) {
        wide[ascii] = static_cast<wchar_t>(text[ascii]);
        ++ascii;
    }
    wide.resize(ascii);
    for (std::size_t at = ascii; at < text.size();) {
        std::size_t length;
        const std::uint32_t code = DecodeAt(text, at, length);
        // One bad byte gives one U+FFFD, and decoding resumes at the next byte.
        if (length == 0) {
            wide.push_back(L'\xFFFD');
            ++at;
            continue;
        }
        at += length;
        if (code >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // giving D83D and DE00.
            wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Through uint16_t so each wchar_t is taken as an unsigned unit.
        std::uint32_t code = static_cast<std::uint16_t>(text[at]);
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[at + 1]);
            // A high surrogate not followed by a low one stays alone and is encoded by itself
            // below.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++at;
            }
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // Lone surrogates land here as three bytes, e.g. D800 as ED A0 80.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        const std::uint32_t code = DecodeAt(text, at, length);
        // DecodeAt accepts three-byte surrogates so Utf8FromWide's output converts back, but they
        // are not valid UTF-8.
        if (length == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

}  // namespace tally
