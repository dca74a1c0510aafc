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

    /// Runs `task` on a worker, starting one when none is free and fewer than `threads`
    /// run. When no thread can be started the task waits for a busy one; the jobs below
    /// never depend on that, as their caller takes part itself.
    void post(std::function<void()> task, unsigned threads);

    struct State;

private:
    QuestionPool() = default;
    void work();
    static State& state();
};

/// each(k) for every k in 0..count-1, spread over up to `width` threads, the caller's
/// included, in no particular order. start() hands the job to workers and returns at once,
/// so the caller can do other work meanwhile; finish() joins in on what no worker has
/// claimed yet and returns when every each(k) has returned. each() must not throw.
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
    void run(std::size_t count, unsigned width, std::function<void(std::size_t)> each) {
        start(count, width, std::move(each));
        finish();
    }

private:
    struct Job;
    std::shared_ptr<Job> job_;
};

/// ask(k) for k = 0..count-1 asked ahead of a loop that waits for the answers in that
/// order: up to `width` at once, less than `ahead` beyond the one awaited last, so that
/// what the answers hold stays bounded however long the loop, and a ring of `ahead`
/// answers (k's at k % ahead) serves: k's place is not asked again while the loop uses it,
/// until it awaits k + 1. With width 1 every ask(k) runs on the
/// caller's thread inside await(k), exactly one after another. ask() must not throw; it
/// stores its answer where the loop finds it.
class AskAhead {
public:
    AskAhead(std::size_t count, unsigned width, std::size_t ahead,
             std::function<void(std::size_t)> ask);
    /// Waits for the questions under way; those not yet asked are not asked any more.
    ~AskAhead();
    AskAhead(const AskAhead&) = delete;
    AskAhead& operator=(const AskAhead&) = delete;

    /// Returns once ask(k) has returned, asking it here when no worker has taken it up.
    /// k goes up by one from 0 with each call.
    void await(std::size_t k);

private:
    struct Job;
    std::shared_ptr<Job> job_;
};

}  // namespace tally
