#include "platform/QuestionPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <set>
#include <thread>
#include <vector>

namespace tally {
namespace {

void ShortWait(std::size_t k) { std::this_thread::sleep_for(std::chrono::microseconds((k * 37) % 200)); }

TEST(Spread, RunsEachOnceOnAnyWidthAndInsideItself) {
    for (const std::size_t count : {0u, 1u, 7u, 500u}) {
        for (const unsigned width : {1u, 2u, 16u, 64u}) {
            SCOPED_TRACE(std::to_string(count) + " on " + std::to_string(width));
            std::vector<std::atomic<int>> runs(count);
            Spread spread;
            spread.run(count, width, [&](std::size_t k) {
                ShortWait(k);
                // A worker spreading work of its own never waits for a worker to start.
                std::atomic<int> inner{0};
                Spread().run(3, width, [&](std::size_t) { ++inner; });
                runs[k] += inner == 3 ? 1 : 100;
            });
            for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k], 1) << k;
        }
    }
}

TEST(AskAhead, AsksEachOnceAndNeverFurtherAheadThanAllowed) {
    for (const unsigned width : {1u, 2u, 16u}) {
        SCOPED_TRACE(width);
        constexpr std::size_t kCount = 300, kAhead = 20;
        std::mutex mutex;
        std::vector<int> asked(kCount, 0);
        std::vector<std::size_t> ring(kAhead, kCount);
        std::set<std::thread::id> threads;
        std::size_t awaited = 0, furthest = 0;
        std::condition_variable joined;
        AskAhead ahead(kCount, width, kAhead, std::size_t(-1), [&](std::size_t k) {
            {
                std::unique_lock lock(mutex);
                ++asked[k];
                threads.insert(std::this_thread::get_id());
                furthest = std::max(furthest, k - std::min(k, awaited));
                joined.notify_all();
                // The first question waits for a worker to ask the next one, so that a busy
                // machine cannot leave every question to the caller.
                if (k == 0 && width > 1)
                    joined.wait_for(lock, std::chrono::seconds(10), [&] { return threads.size() > 1; });
            }
            ShortWait(k);
            ring[k % kAhead] = k;
            return std::size_t{1};
        });
        for (std::size_t k = 0; k < kCount; ++k) {
            {
                std::lock_guard lock(mutex);
                awaited = k;
            }
            ahead.await(k);
            // The answer's place in the ring stays k's while the loop uses it.
            EXPECT_EQ(ring[k % kAhead], k);
            ShortWait(k * 3);
            EXPECT_EQ(ring[k % kAhead], k);
            std::lock_guard lock(mutex);
            ASSERT_EQ(asked[k], 1) << k;
        }
        EXPECT_LT(furthest, kAhead);
        if (width == 1) EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        else EXPECT_GT(threads.size(), 1u);
    }
}

TEST(AskAhead, LeftEarlyAsksNothingMoreOnceGone) {
    std::atomic<int> asked{0};
    {
        AskAhead ahead(1000, 8, 16, std::size_t(-1), [&](std::size_t k) {
            ShortWait(k);
            ++asked;
            return std::size_t{1};
        });
        for (std::size_t k = 0; k < 10; ++k) ahead.await(k);
    }
    const int afterwards = asked;
    EXPECT_GE(afterwards, 10);
    EXPECT_LE(afterwards, 10 + 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(asked, afterwards);
}

// No question is begun while the answers asked ahead and not yet used hold the budget or
// more: beyond it are only the questions already under way, one per thread at most.
TEST(AskAhead, AsksNoFurtherOnceTheAnswersHeldPassTheBudget) {
    for (const unsigned width : {1u, 2u, 16u}) {
        SCOPED_TRACE(width);
        constexpr std::size_t kCount = 200, kBudget = 1000;
        std::mutex mutex;
        std::size_t held = 0, most = 0;
        const auto size = [](std::size_t k) { return k % 10 == 0 ? std::size_t{900} : std::size_t{100}; };
        AskAhead ahead(kCount, width, 64, kBudget, [&](std::size_t k) {
            ShortWait(k);
            std::lock_guard lock(mutex);
            held += size(k);
            most = std::max(most, held);
            return size(k);
        });
        for (std::size_t k = 0; k < kCount; ++k) {
            ahead.await(k);
            ShortWait(k);
            std::lock_guard lock(mutex);
            held -= size(k);
        }
        EXPECT_LT(most, kBudget + width * 900);
        if (width == 1) EXPECT_LE(most, 900u);
    }
}

// What a question raises on a worker is raised where the loop awaits it, and the job is
// over for the workers only once they have returned.
TEST(QuestionPool, AFailureOnAWorkerReachesTheCaller) {
    for (const unsigned width : {1u, 4u, 16u}) {
        SCOPED_TRACE(width);
        std::atomic<int> running{0};
        Spread spread;
        spread.start(500, width, [&](std::size_t k) {
            ++running;
            ShortWait(k);
            --running;
            if (k == 123) throw std::bad_alloc();
        });
        EXPECT_THROW(spread.finish(), std::bad_alloc);
        EXPECT_EQ(running, 0);
        // A Spread let go unfinished leaves nothing running either.
        {
            Spread dropped;
            dropped.start(500, width, [&](std::size_t k) {
                ++running;
                ShortWait(k);
                --running;
            });
        }
        EXPECT_EQ(running, 0);

        AskAhead ahead(50, width, 8, std::size_t(-1), [&](std::size_t k) -> std::size_t {
            if (k == 7) throw std::runtime_error("seven");
            return 1;
        });
        for (std::size_t k = 0; k < 7; ++k) ahead.await(k);
        EXPECT_THROW(ahead.await(7), std::runtime_error);
        ahead.await(8);
    }
}

}  // namespace
}  // namespace tally
