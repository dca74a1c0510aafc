#include "lists/DropIntake.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/ExistenceTests.h"
#include "folders/FolderFiles.h"
#include "folders/SubfolderWalk.h"
#include "lists/PathHelpers.h"
#include "platform/FileSystem.h"
#include "platform/PathList.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"
#include "platform/Yield.h"

namespace tally {
namespace {

// Hidden + archive and nothing else: a plain dot-file.
constexpr int kSkippedAttributes = attr::Hidden | attr::Archive;
constexpr const char* kHiddenFile = "a hidden file, which a drop does not take";
constexpr const char* kTildeName = "a name beginning with \"~\", which a drop does not take";

// Runs one step under the trap; false when it failed and was reported, so that the rest of
// the dropped path is left out.
template <class Step>
bool Completes(ErrorTrap& trap, int label, Step&& body) {
    bool done = false;
    trap.step(label, [&] {
        body();
        done = true;
    });
    return done;
}

bool IsDroppedFolder(FileSystem& fs, const std::string& path) {
    const bool found = FileIsPresent(fs, path);
    // Read even when nothing was found, so that a path gone since the drag began is
    // reported rather than taken in as a file.
    const int value = fs.attributes(path);
    return found && (value & attr::Directory) != 0;
}

// The files of the folder's tree, folder by folder in the walk's order. Each dropped folder
// has a walk of its own, so an earlier one's files do not come again. The walk finds each
// folder's files while it has the folder open, many folders at once.
void TakeInFolder(CommandContext& ctx, ErrorTrap& trap, const std::string& dropped) {
    FolderCollection given;
    std::vector<WalkedFolder> walked;
    if (!Completes(trap, 104, [&] { given.push_back(dropped + kSeparator); })) return;
    if (!Completes(trap, 106, [&] {
            // With -0 every name survives the results, so the name screen keeps none out.
            const bool anyName = ctx.listFormat == ListFormat::NulTerminated;
            walked = WalkFoldersWithFiles({ctx.fs, ctx.yield, ctx.reporter, anyName, ctx.refusalsTold}, given, true, kSkippedAttributes);
        }))
        return;
    for (WalkedFolder& entry : walked) {
        // The walk does not go into a folder reached through a link (a link to a parent
        // would never end), and neither do its files.
        if (entry.throughLink) continue;
        // A folder the walk could not list has been dealt with there.
        if (entry.listingFailed) continue;
        ctx.yield.yield();
        const std::string folder = entry.path.substr(0, entry.path.size() - 1);
        std::vector<std::string> found;
        std::vector<UnansweredName> unanswered;
        std::vector<std::string> tilde, skipped, tooLong;
        if (!Completes(trap, 110, [&] {
                // Names hold no "/", so normalising the folder's part once normalises every
                // path joined to it.
                const std::string prefix = NormalizeBackslashes(folder + kSeparator);
                try {
                    FolderFiles files = entry.listed ? FolderFiles{std::move(entry.files), std::move(entry.unansweredFiles),
                                                                   std::move(entry.skippedFiles),
                                                                   std::move(entry.tooLongFiles)}
                                                     : FilesOfFolder(ctx.fs, folder, kSkippedAttributes);
                    for (const std::string& name : files.names) {
                        if (name[0] == '~')
                            tilde.push_back(name);
                        else
                            found.push_back(prefix + name);
                    }
                    unanswered = std::move(files.unanswered);
                    skipped = std::move(files.skipped);
                    tooLong = std::move(files.tooLong);
                } catch (...) {
                    RethrowAbout(entry.path);
                }
            }))
            continue;  // reported with the folder that failed; its files are left out
        // A file the probe could not tell about is reported by its own path, not added;
        // the rest of its folder is.
        for (const UnansweredName& name : unanswered) {
            if (name.name[0] == '~') {
                tilde.push_back(name.name);
                continue;
            }
            const std::string path = folder + kSeparator + name.name;
            trap.step(110, [&] { throw systemError(name.error, path); });
        }
        // What the drop's rules leave out is told, not failed; a name beginning with "~" (an
        // editor's or the window's own temporary file) by that rule, whatever else it is.
        for (const std::string& name : tilde)
            ctx.reporter.leftOut(folder + kSeparator + name, kTildeName, tags::ListView1OLEDragDrop, 110);
        for (const std::string& name : skipped)
            ctx.reporter.leftOut(folder + kSeparator + name, kHiddenFile, tags::ListView1OLEDragDrop, 110);
        for (const std::string& name : tooLong)
            ctx.reporter.leftOut(folder + kSeparator + name,
                                 name[0] == '~' ? kTildeName : "its path is longer than the system allows",
                                 tags::ListView1OLEDragDrop, 110);
        std::vector<std::string>().swap(entry.files);  // done with; a big tree holds many
        if (!found.empty()) trap.step(112, [&] { ctx.files.appendMany(std::move(found)); });
    }
}

}  // namespace

void TakeInDrop(CommandContext& ctx, const std::vector<std::string>& paths) {
    // This handler has no trap of its own: its failures are reported in the same form, one
    // dropped path at a time.
    ErrorTrap trap(tags::ListView1OLEDragDrop, ctx.reporter);
    for (const std::string& path : paths) {
        bool isFolder = false;
        {
            const ErrorTrap::Concerning about(trap, path);
            if (!Completes(trap, 100, [&] { isFolder = IsDroppedFolder(ctx.fs, path); })) continue;
        }
        if (isFolder) TakeInFolder(ctx, trap, path);
        else trap.step(102, [&] { ctx.files.append(path); });
    }
}

}  // namespace tally
