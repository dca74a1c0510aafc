#include "check/CheckRun.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/CheckPipeline.h"
#include "check/ExistenceBatch.h"
#include "platform/MessageBox.h"
#include "platform/MousePointer.h"
#include "platform/PathList.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace tally {
namespace {

// The paths of a run that the file system could not tell about (listed as missing), for
// the one report at the run's end.
struct UnansweredPaths {
    long count = 0;
    std::string first;
    int firstError = 0;
    void note(const std::string& path, int error) {
        if (count++ > 0) return;
        first = path;
        firstError = error;
    }
};

std::string UnansweredText(const UnansweredPaths& paths, const char* why) {
    const std::string count = paths.count == 1 ? std::string("1 path") : std::to_string(paths.count) + " paths";
    return count + " could not be checked, as " + why + ", and " + (paths.count == 1 ? "is" : "are") +
           " listed under \"Results - These do not exist:\". " + (paths.count == 1 ? "It" : "The first") +
           " gave \"" + ErrorText(paths.firstError) + "\": " + paths.first;
}

// One report for both kinds of path the run could not tell about.
RuntimeError UnansweredReport(const UnansweredPaths& unanswered, const UnansweredPaths& refused) {
    std::string text;
    if (unanswered.count > 0) text = UnansweredText(unanswered, "the file system did not answer");
    if (refused.count > 0)
        text += (text.empty() ? "" : "\n") + UnansweredText(refused, "permission was denied");
    return RuntimeError(errnum::PathFileAccess, text);
}

// Steps (read, test, add to Exist, add to Missing) carry the labels of one list's loop.
struct LoopLabels {
    int read, test, exist, missing;
};

// Paths are read and tested a block at a time, so the tests can run on several threads,
// and then placed one by one in list order. Nothing yields during the run, and placing
// only appends to the result lists, so reading a block ahead gives the same texts as
// reading each one in its turn. A failing read is kept and raised again when that
// entry's turn comes, so the trap reports it with its own label and in its own place.
void checkList(CommandContext& ctx, ErrorTrap& trap, ExistenceBatch& batch, PathList& list,
               int count, ExistenceTest test, LoopLabels labels, UnansweredPaths& unanswered,
               UnansweredPaths& refused) {
    CheckPipeline pipeline(batch, test, [&](CheckPipeline::Block& block) {
        for (std::size_t k = 0; k < block.paths.size(); ++k) {
            trap.step(labels.read, [&] {
                if (block.readFailures[k]) std::rethrow_exception(block.readFailures[k]);
            });
            const Presence answer = block.answers[k];
            if (trap.test(labels.test, [&] {
                    if (block.testFailures[k]) std::rethrow_exception(block.testFailures[k]);
                    return answer.isPresent();
                })) {
                trap.step(labels.exist, [&] { ctx.exist.append(std::move(block.paths[k])); });
            } else {
                if (!answer.isKnown()) unanswered.note(block.paths[k], answer.error());
                else if (answer.refusal()) refused.note(block.paths[k], answer.refusal());
                trap.step(labels.missing, [&] { ctx.missing.append(std::move(block.paths[k])); });
            }
        }
    });
    for (int index = 1; index <= count; ++index) {
        std::string path;
        std::exception_ptr failure;
        try {
            path = list.text(index);
        } catch (...) {
            failure = std::current_exception();
        }
        pipeline.take(std::move(path), std::move(failure));
    }
    pipeline.end();
}

}  // namespace

void StartChecking(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton4, ctx.reporter);
    const auto say = [&](const char* text) {
        ctx.messages.show(text, ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
    };

    if (!trap.test(100, [&] { return ctx.files.count() > 0 || ctx.folders.count() > 0; })) {
        trap.step(132, [&] { say("No files or folders added."); });
        return;
    }
    trap.step(102, [&] { ctx.pointer.set(pointer::Busy); });

    ExistenceBatch batch(ctx.fs);
    UnansweredPaths unanswered, refused;
    int fileCount = 0;
    trap.step(104, [&] { fileCount = ctx.files.count(); });
    checkList(ctx, trap, batch, ctx.files, fileCount, ExistenceTest::File, {106, 108, 110, 112},
              unanswered, refused);

    int folderCount = 0;
    trap.step(116, [&] { folderCount = ctx.folders.count(); });
    checkList(ctx, trap, batch, ctx.folders, folderCount, ExistenceTest::Folder,
              {118, 120, 122, 124}, unanswered, refused);
    // Nothing of the run stays open while its boxes show: a share can be unmounted.
    batch.closeFolders();
    // A path the file system did not answer for, or whose lookup was refused, is listed as
    // missing, as it always was, but the user is told: "could not tell" is no "does not
    // exist".
    if (unanswered.count > 0 || refused.count > 0)
        trap.step(126, [&] { throw UnansweredReport(unanswered, refused); });

    trap.step(128, [&] { ctx.pointer.set(pointer::Default); });
    trap.step(130, [&] { say("Done."); });
}

}  // namespace tally
