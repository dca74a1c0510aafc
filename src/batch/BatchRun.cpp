#include "batch/BatchRun.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "batch/BatchPlatform.h"
#include "batch/BatchServices.h"
#include "batch/Console.h"
#include "batch/ExitCodes.h"
#include "batch/OutputIdentity.h"
#include "batch/StandardStreams.h"
#include "check/CheckPipeline.h"
#include "check/CheckRun.h"
#include "check/ExistenceBatch.h"
#include "check/ResultsWriter.h"
#include "check/SaveResultsCommands.h"
#include "folders/AddFoldersCommand.h"
#include "lists/DropIntake.h"
#include "lists/LoadListCommands.h"
#include "lists/TextListReader.h"
#include "platform/DescriptorBudget.h"
#include "platform/MessageBox.h"
#include "platform/MousePointer.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

namespace tally::batch {
namespace {

enum class Phase { Intake, Check };

// With no output option the Missing list goes to standard output one path a line, as the
// system's own tools print them: ended by LF on Linux, by CR LF on Windows.
#ifdef _WIN32
constexpr bool kPlainOutputIsLf = false;
#else
constexpr bool kPlainOutputIsLf = true;
#endif

// A folder as the browse dialog and a drop deliver it: without trailing separators, except
// a root's.
std::string WithoutTrailingSeparators(std::string path) { return TrimTrailingSeparators(std::move(path)); }

// Where in the run taking in an option is, in the words --verbose adds to its failures.
std::string WhereOf(IntakeKind kind) {
    switch (kind) {
    case IntakeKind::Files: return "while reading the list of --files";
    case IntakeKind::Folders: return "while reading the list of --folders";
    case IntakeKind::AddFolder: return "while walking the folders of --add-folder";
    case IntakeKind::Drop: return "while walking the files of --drop";
    case IntakeKind::Path: break;
    }
    return "while checking the Files list";
}

std::string SubjectOf(const std::string& argument, const char* streamName) {
    return argument == kStandardStream ? streamName : argument;
}

std::string Thousands(long value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

// The list a list file is read into when its paths are checked as they are read: each
// path goes straight on to the check, and nothing stays.
class StreamedList : public PathList {
public:
    explicit StreamedList(std::atomic<long>& taken) : taken_(taken) {}
    /// The check the paths go to from now on.
    void attach(CheckPipeline* check) { check_ = check; }

    int count() const override { return 0; }
    std::string text(int index) const override {
        checkListIndex(index, 0);
        return {};
    }
    void setText(int index, std::string) override { checkListIndex(index, 0); }
    void append(std::string text) override { take(text); }
    void appendMany(std::vector<std::string> texts) override {
        for (const std::string& text : texts) take(text);
    }
    void appendViews(std::span<const std::string_view> texts) override {
        for (const std::string_view text : texts) take(text);
    }
    void remove(int index) override { checkListIndex(index, 0); }
    void clear() override {}
    int selectedIndex() const override { return 0; }
    void select(int) override {}
    void makeVisible(int) override {}

private:
    void take(std::string_view text) {
        check_->take(std::string(text));
        taken_.fetch_add(1, std::memory_order_relaxed);
    }
    CheckPipeline* check_ = nullptr;
    std::atomic<long>& taken_;
};

class Run {
public:
    Run(const BatchOptions& options, Console& console)
        : options_(options),
          console_(console),
          messages_(console, subject_, failures_),
          reporter_(console, subject_, failures_, options.verbose),
          ctx_{files_, folders_, exist_, missing_, messages_, dialog_, browser_, shell_, settings_,
               walkFs_, yield_, pointer_, reporter_, ProgramFolder(), SetAppTitle(),
               options.listFormat},
          streamCtx_{streamedFiles_, streamedFolders_, exist_, missing_, messages_, dialog_,
                     browser_, shell_, settings_, fs_, yield_, pointer_, reporter_,
                     ctx_.applicationPath, ctx_.appTitle, options.listFormat} {
        PlatformFileSystem::setQuestionsInFlight(options.jobs);
        // As find does, a folder the walk may not list is told, not passed over in silence.
        ctx_.refusalsTold = streamCtx_.refusalsTold = true;
    }

    // The lists of --files, --folders and standard input are checked as they are read, so
    // a run holds a few blocks of them whatever their length; what a person sees is what
    // taking in every list first and checking after gives. Walks and drops run first,
    // before any output's temporary file exists, and keep what they found; each list then
    // goes through the check in its turn, Files list first. Diagnostics are written in
    // the order of the options whatever order the work ran in (Console sections); the
    // outputs are written as the answers come and put in place at the end, so a list
    // that is also an output is read whole before it is replaced.
    int operator()() {
        // Every question about the lists' paths is asked relative to the base folder, held
        // open for the run: what it names cannot change under the run. List and output
        // files are the current folder's, as the shell's own names are.
        if (options_.base) {
            if (const std::string why = baseFolder_.open(*options_.base); !why.empty()) {
                console_.line("tally-check: " + *options_.base + ": " + why +
                              (options_.verbose ? " (while opening the folder of --base)" : ""));
                return kTrouble;
            }
            baseFolder_.applyTo(walkFs_);
            baseFolder_.applyTo(checkFs_);
        }
        if (options_.noDereference) checkFs_.setLinks(PlatformFileSystem::Links::AsItself);
        // Each question in flight may hold a descriptor: more than the open-file limit
        // leaves room for would end in failures, not in speed.
        if (const unsigned most = DescriptorBudget::shared().widthCap();
            options_.jobs > 0 && static_cast<unsigned>(options_.jobs) > most && !options_.quiet)
            console_.line("tally-check: --jobs lowered to " + std::to_string(most) +
                          ", as many as the open-file limit leaves room for");
        if (!options_.quiet) console_.startProgress([this] { return progress(); });
        const std::size_t steps = options_.intake.size();
        const std::size_t checkSection = steps;

        std::vector<std::pair<int, int>> held(steps);  // a walk's or a drop's entries
        for (std::size_t i = 0; i < steps; ++i) {
            const IntakeStep& step = options_.intake[i];
            if (step.kind != IntakeKind::AddFolder && step.kind != IntakeKind::Drop) continue;
            console_.setSection(i);
            PathList& list = step.kind == IntakeKind::Drop ? files_ : folders_;
            held[i].first = list.count();
            takeIn(step);
            held[i].second = list.count();
            console_.endSection(i);
        }
        setSubject("", "");

        StreamedOutput exist(*this, options_.existOut, "--exist", checkSection + 1);
        // Two outputs into one device (a terminal) take every Exist line before the first
        // Missing one, so the Missing lines wait.
        StreamedOutput missing(*this, options_.missingOut, "--missing", checkSection + 2,
                               OutputsShareADevice(options_),
                               kPlainOutputIsLf && options_.defaultOutput &&
                                       options_.listFormat == ListFormat::WindowText
                                   ? ListFormat::LfTerminated
                                   : options_.listFormat);
        // The paths the file system could not tell about go to neither list: each is
        // told on standard error (a few per reason, then counted), and written to
        // --unchecked where it is given.
        StreamedOutput uncheckedOut(*this, options_.uncheckedOut, "--unchecked", checkSection + 3);
        Unchecked unchecked(*this, uncheckedOut);
        unchecked_ = &unchecked;
        // A lookup the system refused is no "no": the path could not be checked, as find
        // reports it.
        ExistenceBatch batch(checkFs_, 0, Refusals::CouldNotTell);
        phase_ = Phase::Check;
        ErrorTrap checkTrap(tags::PushButton4, reporter_);
        checkTrap_ = &checkTrap;
        for (const bool files : {true, false}) {
            labels_ = files ? LoopLabels{108, 110, 112} : LoopLabels{120, 122, 124};
            checkWhere_ = files ? "while checking the Files list" : "while checking the Folders list";
            CheckPipeline check(batch, files ? ExistenceTest::File : ExistenceTest::Folder,
                                [&](CheckPipeline::Block& block) { placeBlock(block, exist, missing); });
            streamedFiles_.attach(&check);
            streamedFolders_.attach(&check);
            for (std::size_t i = 0; i < steps; ++i) {
                const IntakeStep& step = options_.intake[i];
                const bool toFiles = step.kind != IntakeKind::Folders && step.kind != IntakeKind::AddFolder;
                if (toFiles != files) continue;
                console_.setSection(i);
                if (step.kind == IntakeKind::Files || step.kind == IntakeKind::Folders) {
                    takeIn(step);
                } else if (step.kind == IntakeKind::Path) {
                    check.take(step.argument);
                    taken_.fetch_add(1, std::memory_order_relaxed);
                } else {
                    const PathList& list = files ? files_ : folders_;
                    std::string path;
                    for (int k = held[i].first + 1; k <= held[i].second; ++k) {
                        list.copyText(k, path);
                        check.take(path);
                        taken_.fetch_add(1, std::memory_order_relaxed);
                    }
                }
                console_.endSection(i);
            }
            console_.setSection(checkSection);
            setSubject("", "");
            check.end();
            streamedFiles_.attach(nullptr);
            streamedFolders_.attach(nullptr);
        }
        unchecked.flush();
        unchecked_ = nullptr;

        // With nothing to test the window only says so; there are no results to write.
        const bool anything = taken_.load() > 0;
        messages_.setMode(ConsoleMessageBox::Mode::RunMessages);
        if (!anything) StartChecking(ctx_);
        reporter_.flush();
        messages_.setMode(ConsoleMessageBox::Mode::Failures);
        for (StreamedOutput* output : {&exist, &missing, &uncheckedOut}) {
            output->finish(anything);
            if (!anything) console_.discardSection(output->section());
        }
        for (std::size_t section = checkSection; section <= checkSection + 3; ++section)
            console_.endSection(section);
        console_.setSection(checkSection + 4);
        console_.stopProgress();

        if (anything && !options_.quiet)
            console_.line(std::to_string(exist.count()) + " exist, " + std::to_string(missing.count()) +
                          " do not exist" +
                          (unchecked.count() > 0 ? ", " + std::to_string(unchecked.count()) + " could not be checked"
                                                 : std::string()) +
                          (reporter_.leftOutCount() > 0 ? ", " + std::to_string(reporter_.leftOutCount()) + " left out"
                                                        : std::string()));
        if (failures_.failed()) return kTrouble;
        return missing.count() > 0 ? kSomeMissing : kAllExist;
    }

private:
    // One result output: the save command's writing steps, spread over the run. It is
    // opened before the first answer and put in place (or dropped) at the end.
    class StreamedOutput {
    public:
        /// `option` names the output in --verbose lines and keeps its reports apart from
        /// the other outputs'. Its lines end as `format` says.
        StreamedOutput(Run& run, const std::optional<std::string>& name, const char* option,
                       std::size_t section, bool waits = false,
                       std::optional<ListFormat> format = std::nullopt)
            : run_(run), trap_(option, run.reporter_), section_(section), waits_(waits) {
            if (!name) return;
            name_ = *name;
            // Its failures are reported under its name and in its place, whatever list
            // is being read when they happen.
            run_.reporter_.reportUnder(option, SubjectOf(name_, "standard output"),
                                       std::string("while writing ") + option, section);
            trap_.step(130, [&] {
                file_ = name_ == kStandardStream ? OpenStandardOutput() : run_.fs_.replaceFile(name_);
            });
            if (file_ && !waits_) {
                trap_.step(132, [&] {
                    writer_.emplace(*file_, format.value_or(run_.options_.listFormat));
                    good_ = true;
                });
            }
            // From the first line on, an output that stops taking lines (a closed pipe, a
            // full disk) stops the run: every answer after it would be lost.
            if (good_) run_.reporter_.stopRunOn(option, true);
        }

        void add(const std::string& path) {
            count_.fetch_add(1, std::memory_order_relaxed);
            if (waits_) {
                if (file_) held_.append(path);
                return;
            }
            if (!good_) return;
            good_ = false;
            trap_.step(136, [&] {
                writer_->writeLine(path);
                good_ = true;
            });
        }

        /// Puts the file in place when `keep` and every line was written; else drops it.
        /// What the save set right of an earlier one stopped half-way is told under the
        /// output's name, and is no failure.
        void finish(bool keep) {
            if (name_.empty()) return;
            run_.reporter_.stopRunOn(trap_.tag(), false);
            run_.messages_.setMode(ConsoleMessageBox::Mode::SaveNotices);
            run_.setSubject(SubjectOf(name_, "standard output"), std::string("while writing ") + trap_.tag());
            if (waits_ && file_ && keep) WriteResultsFile(run_.ctx_, trap_, held_, std::move(file_));
            else FinishResultsFile(run_.ctx_, trap_, writer_, file_, good_ && keep);
            run_.setSubject("", "");
            run_.messages_.setMode(ConsoleMessageBox::Mode::Failures);
        }

        long count() const { return count_.load(std::memory_order_relaxed); }
        std::size_t section() const { return section_; }

    private:
        Run& run_;
        ErrorTrap trap_;
        const std::size_t section_;
        const bool waits_;
        std::string name_;
        std::unique_ptr<OutputFile> file_;
        std::optional<ResultsWriter> writer_;
        bool good_ = false;  ///< every line so far is written
        PlainPathList held_;
        std::atomic<long> count_{0};
    };

    // Where the check hands the paths the file system could not tell about.
    class Unchecked {
    public:
        Unchecked(Run& run, StreamedOutput& out) : run_(run), out_(out) {}
        void add(const std::string& path, int error) {
            run_.failures_.note();
            ++count_;
            const std::string reason = ErrorText(error);
            if (fold_.show(reason)) run_.console_.line("tally-check: " + path + ": " + reason);
            out_.add(path);
        }
        /// Counts the paths not told one by one.
        void flush() { fold_.flush(run_.console_); }
        long count() const { return count_; }

    private:
        Run& run_;
        StreamedOutput& out_;
        PathFold fold_;
        long count_ = 0;
    };

    struct LoopLabels {
        int test, exist, missing;
    };

    // The check run's placing of the answers: its steps and labels, the result lists
    // being the outputs. Its failures name no list, as the check's never do.
    void placeBlock(CheckPipeline::Block& block, StreamedOutput& exist, StreamedOutput& missing) {
        subject_.clear();
        subject_.setWhere(checkWhere_);
        for (std::size_t k = 0; k < block.paths.size(); ++k) {
            const Presence answer = block.answers[k];
            if (checkTrap_->test(labels_.test, [&] {
                    if (block.testFailures[k]) std::rethrow_exception(block.testFailures[k]);
                    return answer.isPresent();
                })) {
                checkTrap_->step(labels_.exist, [&] { exist.add(block.paths[k]); });
            } else if (!answer.isKnown()) {
                checkTrap_->step(labels_.missing, [&] { unchecked_->add(block.paths[k], answer.error()); });
            } else {
                checkTrap_->step(labels_.missing, [&] { missing.add(block.paths[k]); });
            }
        }
        placed_.fetch_add(static_cast<long>(block.paths.size()), std::memory_order_relaxed);
        subject_.set(subjectText_);
        subject_.setWhere(whereText_);
    }

    void takeIn(const IntakeStep& step) {
        setSubject(SubjectOf(step.argument, "standard input"), WhereOf(step.kind));
        switch (step.kind) {
        case IntakeKind::Files:
        case IntakeKind::Folders: {
            const bool files = step.kind == IntakeKind::Files;
            const char* const tag = files ? tags::PushButton3 : tags::PushButton12;
            PathList& list = files ? streamedFiles_ : streamedFolders_;
            if (step.argument == kStandardStream) {
                readStream(tag, list, "standard input", [] { return OpenStandardInput(); });
                break;
            }
            // The one message for a list that is not there is the system's, as for every
            // other option (the window's box says "File not found").
            bool stream = false;
            if (const std::string why = ListArgumentKind(step.argument, stream); !why.empty()) {
                fail(why);
                break;
            }
            // A pipe, <(...), /dev/stdin, a FIFO or a character device is read as standard
            // input is, as it comes: the window refuses such a file because reading it may
            // wait, which is just what a pipeline asks for here.
            if (stream) {
                readStream(tag, list, step.argument, [&] { return OpenStream(step.argument); });
                break;
            }
            dialog_.answerWith(step.argument);
            const auto loaded = [this](const std::string& path, const ListFileSummary& summary) {
                hint(path, summary);
            };
            if (files) LoadFileListFromTextFile(streamCtx_, loaded);
            else LoadFolderListFromTextFile(streamCtx_, loaded);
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
        case IntakeKind::Path: break;  // taken by the check as it stands
        }
        reporter_.flush();
    }

    void setSubject(std::string subject, std::string where) {
        subjectText_ = std::move(subject);
        whereText_ = std::move(where);
        subject_.set(subjectText_);
        subject_.setWhere(whereText_);
    }

    // What the load command does with the one file its dialog chose, over a stream that
    // has no name to choose; its failures carry the command's tag and label.
    template <class Open>
    void readStream(const char* tag, PathList& list, const std::string& name, Open open) {
        ErrorTrap trap(tag, reporter_);
        trap.step(118, [&] {
            const ListFileSummary summary =
                ReadTextList(*open(), list, options_.listFormat,
                             [&](long line) { ReportLongLine(trap, line); });
            hint(name, summary);
        });
    }

    // Once per file, what a list read in the other format looks like. A list written by
    // find, ls or an editor ends its lines in LF alone; where such a file also holds a
    // CR, the window's rules read an empty path after its last LF. A CR LF list read with
    // --lf keeps a CR at the end of every path.
    void hint(const std::string& name, const ListFileSummary& summary) {
        if (options_.quiet) return;
        if (summary.endsInBareLf)
            console_.lineOnce("tally-check: " + name +
                              ": ends in a bare LF, so its last path is empty; use --lf for "
                              "LF-terminated lists");
        if (summary.everyLineEndsInCrLf)
            console_.lineOnce("tally-check: " + name +
                              ": every line ends in CR LF, so every path ends in a CR; leave "
                              "out --lf for the default format, which reads CR LF lists");
    }

    bool refused(const std::string& path, bool needFolder) {
        const std::string why = WhyNotThere(walkFs_, path, needFolder);
        if (why.empty()) return false;
        fail(why);
        return true;
    }

    // A failure of the option being taken in, found by the tool itself.
    void fail(const std::string& why) {
        failures_.note();
        std::string line = subject_.prefix() + why;
        if (options_.verbose && !subject_.where().empty()) line += " (" + subject_.where() + ")";
        console_.line(line);
    }

    // Runs on the console's thread: atomics only.
    std::string progress() const {
        switch (phase_.load()) {
        case Phase::Intake:
            return "tally-check: reading: " + Thousands(files_.watchedCount()) + " files, " +
                   Thousands(folders_.watchedCount()) + " folders";
        case Phase::Check:
            // The lists are still being read: the paths taken in so far.
            return "tally-check: checking: " + Thousands(placed_.load()) + " of " +
                   Thousands(taken_.load());
        }
        return "";
    }

    const BatchOptions& options_;
    Console& console_;
    Subject subject_;
    std::string subjectText_;  ///< the option being taken in, for subject_ after a check block
    std::string whereText_;    ///< and where in the run that is
    std::string checkWhere_;   ///< the list being checked, in words
    FailureLog failures_;
    WatchedPathList files_, folders_, exist_, missing_;
    BaseFolder baseFolder_;      ///< -C's folder, while the run lasts
    PlatformFileSystem fs_;      ///< list and output files: the current folder's
    PlatformFileSystem walkFs_;  ///< --add-folder and --drop: from the base folder
    PlatformFileSystem checkFs_; ///< the check: from the base folder, links as -P says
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
    std::atomic<long> taken_{0};
    std::atomic<long> placed_{0};
    StreamedList streamedFiles_{taken_};
    StreamedList streamedFolders_{taken_};
    CommandContext streamCtx_;
    ErrorTrap* checkTrap_ = nullptr;
    LoopLabels labels_{108, 110, 112};
    Unchecked* unchecked_ = nullptr;  ///< during the check
};

}  // namespace

int RunBatch(const BatchOptions& options, Console& console) {
    // The lists may hold millions of entries. Freeing them one by one just before the
    // process ends takes time and gives nothing back, so the run is left for the end of
    // the process to take; the static keeps it reachable for leak checkers.
    try {
        static Run* const run = new Run(options, console);
        return (*run)();
    } catch (const RunStop&) {
    } catch (const std::bad_alloc&) {
        console.endSections();
        console.line("tally-check: Out of memory: the run stops here");
    }
    console.stopProgress();
    return kTrouble;
}

}  // namespace tally::batch
