// Reading a text list file, one path per line, into a list exactly as the lines stand.
#pragma once

#include "lists/ListFormat.h"

#include <cstddef>
#include <string>

namespace tally {

struct CommandContext;
class InputFile;
class PathList;

/// The size of the reader's reads: a million-line file takes a few dozen of them.
inline constexpr std::size_t kListFileReadSize = std::size_t{2} << 20;

/// What the reader noticed about a list file it read to its end.
struct ListFileSummary {
    /// Read as WindowText, the file's last byte is an LF with no CR before it, so its last
    /// path is the empty piece after that LF: an LF-terminated list read by the window's
    /// rules. Always false for the other formats and for a file not found.
    bool endsInBareLf = false;
};

/// Appends the items of the list file at `path` to the end of `list`, byte for byte:
/// nothing is trimmed, decoded, checked or de-duplicated. How items are told apart
/// follows ctx.listFormat.
///
/// WindowText: a raw line ends at CR, at CR LF (taken together) or at the end of the
/// file; a CR or CR LF at the very end starts no further raw line, and an empty file has
/// none. A raw line without LF is one item, even when empty; one with LFs gives one item
/// per piece between them, empty pieces included.
///
/// LfTerminated and NulTerminated: each item ends at its terminator byte (LF or NUL); a
/// terminator at the very end starts no further item, text after the last terminator is
/// one more item, and an empty file has none. Every other byte, CR included, belongs to
/// the item.
///
/// A file that FileIsPresent does not find is answered by the "File not found" box and
/// adds nothing. Any other failure is raised as RuntimeError; the items of the raw lines
/// read completely before it stay in the list, and nothing of a raw line cut short by it
/// is added (for the terminated formats a raw line is one item). The file is closed on
/// every way out. Never yields. Each byte is copied a bounded number of times whatever
/// the shape of the file, so the time grows with the file's size alone.
ListFileSummary LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path);

/// The reading half of LoadTextListFile, for a list that is open already (a stream the
/// caller was handed rather than a file it names): the same items, the same failures.
ListFileSummary ReadTextList(InputFile& file, PathList& list, ListFormat format);

}  // namespace tally
