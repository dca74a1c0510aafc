// Reading a text list file, one path per line, into a list exactly as the lines stand.
#pragma once

#include <string>

namespace tally {

struct CommandContext;
class InputFile;
class PathList;

/// Appends the items of the list file at `path` to the end of `list`, byte for byte:
/// nothing is trimmed, decoded, checked or de-duplicated.
///
/// A raw line ends at CR, at CR LF (taken together) or at the end of the file; a CR or
/// CR LF at the very end starts no further raw line, and an empty file has none. A raw
/// line without LF is one item, even when empty; one with LFs gives one item per piece
/// between them, empty pieces included.
///
/// A file that FileIsPresent does not find is answered by the "File not found" box and
/// adds nothing. Any other failure is raised as RuntimeError; the items of the raw lines
/// read completely before it stay in the list. The file is closed on every way out.
/// Never yields.
void LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path);

/// The reading half of LoadTextListFile, for a list that is open already (a stream the
/// caller was handed rather than a file it names): the same items, the same failures.
void ReadTextList(InputFile& file, PathList& list);

}  // namespace tally
