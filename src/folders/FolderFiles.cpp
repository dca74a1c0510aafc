/*
 * Lists one folder's files and hands them out as a one-based name array. FilesOfFolder asks the
 * file system for a listing with files, turns a missing folder into an empty result, and moves
 * entries whose type could not be told among the unanswered names. GetFolderFiles then reports the
 * unanswered names that match the pattern as errors naming their full paths, filters the rest by
 * pattern, and wraps them in NameArray.
 */
#include "folders/FolderFiles.h"

#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"

#ifdef _WIN32
#include "platform/win32/Wildcards.h"
#else
#include <fnmatch.h>
#endif

namespace tally {

// slots_(1) puts the empty text at index 0, so names land at 1..n: three names give four slots and
// bounds 1..3, none gives bounds 0..0.
NameArray::NameArray(std::vector<std::string> names) : slots_(1) {
    slots_.reserve(names.size() + 1);
    for (auto& name : names) slots_.push_back(std::move(name));
}

const std::string& NameArray::at(int index) const {
    if (index < lowerBound() || index > upperBound())
        throw RuntimeError(9, "Subscript out of range");
    return slots_[static_cast<std::size_t>(index)];
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    // The shortcut matters off Windows: fnmatch with "*.*" would refuse a dotless name such as
    // "readme".
    if (pattern == "*.*" || pattern == "*") return true;
#ifdef _WIN32
    return MatchesWildcards(name, pattern);
#else
    return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
#endif
}

FolderFiles FilesOfFolder(FileSystem& fs, const std::string& folder, int skipAttributes) {
    ListingRequest request;
    request.path = WithTrailingSeparator(folder);
    request.withFiles = true;
    request.skipAttributes = skipAttributes;
    FolderListing listing;
    try {
        listing = fs.listFolder(request);
    } catch (const RuntimeError& e) {
        // A folder that is not there has no files; any other refusal is the caller's failure.
        if (e.number() == errnum::PathNotFound) return {};
        throw;
    }
    FolderFiles files{std::move(listing.files), std::move(listing.unansweredFiles), std::move(listing.skippedFiles),
                      std::move(listing.tooLongFiles)};
    // An entry whose type could not be told may be a file: it is as open a question.
    for (const FolderEntry& entry : listing.entries)
        if (entry.error != 0) files.unanswered.push_back({entry.name, entry.error});
    return files;
}

NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern,
                         std::vector<RuntimeError>& unanswered) {
    FolderFiles files = FilesOfFolder(fs, folder, -1);
    const std::string base = WithTrailingSeparator(folder);
    // Unanswered names are screened by the pattern too, so only those the caller would have taken
    // are reported.
    for (const UnansweredName& name : files.unanswered)
        if (MatchesPattern(name.name, pattern)) unanswered.push_back(systemError(name.error, base + name.name));
    // The same shortcut spares a pass over every name when nothing would be dropped.
    if (pattern != "*.*" && pattern != "*")
        std::erase_if(files.names, [&](const std::string& name) { return !MatchesPattern(name, pattern); });
    return NameArray(std::move(files.names));
}

}  // namespace tally
