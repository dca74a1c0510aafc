// One of the two existence tests answered for a whole batch of paths, spread over the
// usable processor cores, every answer in its path's place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tally {

class FileSystem;

enum class ExistenceTest {
    File,    ///< FileIsPresent
    Folder,  ///< FolderIsPresent
};

/// The cores this process may run on (its CPU affinity), at least 1.
unsigned UsableCores();

/// Nearly all the time of a check run goes into stat(), and stat() calls on different
/// paths do not wait for each other, so they run on several threads. Each answer is that
/// of the sequential test of the same path: only the order in which the system is asked
/// differs. The answers come back in path order, so callers keep their sequential loop.
class ExistenceBatch {
public:
    /// `threads` 0 means one per usable core. With 1, or with a file system that does not
    /// allow concurrent tests, every test runs on the calling thread, one after another.
    explicit ExistenceBatch(FileSystem& fs, unsigned threads = 0);
    ~ExistenceBatch();
    ExistenceBatch(const ExistenceBatch&) = delete;
    ExistenceBatch& operator=(const ExistenceBatch&) = delete;

    /// answers[k] becomes 1 when the test passes for paths[k], else 0. Never throws for
    /// a path: the tests themselves never fail.
    void run(ExistenceTest test, const std::vector<std::string>& paths,
             std::vector<char>& answers) {
        start(test, paths, answers);
        finish();
    }

    /// run() in two halves, so the caller can do other work while the other threads
    /// test: start() hands the batch to them and returns at once; finish() joins in on
    /// what is left and returns when every answer is in. Between the two, `paths` and
    /// `answers` stay as they are and no other batch is started.
    void start(ExistenceTest test, const std::vector<std::string>& paths,
               std::vector<char>& answers);
    void finish();

    /// How many threads share a large batch, the caller's included.
    unsigned threads() const { return threads_; }

private:
    struct Job {
        ExistenceTest test = ExistenceTest::File;
        const std::string* paths = nullptr;
        char* answers = nullptr;
        std::size_t count = 0;
    };

    void startHelpers();
    void helperLoop();
    void share(const Job& job);

    FileSystem& fs_;
    unsigned threads_;
    Job current_;             ///< the batch between start() and finish()
    bool shared_ = false;     ///< whether the helpers took part in it
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    Job job_;
    unsigned long generation_ = 0;
    unsigned busyHelpers_ = 0;
    bool stopping_ = false;
    std::atomic<std::size_t> next_{0};  ///< the first path no thread has claimed yet
};

}  // namespace tally
