#include "platform/QuestionPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#ifndef _WIN32
#include <pthread.h>
#include <sched.h>
#endif
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tally {

unsigned UsableCores() {
#ifndef _WIN32
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// ---------------------------------------------------------------------------------------
// The pool

struct QuestionPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    unsigned threads = 0;
    unsigned idle = 0;
};

QuestionPool& QuestionPool::shared() {
    // Never destroyed, so no exit path joins a worker stuck on a slow share.
    static QuestionPool* pool = new QuestionPool;
    return *pool;
}

namespace {

QuestionPool::State* poolState = nullptr;
std::once_flag poolStateMade;

}  // namespace

QuestionPool::State& QuestionPool::state() {
    std::call_once(poolStateMade, [] {
        poolState = new State;
        // A child of fork() has none of the workers, and their mutex and condition variable
        // may be in any state: it starts a pool of its own, should it need one.
#ifndef _WIN32
        ::pthread_atfork(nullptr, nullptr, [] { poolState = new State; });
#endif
    });
    return *poolState;
}

bool QuestionPool::offer(std::function<void()> task, unsigned threads) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (s.idle <= s.tasks.size()) {
        if (s.threads >= threads) return false;
        ++s.threads;
        lock.unlock();
        try {
            // The new worker counts itself idle and takes the task once it is queued.
            std::thread([this] { work(); }).detach();
        } catch (const std::system_error&) {
            lock.lock();
            --s.threads;
            return false;
        } catch (...) {
            lock.lock();
            --s.threads;
            throw;
        }
        lock.lock();
    }
    s.tasks.push_back(std::move(task));
    lock.unlock();
    s.wake.notify_one();
    return true;
}

void QuestionPool::work() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    for (;;) {
        ++s.idle;
        s.wake.wait(lock, [&] { return !s.tasks.empty(); });
        --s.idle;
        std::function<void()> task = std::move(s.tasks.front());
        s.tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the worker waits again
        lock.lock();
    }
}

// ---------------------------------------------------------------------------------------
// Spread

struct Spread::Job {
    std::function<void(std::size_t)> each;
    std::size_t count = 0;
    std::size_t chunk = 1;
    std::atomic<std::size_t> next{0};  // the first k nobody has claimed
    std::atomic<std::size_t> done{0};  // run or passed over
    std::atomic<bool> stopped{false};  // claimed chunks are passed over
    std::mutex mutex;
    std::condition_variable finished;
    bool waiting = false;
    std::exception_ptr failure;        // the first, under the mutex

    // Claims and runs chunks until none is left.
    void share() {
        for (;;) {
            const std::size_t first = next.fetch_add(chunk, std::memory_order_relaxed);
            if (first >= count) return;
            const std::size_t end = std::min(count, first + chunk);
            try {
                for (std::size_t k = first; k < end && !stopped.load(std::memory_order_relaxed); ++k) each(k);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stopped.store(true, std::memory_order_relaxed);
            }
            if (done.fetch_add(end - first, std::memory_order_acq_rel) + (end - first) == count) {
                std::lock_guard lock(mutex);
                if (waiting) finished.notify_one();
            }
        }
    }

    // Returns once every chunk is run or passed over.
    void join() {
        share();
        if (done.load(std::memory_order_acquire) == count) return;
        std::unique_lock lock(mutex);
        waiting = true;
        finished.wait(lock, [&] { return done.load(std::memory_order_acquire) == count; });
    }
};

Spread::Spread() = default;

Spread::~Spread() { cancel(); }

void Spread::start(std::size_t count, unsigned width, std::function<void(std::size_t)> each) {
    finish();
    if (count == 0) return;
    auto job = std::make_shared<Job>();
    job->each = std::move(each);
    job->count = count;
    width = static_cast<unsigned>(std::min<std::size_t>(std::max(width, 1u), count));
    // Chunks small enough that every thread gets several (a slow answer then holds few
    // others back), large enough that claiming costs nothing next to the questions.
    job->chunk = std::clamp<std::size_t>(count / (std::size_t{width} * 8), 1, 64);
    job_ = job;
    for (unsigned helper = 1; helper < width; ++helper)
        if (!QuestionPool::shared().offer([job] { job->share(); }, width - 1)) break;
}

void Spread::finish() {
    if (!job_) return;
    const std::shared_ptr<Job> job = std::move(job_);
    job->join();
    if (job->failure) std::rethrow_exception(job->failure);
}

void Spread::cancel() {
    if (!job_) return;
    const std::shared_ptr<Job> job = std::move(job_);
    job->stopped.store(true, std::memory_order_relaxed);
    job->join();
}

// ---------------------------------------------------------------------------------------
// AskAhead

struct AskAhead::Job {
    std::function<std::size_t(std::size_t)> ask;
    std::size_t count = 0;
    std::size_t ahead = 1;
    std::size_t budget = 0;
    unsigned helpers = 0;           // workers wanted besides the caller
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<char> done;         // ring of `ahead` slots: done[k % ahead]
    std::vector<std::size_t> bytes;  // what each answer of the ring holds
    std::vector<std::exception_ptr> failures;  // what ask() raised, by ring slot
    std::size_t held = 0;           // bytes of the answers asked and not yet used
    std::size_t next = 0;           // the first k nobody has claimed
    std::size_t awaited = 0;        // the k the caller waits for or uses
    unsigned asking = 0;            // workers inside ask()
    unsigned waitingForRoom = 0;    // workers waiting for the loop to move on
    std::condition_variable room;
    bool waiting = false;
    bool stopped = false;

    std::size_t limit() const { return std::min(count, awaited + ahead); }
    // The answers being asked, the caller's included, count as large as the largest so
    // far, so that the bound holds for every answer held or in flight once one has told
    // how large they come.
    std::size_t largest = 0;
    bool mayAskAhead() const { return next < limit() && held + asking * largest < budget; }

    // Asks k with the lock released, and records the answer under it.
    void askUnlocked(std::size_t k, std::unique_lock<std::mutex>& lock) {
        std::size_t size = 0;
        std::exception_ptr failure;
        lock.unlock();
        try {
            size = ask(k);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        done[k % ahead] = 1;
        bytes[k % ahead] = size;
        failures[k % ahead] = failure;
        held += size;
        largest = std::max(largest, size);
    }

    // A worker stays with the job until every question is claimed, and waits for room when
    // the loop lags behind: posting a worker again for every answer taken would cost a
    // thread wake-up for each, more than a question on a local disk.
    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stopped || next >= count) break;
            if (!mayAskAhead()) {
                ++waitingForRoom;
                room.wait(lock, [&] { return stopped || next >= count || mayAskAhead(); });
                --waitingForRoom;
                continue;
            }
            const std::size_t k = next++;
            ++asking;
            askUnlocked(k, lock);
            --asking;
            if (waiting) answered.notify_all();
        }
        if (stopped && asking == 0) answered.notify_all();
    }

    // Called under the lock once the loop has moved on.
    void makeRoom() {
        if (waitingForRoom > 0 && mayAskAhead()) room.notify_all();
    }
};

AskAhead::AskAhead(std::size_t count, unsigned width, std::size_t ahead, std::size_t budget,
                   std::function<std::size_t(std::size_t)> ask)
    : job_(std::make_shared<Job>()) {
    Job& job = *job_;
    job.ask = std::move(ask);
    job.count = count;
    job.helpers = width > 1 ? width - 1 : 0;
    job.ahead = std::max<std::size_t>(ahead, 1);
    job.budget = std::max<std::size_t>(budget, 1);
    job.done.assign(job.ahead, 0);
    job.bytes.assign(job.ahead, 0);
    job.failures.assign(job.ahead, nullptr);
    const std::size_t workers = std::min<std::size_t>(job.helpers, count > 1 ? count - 1 : 0);
    try {
        for (std::size_t w = 0; w < workers; ++w)
            if (!QuestionPool::shared().offer([job = job_] { job->work(); }, job.helpers)) break;
    } catch (...) {
        // Out of memory with some workers started: they ask what lives on the caller's
        // stack, which goes with this exception, so they are stopped and waited for first.
        stop();
        throw;
    }
}

AskAhead::~AskAhead() { stop(); }

void AskAhead::stop() {
    Job& job = *job_;
    std::unique_lock lock(job.mutex);
    job.stopped = true;
    // Workers that have not started yet find the job stopped and never call ask().
    job.room.notify_all();
    job.waiting = true;
    job.answered.wait(lock, [&] { return job.asking == 0; });
}

void AskAhead::await(std::size_t k) {
    Job& job = *job_;
    std::unique_lock lock(job.mutex);
    // The answer before k is used up: its bytes no longer count.
    if (k > 0) {
        job.held -= job.bytes[(k - 1) % job.ahead];
        job.bytes[(k - 1) % job.ahead] = 0;
    }
    job.awaited = k;
    job.makeRoom();
    while (!job.done[k % job.ahead]) {
        // Nobody has taken up k, or a worker is on it and a later one may be asked: this
        // thread asks too instead of only waiting, so that on a local disk the caller's
        // core works as well.
        if (job.next == k || job.mayAskAhead()) {
            ++job.asking;
            job.askUnlocked(job.next++, lock);
            --job.asking;
            job.makeRoom();
            continue;
        }
        job.waiting = true;
        job.answered.wait(lock, [&] { return job.done[k % job.ahead] != 0; });
        job.waiting = false;
    }
    // The caller uses k's answer until it awaits k + 1, so k + ahead, which takes the same
    // place, is not asked before then.
    job.done[k % job.ahead] = 0;
    if (std::exception_ptr failure = std::exchange(job.failures[k % job.ahead], nullptr))
        std::rethrow_exception(failure);
}

}  // namespace tally
