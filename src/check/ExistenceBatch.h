// One of the two existence tests answered for a whole batch of paths, many at once, every
// answer in its path's place.
#pragma once

#include "platform/FileSystem.h"
#include "platform/QuestionPool.h"

#include <exception>
#include <string>
#include <vector>

namespace tally {

class FileSystem;

enum class ExistenceTest {
    File,    ///< FileIsPresent
    Folder,  ///< FolderIsPresent
};

/// What a check makes of a lookup the kernel refused (EACCES, EPERM, Presence::refusal()).
enum class Refusals {
    AreNo,           ///< "no": the window lists such a path as missing, and counts it
    CouldNotTell,    ///< tally-check, as find: reported, neither in Exist nor in Missing
};

/// Nearly all the time of a check run goes into asking the file system, and questions
/// about different paths do not wait for each other, so many are asked at once: one per
/// core on a local disk, many more on a share (FileSystem::questionsInFlight). Each answer
/// is that of the sequential test of the same path: only the order in which the system is
/// asked differs. The answers come back in path order, so callers keep their sequential
/// loop.
class ExistenceBatch {
public:
    /// `threads` 0 lets the file system decide for each batch from the batch's first path.
    /// With 1, or with a file system that does not allow concurrent questions, every test
    /// runs on the calling thread, one after another.
    /// `refusals` says what a refused lookup answers.
    explicit ExistenceBatch(FileSystem& fs, unsigned threads = 0, Refusals refusals = Refusals::AreNo)
        : fs_(fs), threads_(threads), refusals_(refusals) {}

    /// answers[k] becomes what the test says of paths[k]: present, absent or, where the
    /// file system did not answer, could not tell. Never throws for a path; raises what
    /// testing the batch raised (out of memory) once every question under way is done.
    void run(ExistenceTest test, const std::vector<std::string>& paths,
             std::vector<Presence>& answers) {
        std::vector<std::exception_ptr> failures;
        start(test, paths, answers, failures);
        finish();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }

    /// run() in two halves, so the caller can do other work while the workers test:
    /// start() hands the batch to them and returns at once; finish() joins in on what is
    /// left and returns when every answer is in. Between the two, `paths`, `answers` and
    /// `failures` stay as they are and no other batch is started. What testing paths[k]
    /// raised (running out of memory, say) is kept in failures[k] and its answer is
    /// absent, so that the caller can raise it in that path's turn, as asking one path
    /// after another would.
    void start(ExistenceTest test, const std::vector<std::string>& paths,
               std::vector<Presence>& answers, std::vector<std::exception_ptr>& failures);
    /// A batch with "no" answers from a share is confirmed before it is final: each share
    /// they came from is asked once whether its witness still answers as the same folder
    /// (FileSystem::confirmShare); where it does not, every "no" of the batch from that
    /// share becomes "could not tell". Nothing is asked where no share was seen.
    void finish();
    /// Stops the batch under way: what no thread has begun is not asked, and this returns
    /// once the questions under way are done, so that the paths and answers may go.
    void cancel() {
        spread_.cancel();
        answers_ = nullptr;
    }
    /// Closes the folders the last batch kept open.
    void closeFolders() { kept_.clear(); }

    /// How many threads shared the last batch, the caller's included.
    unsigned threads() const { return lastWidth_; }

private:
    /// Paths [begin, end) of a batch that lie side by side in one folder, the text of
    /// their first up to `slash`.
    struct Run {
        std::size_t begin, end, slash;
    };

    FileSystem& fs_;
    unsigned threads_;
    Refusals refusals_;
    std::vector<Run> runs_;
    /// The folders the runs of the batch under way have opened.
    OpenFolders kept_;
    unsigned lastWidth_ = 1;
    Spread spread_;
    /// The batch under way, whose "no"s from a share finish() confirms.
    Presence* answers_ = nullptr;
    const std::string* paths_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace tally
