// The walk's look-ahead at its edges: memory that runs out while the job starts, and the
// bytes it may hold. Allocation here is the program's own: operator new fails where a test
// arms it, on the test's thread only, as running out of memory would.
#include "platform/QuestionPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Allocations this thread lets through before one fails; -1: none fails.
thread_local long allocationsBeforeFailure = -1;

}  // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tally {
namespace {

void ShortWait(std::size_t k) { std::this_thread::sleep_for(std::chrono::microseconds((k * 37) % 200)); }

// What the questions see of the loop that owns them; it outlives the job only in the test.
struct Watch {
    std::atomic<int> asking{0};
    std::atomic<bool> gone{false};   // the loop's stack is gone
    std::atomic<int> afterwards{0};  // questions begun after that
    std::atomic<int> asked{0};
};

// Memory that runs out at any allocation of the job's start (the job, its ring, the tasks
// handed to workers, the workers' threads) raises bad_alloc from the constructor, and only
// once every worker that had started is out of the questions: none is asked after, so
// nothing touches the loop's stack once it is gone.
TEST(AskAheadBounds, MemoryRunningOutAsTheJobStartsLeavesNoWorkerAsking) {
    int failures = 0;
    for (long before = 0;; ++before) {
        auto watch = std::make_shared<Watch>();
        const std::weak_ptr<Watch> held = watch;
        bool started = false;
        try {
            allocationsBeforeFailure = before;
            AskAhead ahead(1000, 8, 16, std::size_t(-1), [watch](std::size_t k) -> std::size_t {
                if (watch->gone) ++watch->afterwards;
                ++watch->asking;
                ++watch->asked;
                ShortWait(k);
                --watch->asking;
                return 1;
            });
            allocationsBeforeFailure = -1;
            started = true;
        } catch (const std::bad_alloc&) {
            allocationsBeforeFailure = -1;
            ++failures;
            EXPECT_EQ(watch->asking, 0) << "a worker still asks after " << before << " allocations";
        }
        watch->gone = true;
        watch.reset();
        // Once the job is gone, no worker can ask anything: wait for the pool to drop it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::shared_ptr<Watch> still = held.lock()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job is never let go";
            EXPECT_EQ(still->afterwards, 0) << "asked after the constructor raised, at " << before;
            still.reset();
            std::this_thread::yield();
        }
        if (started) break;
    }
    // The job starts with several allocations: each of them was made to fail once.
    EXPECT_GE(failures, 3);
}

// No question is begun once the answers held (the one in use included) and those being
// asked (the caller's own included), each counted as large as the largest so far, would
// pass the budget: with answers of one size the bytes held or in flight never pass it,
// however many threads ask, from the job's first question on (asked alone, as nothing has
// told a size yet) or, with a size known from an earlier job, weighed by that.
TEST(AskAheadBounds, EveryAnswerHeldOrInFlightCountsTowardsTheBudget) {
    constexpr std::size_t kSize = 100;
    for (const unsigned width : {1u, 2u, 16u}) {
        for (const std::size_t budget : {kSize, 3 * kSize, 10 * kSize}) {
            for (const std::size_t known : {std::size_t{0}, kSize}) {
                SCOPED_TRACE(std::to_string(width) + " wide, budget " + std::to_string(budget) + ", size known " +
                             std::to_string(known));
                constexpr std::size_t kCount = 300;
                // Where there is room for two, the first question that may have company
                // (the second when no size is known yet) waits a while for it, so that a
                // busy machine cannot leave every question to one thread. A job finds no
                // worker while the last job's are still on their way back to the pool (the
                // caller then asks alone, as it should), so that case is tried again.
                const bool roomForTwo = width > 1 && budget >= 3 * kSize;
                const std::size_t waitsAt = known ? 0 : 1;
                std::size_t mostOfAll = 0;
                for (int attempt = 0; attempt < 3 && (attempt == 0 || (roomForTwo && mostOfAll <= kSize)); ++attempt) {
                    std::mutex mutex;
                    std::condition_variable grown;
                    std::size_t live = 0, most = 0;
                    {
                        AskAhead ahead(
                            kCount, width, 64, budget,
                            [&](std::size_t k) {
                                {
                                    std::unique_lock lock(mutex);
                                    ++live;
                                    most = std::max(most, live * kSize);
                                    grown.notify_all();
                                    if (roomForTwo && k == waitsAt)
                                        grown.wait_for(lock, std::chrono::seconds(2), [&] { return most > kSize; });
                                }
                                ShortWait(k);
                                return kSize;
                            },
                            known);
                        for (std::size_t k = 0; k < kCount; ++k) {
                            ahead.await(k);
                            ShortWait(k);
                            // The answer is used up before the loop moves on to the next.
                            std::lock_guard lock(mutex);
                            --live;
                        }
                        EXPECT_EQ(ahead.largest(), kSize);
                    }
                    EXPECT_LE(most, std::max(budget, kSize));
                    mostOfAll = std::max(mostOfAll, most);
                }
                if (roomForTwo) {
                    EXPECT_GT(mostOfAll, kSize) << "nothing was asked ahead";
                }
            }
        }
    }
}

}  // namespace
}  // namespace tally
