// The check's block pipeline: paths tested a block at a time on the batch's threads,
// their answers handed back one block at a time in the order the paths were taken.
#pragma once

#include "check/ExistenceBatch.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tally {

/// Paths are taken one by one, tested a block at a time, and placed block by block in the
/// order they were taken. While the batch's workers test one block, the taking thread
/// places the block before it and fills the block after it, so only two blocks are ever
/// held and the answers are those of asking one path after another. Both the window's
/// "Start Checking" and tally-check's streamed lists run their check through it.
class CheckPipeline {
public:
    static constexpr std::size_t kBlock = 8192;

    /// One block: the paths in the order taken, and for each what reading it raised (its
    /// path is then empty), its answer, and what testing it raised.
    struct Block {
        std::vector<std::string> paths;
        std::vector<std::exception_ptr> readFailures;
        std::vector<Presence> answers;
        std::vector<std::exception_ptr> testFailures;

    private:
        friend class CheckPipeline;
        /// The answers taken with their paths, by index; the other paths are asked as
        /// `asked` (copies, only where the block holds both kinds) into `askedAnswers`.
        std::vector<std::pair<std::size_t, Presence>> known;
        std::vector<std::string> asked;
        std::vector<std::size_t> askedAt;
        std::vector<Presence> askedAnswers;
        std::vector<std::exception_ptr> askedFailures;
    };
    /// Told of each block once its answers are in, on the taking thread, in order. It may
    /// move the paths away; what it raises leaves take() or end(), the batch stopped.
    using Place = std::function<void(Block& block)>;

    /// The paths are tested as `test` says, by `batch`, which must outlive the pipeline.
    CheckPipeline(ExistenceBatch& batch, ExistenceTest test, Place place)
        : batch_(batch), test_(test), place_(std::move(place)) {}
    /// Stops the block under test, so that no worker is left on a block that goes.
    ~CheckPipeline() { batch_.cancel(); }
    CheckPipeline(const CheckPipeline&) = delete;
    CheckPipeline& operator=(const CheckPipeline&) = delete;

    /// Takes the next path; `readFailure` says that it could not be read, and keeps its
    /// place so that it is reported in its turn.
    void take(std::string path, std::exception_ptr readFailure = nullptr);
    /// Takes the next path with the answer the caller already has from a question of its
    /// own in this run (a walk that opened the folder): it is placed in its turn with that
    /// answer, and not asked again.
    void takeAnswered(std::string path, Presence answer);
    /// Tests and places every path taken. Paths may be taken again after it.
    void end();

private:
    void cycle();
    void place(Block& block);

    ExistenceBatch& batch_;
    const ExistenceTest test_;
    Place place_;
    Block blocks_[2];
    int filling_ = 0;
    bool testing_ = false;  ///< the other block is with the workers
};

}  // namespace tally
