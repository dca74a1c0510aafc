// One of the two existence tests answered for a whole batch of paths, many at once, every
// answer in its path's place.
#pragma once

#include "platform/FileSystem.h"
#include "platform/QuestionPool.h"

#include <string>
#include <vector>

namespace tally {

class FileSystem;

enum class ExistenceTest {
    File,    ///< FileIsPresent
    Folder,  ///< FolderIsPresent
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
    explicit ExistenceBatch(FileSystem& fs, unsigned threads = 0) : fs_(fs), threads_(threads) {}

    /// answers[k] becomes what the test says of paths[k]: present, absent or, where the
    /// file system did not answer, could not tell. Never throws for a path.
    void run(ExistenceTest test, const std::vector<std::string>& paths,
             std::vector<Presence>& answers) {
        start(test, paths, answers);
        finish();
    }

    /// run() in two halves, so the caller can do other work while the workers test:
    /// start() hands the batch to them and returns at once; finish() joins in on what is
    /// left and returns when every answer is in. Between the two, `paths` and `answers`
    /// stay as they are and no other batch is started.
    void start(ExistenceTest test, const std::vector<std::string>& paths,
               std::vector<Presence>& answers);
    void finish() { spread_.finish(); }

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
    std::vector<Run> runs_;
    /// The folders the runs of the batch under way have opened.
    OpenFolders kept_;
    unsigned lastWidth_ = 1;
    Spread spread_;
};

}  // namespace tally
