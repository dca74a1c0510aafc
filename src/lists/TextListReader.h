// Reading a text list file, one path per line, into a list exactly as the lines stand.
#pragma once

#include "lists/ListFormat.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tally {

struct CommandContext;
class InputFile;
class PathList;

/// The size of the reader's reads: a million-line file takes a few dozen of them.
inline constexpr std::size_t kListFileReadSize = std::size_t{2} << 20;

/// The longest line the reader keeps. A longer one is no path any system takes (PATH_MAX
/// is 4 KiB), and holding it would let one endless line take all memory.
inline constexpr std::size_t kLongestListLine = std::size_t{1} << 20;

/// Told once of each line longer than kLongestListLine, by its number in the file (from
/// 1), as soon as it passes that length; the line adds no item and its bytes are skipped
/// up to its end. It may raise: the load then ends there, as on a failed read.
using LongLineSkipped = std::function<void(long line)>;

/// What the reader noticed about a list file it read to its end.
struct ListFileSummary {
    /// Read by the window's rules (WindowText, its first line ended by CR or CR LF), the
    /// file's last byte is an LF with no CR before it, so its last path is the empty piece
    /// after that LF. Always false for the other formats, for a file whose first line ends
    /// in a bare LF and for a file not found.
    bool endsInBareLf = false;
    /// Read as LfTerminated, the file has lines and every one ends in CR LF: a list in the
    /// window's format, whose every path keeps a CR at its end. False otherwise.
    bool everyLineEndsInCrLf = false;
};

/// Appends the items of the list file at `path` to the end of `list`, byte for byte:
/// nothing is trimmed, decoded, checked or de-duplicated. How items are told apart
/// follows ctx.listFormat, or, with ctx.listsSayTheirFormat, the file's own bytes: a file
/// that holds a NUL anywhere is NulTerminated, any other WindowText.
///
/// WindowText: the end of the first line decides. Where it is a bare LF, the whole file
/// is read as LfTerminated (a later CR is part of a path). Otherwise (CR, CR LF, or no
/// line end at all) an item ends at CR, at CR LF (taken together), at LF or at the end
/// of the file; empty items inside the file stay. A CR or CR LF at the very end starts
/// no further item, and an empty file has none; a final LF with no CR before it is
/// followed by one more, empty, item.
///
/// LfTerminated and NulTerminated: each item ends at its terminator byte (LF or NUL); a
/// terminator at the very end starts no further item, text after the last terminator is
/// one more item, and an empty file has none. Every other byte, CR included, belongs to
/// the item.
///
/// Items reach the list in order as their ends are read, in batches, so a list that
/// consumes them as they come (a streamed check) holds only a batch at a time: what the
/// reader holds is bounded by its read size and kLongestListLine, however long the file.
///
/// A file that FileIsPresent does not find is answered by the "File not found" box and
/// adds nothing. Any other failure is raised as RuntimeError; the items whose end was
/// read before it stay in the list, and nothing of the item it cut short is added. The
/// file is closed on every way out. Never yields. Each byte is copied a bounded number of
/// times whatever the shape of the file, so the time grows with the file's size alone.
///
/// On Windows the file's text is first turned into UTF-8 as ListTextDecoding.h says (a
/// byte-order mark, else UTF-8 when the whole file is valid UTF-8, else the ANSI code
/// page), and the rules above apply to that text: a NUL is a NUL character.
ListFileSummary LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path,
                                 const LongLineSkipped& skipped = {});

/// The reading half of LoadTextListFile, for a list that is open already (a stream the
/// caller was handed rather than a file it names): the same items, the same failures.
/// On Windows a stream cannot be read twice: its mark, else its first 64 KiB, decide how
/// the whole of it is decoded.
ListFileSummary ReadTextList(InputFile& file, PathList& list, ListFormat format,
                             const LongLineSkipped& skipped = {});

}  // namespace tally
