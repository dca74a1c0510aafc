// The breadth-first walk that appends every folder below the given ones, and its name screen.
#pragma once

#include "platform/FileSystem.h"

#include <exception>
#include <string>
#include <vector>

namespace tally {

class Yield;
class ErrorReporter;

/// Folder paths, each ending with "/". The walk extends it in place.
using FolderCollection = std::vector<std::string>;

/// What the walk works with; a command hands in the services of its context.
struct WalkServices {
    FileSystem& fs;
    Yield& yield;
    /// Also told of every folder a rule leaves out (ErrorReporter::leftOut).
    ErrorReporter& reporter;
    /// The folders gathered go where a name may hold any byte but "/" and NUL (tally-check
    /// with -0): the name screen, there for a line format that cannot hold such a name,
    /// leaves nothing out; only a name too long still is.
    bool anyName = false;
    /// A folder whose listing is refused is reported with its path as well as dropped.
    bool refusalsTold = false;
    /// When set, GetSubDirectories2016 fills it with one flag per folder of its result:
    /// whether the walk itself found that folder there as a folder, links followed (it
    /// opened it, or looked it up through its link), so that a check that follows at once
    /// may take that answer instead of asking the same question again.
    std::vector<bool>* seen = nullptr;
};

/// Appends to `folders` the folders below its entries, breadth-first: first the direct
/// sub-folders of all entries, grouped by parent in the order of the parents and within a
/// parent in the listing's order, then the level below built the same way from those, and
/// so on; with `recurse` false only the direct sub-folders. Every entry must end with "/".
///
/// - A given entry that is no folder, or too long a path, stays and adds nothing.
/// - A folder whose attribute value is exactly 22 or 1046 (hidden + system + directory,
///   with or without the link bit) is not entered, and a gathered one is not kept; the
///   root is always entered.
/// - A sub-folder whose name fails HasInvalidNameCharacters, holds "?" (unless
///   `anyName`) or is longer than the system's name limit, or whose path is as long as the
///   system's path limit, is left out with all below it.
/// - Every folder a rule leaves out this way, or by its attribute value, is told to the
///   reporter's leftOut with its path and why, in the walk's order; a given folder not
///   entered for its attribute value is told too, as all below it is left out.
/// - A symbolic link to a folder is kept as a folder but never entered, so a link to a
///   parent cannot loop.
/// - A folder whose listing fails with 70 (refused) or 76 (not found) loses the first
///   entry of its level that equals it (given entries: the first in `folders`), in
///   silence; any other failure keeps it and is reported with the folder's path, as is a
///   given folder the file system could not tell is there. Folders gathered from it
///   before the failure stay.
/// - An entry whose type or link target the file system could not tell is reported with
///   its own path; the rest of its folder is gathered.
/// - A gathered folder is opened without following a link: one swapped for a symbolic link
///   since its parent was listed is kept as the link it now is and never entered.
/// - Other failures are reported with the "GetSubDirectories2016" tag, and the walk goes on.
///
/// Yields once for each folder it is about to enter and once for each sub-folder listed.
/// It holds nothing of the caller's lists, and its depth costs no stack. The questions
/// about a level's folders are asked ahead of the loop that goes through them, as many at
/// once as the file system answers well (FileSystem::questionsInFlight), and used in the
/// level's order: the result, the reports and the yields are those of asking one by one.
void GetSubDirectories2016(const WalkServices& with, FolderCollection& folders, bool recurse);

/// A folder of a walk's result, with the files the walk found in it.
struct WalkedFolder {
    std::string path;          ///< ends with "/"
    bool throughLink = false;  ///< a symbolic link, kept as a folder but never entered
    bool listed = false;       ///< the walk listed it, and `files` is what it found
    bool listingFailed = false;  ///< the walk could not list it (and reported why, unless refused or gone)
    /// The names of the folder's files (FolderListing::files), in listing order.
    std::vector<std::string> files;
    /// The names the probe could not tell about, for the caller to report.
    std::vector<UnansweredName> unansweredFiles;
    /// The files left out for their attribute value, and for too long a path (FolderListing).
    std::vector<std::string> skippedFiles;
    std::vector<std::string> tooLongFiles;
};

/// GetSubDirectories2016 for a caller that wants the files as well: the same folders in
/// the same order, each with the files that the listing the walk made of it finds
/// (ListingRequest::withFiles, less `skipAttributes`), so that nothing has to be listed
/// twice and every question about a file is asked while its folder is open.
std::vector<WalkedFolder> WalkFoldersWithFiles(const WalkServices& with, const FolderCollection& folders,
                                               bool recurse, int skipAttributes);

/// True when the name holds a code point below 32, "?" (63) or one in 127..159, or a byte
/// sequence that is not valid UTF-8 (which stands for "?").
bool HasInvalidNameCharacters(const std::string& name);

}  // namespace tally
