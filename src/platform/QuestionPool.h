// Many file-system questions in flight at once, their answers used in the order asked.
//
// A question to a share or a FUSE mount costs a round trip, and the storage answers dozens
// at once; a question to a local disk costs processor time, and there one thread per core
// is all that helps. The worker threads here are sized for waiting, not for cores: how many
// take part in a job is the job's width, which the file system decides
// (FileSystem::questionsInFlight).
//
// Workers only ask and store answers. Everything the user sees (lists, reports, yields)
// stays on the thread that waits for the answers, in the sequential order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tally {

/// The cores this process may run on (its CPU affinity), at least 1.
unsigned UsableCores();

/// The process's worker threads. They start when a job first needs them and are never
/// ended: a program that ends at once (the window closed in the middle of a walk) leaves
/// a worker waiting on a slow share behind without waiting for it.
class QuestionPool {
public:
    static QuestionPool& shared();

    /// Hands `task` to a worker that is idle, or to one it starts while fewer than
    /// `threads` run; false, and nothing queued, when neither can be had. The jobs below
    /// then do that share of the work on the calling thread, so a task never waits in a
    /// queue for a worker that is busy with something else.
    bool offer(std::function<void()> task, unsigned threads);

    struct State;

private:
    QuestionPool() = default;
    void work();
    static State& state();
};

/// each(k) for every k in 0..count-1, spread over up to `width` threads, the caller's
/// included, in no particular order. start() hands the job to workers and returns at once,
/// so the caller can do other work meanwhile; finish() joins in on what no worker has
/// claimed yet and returns when every each(k) has returned.
///
/// An exception from each() stops the job: nothing more is started, and finish() raises
/// it on the caller's thread once the calls under way have returned. Destroying the
/// Spread, or cancel(), stops the job the same way and raises nothing, so that what
/// each() uses may go once the Spread is gone.
///
/// A worker may itself run a Spread: the caller's own share means it never waits for a
/// worker that has not started.
class Spread {
public:
    Spread();
    ~Spread();
    Spread(const Spread&) = delete;
    Spread& operator=(const Spread&) = delete;

    void start(std::size_t count, unsigned width, std::function<void(std::size_t)> each);
    void finish();
    void cancel();
    void run(std::size_t count, unsigned width, std::function<void(std::size_t)> each) {
        start(count, width, std::move(each));
        finish();
    }

private:
    struct Job;
    std::shared_ptr<Job> job_;
};

/// ask(k) for k = 0..count-1 asked ahead of a loop that waits for the answers in that
/// order: up to `width` at once, less than `ahead` beyond the one awaited last, and none
/// further once the answers held (the one in use included) and those being asked, each
/// counted as large as the largest so far, would pass `budget` bytes (ask() returns what
/// its answer holds), so that memory stays bounded however long the loop and however
/// large the answers. `largestSoFar` is what earlier jobs of the same kind found (a walk's
/// levels); while no answer has told a size, the first question is asked alone. A ring
/// of `ahead` answers (k's at k % ahead) serves: k's place is not asked again while the
/// loop uses it, until it awaits k + 1. With width 1 every ask(k) runs on the caller's
/// thread inside await(k), exactly one after another. ask() stores its answer where the
/// loop finds it; an exception from it is raised by await(k).
class AskAhead {
public:
    AskAhead(std::size_t count, unsigned width, std::size_t ahead, std::size_t budget,
             std::function<std::size_t(std::size_t)> ask, std::size_t largestSoFar = 0);
    /// Waits for the questions under way; those not yet asked are not asked any more.
    ~AskAhead();
    AskAhead(const AskAhead&) = delete;
    AskAhead& operator=(const AskAhead&) = delete;

    /// Returns once ask(k) has returned, asking it here when no worker has taken it up.
    /// k goes up by one from 0 with each call.
    void await(std::size_t k);
    /// The largest answer so far (largestSoFar included), for the next job of the kind.
    std::size_t largest() const;

private:
    void stop();
    struct Job;
    std::shared_ptr<Job> job_;
};

}  // namespace tally
