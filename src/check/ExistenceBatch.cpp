#include "check/ExistenceBatch.h"

#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <sched.h>
#include <system_error>

namespace tally {
namespace {

// Large enough that claiming a chunk costs nothing next to its stat() calls, small enough
// that one slow path (a hung network mount) does not hold many others back.
constexpr std::size_t kChunk = 64;
// Below this a batch is cheaper on one thread than waking another.
constexpr std::size_t kShareFrom = 4 * kChunk;

}  // namespace

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

ExistenceBatch::ExistenceBatch(FileSystem& fs, unsigned threads)
    : fs_(fs), threads_(fs.allowsConcurrentTests() ? (threads ? threads : UsableCores()) : 1) {}

ExistenceBatch::~ExistenceBatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& helper : helpers_) helper.join();
}

// The helpers start with the first batch worth sharing, so a short check run never
// starts a thread.
void ExistenceBatch::startHelpers() {
    try {
        while (helpers_.size() + 1 < threads_) helpers_.emplace_back([this] { helperLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the ones that started share the work, or the caller alone.
    }
    threads_ = static_cast<unsigned>(helpers_.size()) + 1;
}

void ExistenceBatch::share(const Job& job) {
    for (;;) {
        const std::size_t first = next_.fetch_add(kChunk, std::memory_order_relaxed);
        if (first >= job.count) return;
        const std::size_t end = std::min(job.count, first + kChunk);
        for (std::size_t k = first; k < end; ++k) {
            job.answers[k] = job.test == ExistenceTest::File ? FileIsPresent(fs_, job.paths[k])
                                                             : FolderIsPresent(fs_, job.paths[k]);
        }
    }
}

void ExistenceBatch::helperLoop() {
    unsigned long seen = 0;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            job = job_;
        }
        share(job);
        {
            std::lock_guard lock(mutex_);
            if (--busyHelpers_ == 0) finished_.notify_one();
        }
    }
}

void ExistenceBatch::start(ExistenceTest test, const std::vector<std::string>& paths,
                           std::vector<char>& answers) {
    answers.assign(paths.size(), 0);
    current_ = Job{test, paths.data(), answers.data(), paths.size()};
    next_.store(0, std::memory_order_relaxed);
    shared_ = false;
    if (threads_ < 2 || paths.size() < kShareFrom) return;
    if (helpers_.empty()) startHelpers();
    if (helpers_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        job_ = current_;
        busyHelpers_ = static_cast<unsigned>(helpers_.size());
        ++generation_;
    }
    wake_.notify_all();
    shared_ = true;
}

void ExistenceBatch::finish() {
    share(current_);
    if (!shared_) return;
    // Every helper has left the batch, and its answers are visible, once it has said so
    // under the mutex.
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return busyHelpers_ == 0; });
    shared_ = false;
}

}  // namespace tally
