#include "batch/BatchRun.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "batch/BatchServices.h"
#include "batch/Console.h"
#include "batch/ExitCodes.h"
#include "batch/StandardStreams.h"
#include "check/CheckRun.h"
#include "check/SaveResultsCommands.h"
#include "folders/AddFoldersCommand.h"
#include "lists/DropIntake.h"
#include "lists/LoadListCommands.h"
#include "lists/TextListReader.h"
#include "platform/DescriptorBudget.h"
#include "platform/FileSystem.h"
#include "platform/MousePointer.h"

#include <atomic>
#include <new>
#include <set>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tally::batch {
namespace {

enum class Phase { Intake, Check, Output };

// The folder holding this program, as the window's application path is formed.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0) return ".";
    path.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder as the browse dialog and a drop deliver it: without trailing "/", except "/".
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The system's reason why `path` is no folder (or nothing at all), or "" when it is one.
// A folder must also give its listing: the walk would leave out one that cannot be listed
// without a word.
std::string WhyNotThere(const std::string& path, bool needFolder) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (needFolder && !S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (!S_ISDIR(st.st_mode)) return "";
    DIR* const folder = ::opendir(path.c_str());
    if (folder == nullptr) return std::strerror(errno);
    errno = 0;
    const bool listed = ::readdir(folder) != nullptr || errno == 0;
    const int why = errno;
    ::closedir(folder);
    return listed ? "" : std::strerror(why);
}

std::string SubjectOf(const std::string& argument, const char* streamName) {
    return argument == kStandardStream ? streamName : argument;
}

std::string Thousands(long value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

class Run {
public:
    Run(const BatchOptions& options, Console& console)
        : options_(options),
          console_(console),
          messages_(console, subject_, failures_),
          reporter_(console, subject_, failures_, options.verbose),
          ctx_{files_, folders_, exist_, missing_, messages_, dialog_, browser_, shell_, settings_,
               fs_, yield_, pointer_, reporter_, ProgramFolder(), SetAppTitle(),
               options.listFormat} {
        PosixFileSystem::setQuestionsInFlight(options.jobs);
    }

    int operator()() {
        // Each question in flight may hold a descriptor: more than the open-file limit
        // leaves room for would end in failures, not in speed.
        if (const unsigned most = DescriptorBudget::shared().widthCap();
            options_.jobs > 0 && static_cast<unsigned>(options_.jobs) > most && !options_.quiet)
            console_.line("tally-check: --jobs lowered to " + std::to_string(most) +
                          ", as many as the open-file limit leaves room for");
        if (!options_.quiet) console_.startProgress([this] { return progress(); });
        for (const IntakeStep& step : options_.intake) takeIn(step);
        subject_.clear();

        phase_ = Phase::Check;
        total_ = files_.count() + folders_.count();
        messages_.setMode(ConsoleMessageBox::Mode::RunMessages);
        StartChecking(ctx_);
        reporter_.flush();
        messages_.setMode(ConsoleMessageBox::Mode::Failures);

        // With nothing to test the window only says so; there are no results to write.
        if (total_ > 0) {
            phase_ = Phase::Output;
            messages_.setMode(ConsoleMessageBox::Mode::SaveNotices);
            if (options_.existOut)
                writeResults(*options_.existOut, &SaveExistList, tags::PushButton6, exist_);
            if (options_.missingOut)
                writeResults(*options_.missingOut, &SaveMissingList, tags::PushButton1, missing_);
        }
        console_.stopProgress();

        if (total_ > 0 && !options_.quiet)
            console_.line(std::to_string(exist_.count()) + " exist, " +
                          std::to_string(missing_.count()) + " do not exist");
        if (failures_.failed()) return kTrouble;
        return missing_.count() > 0 ? kSomeMissing : kAllExist;
    }

private:
    void takeIn(const IntakeStep& step) {
        subject_.set(SubjectOf(step.argument, "standard input"));
        switch (step.kind) {
        case IntakeKind::Files:
        case IntakeKind::Folders: {
            const bool files = step.kind == IntakeKind::Files;
            if (step.argument == kStandardStream) {
                readStandardInput(files ? tags::PushButton3 : tags::PushButton12,
                                  files ? files_ : folders_);
                break;
            }
            dialog_.answerWith(step.argument);
            const auto loaded = [this](const std::string& path, const ListFileSummary& summary) {
                hintIfBareLf(path, summary);
            };
            if (files) LoadFileListFromTextFile(ctx_, loaded);
            else LoadFolderListFromTextFile(ctx_, loaded);
            break;
        }
        case IntakeKind::AddFolder: {
            // The dialog can only choose an existing folder; anything else is refused
            // here rather than added as a folder that was never there.
            if (!refused(step.argument, true)) {
                browser_.answerWith(WithoutTrailingSeparators(step.argument));
                AddFoldersToList(ctx_);
            }
            break;
        }
        case IntakeKind::Drop: {
            // A drop delivers only what exists, a folder without its trailing "/".
            if (!refused(step.argument, false))
                TakeInDrop(ctx_, {WithoutTrailingSeparators(step.argument)});
            break;
        }
        }
        reporter_.flush();
    }

    // What the load command does with the one file its dialog chose, over a stream that
    // has no name to choose; its failures carry the command's tag and label.
    void readStandardInput(const char* tag, PathList& list) {
        ErrorTrap trap(tag, reporter_);
        trap.step(118, [&] {
            const ListFileSummary summary =
                ReadTextList(*OpenStandardInput(), list, options_.listFormat);
            hintIfBareLf("standard input", summary);
        });
    }

    // A list written by find, ls or an editor ends its lines in LF alone, and the window's
    // rules read an empty path after its last one: say once per file how to read it.
    void hintIfBareLf(const std::string& name, const ListFileSummary& summary) {
        if (!summary.endsInBareLf || options_.quiet || !hinted_.insert(name).second) return;
        console_.line("tally-check: " + name +
                      ": ends in a bare LF, so its last path is empty; use --lf for "
                      "LF-terminated lists");
    }

    bool refused(const std::string& path, bool needFolder) {
        const std::string why = WhyNotThere(path, needFolder);
        if (why.empty()) return false;
        failures_.note();
        console_.line(subject_.prefix() + why);
        return true;
    }

    void writeResults(const std::string& out, void (*save)(CommandContext&), const char* tag,
                      const PathList& list) {
        subject_.set(SubjectOf(out, "standard output"));
        yield_.reset();
        lines_ = list.count();
        if (out == kStandardStream) {
            // The save command's writing steps, over a stream that cannot be replaced.
            ErrorTrap trap(tag, reporter_);
            WriteResultsFile(ctx_, trap, list, OpenStandardOutput());
        } else {
            dialog_.answerWith(out);
            save(ctx_);
        }
        reporter_.flush();
        subject_.clear();
    }

    // Runs on the console's thread: atomics only.
    std::string progress() const {
        switch (phase_.load()) {
        case Phase::Intake:
            return "tally-check: reading: " + Thousands(files_.watchedCount()) + " files, " +
                   Thousands(folders_.watchedCount()) + " folders";
        case Phase::Check:
            return "tally-check: checking: " +
                   Thousands(exist_.watchedCount() + missing_.watchedCount()) + " of " +
                   Thousands(total_.load());
        case Phase::Output:
            return "tally-check: writing: " + Thousands(yield_.count()) + " of " +
                   Thousands(lines_.load()) + " lines";
        }
        return "";
    }

    const BatchOptions& options_;
    Console& console_;
    Subject subject_;
    FailureLog failures_;
    WatchedPathList files_, folders_, exist_, missing_;
    PosixFileSystem fs_;
    ConsoleMessageBox messages_;
    ConsoleErrorReporter reporter_;
    BatchCommonDialog dialog_;
    BatchFolderBrowser browser_;
    NoShell shell_;
    RunSettingsStore settings_;
    CountingYield yield_;
    PlainMousePointer pointer_;
    CommandContext ctx_;
    std::atomic<Phase> phase_{Phase::Intake};
    std::atomic<long> total_{0};
    std::atomic<long> lines_{0};
    std::set<std::string> hinted_;  ///< list files the bare-LF hint has named
};

}  // namespace

int RunBatch(const BatchOptions& options, Console& console) {
    // The lists may hold millions of entries. Freeing them one by one just before the
    // process ends takes time and gives nothing back, so the run is left for the end of
    // the process to take; the static keeps it reachable for leak checkers.
    try {
        static Run* const run = new Run(options, console);
        return (*run)();
    } catch (const OutOfMemoryStop&) {
    } catch (const std::bad_alloc&) {
        console.line("tally-check: Out of memory: the run stops here");
    }
    console.stopProgress();
    return kTrouble;
}

}  // namespace tally::batch
