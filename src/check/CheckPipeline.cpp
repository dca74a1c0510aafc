#include "check/CheckPipeline.h"

namespace tally {

void CheckPipeline::take(std::string path, std::exception_ptr readFailure) {
    Block& filling = blocks_[filling_];
    filling.paths.push_back(std::move(path));
    filling.readFailures.push_back(std::move(readFailure));
    if (filling.paths.size() == kBlock) cycle();
}

void CheckPipeline::end() {
    if (!blocks_[filling_].paths.empty()) cycle();
    if (!testing_) return;
    testing_ = false;
    batch_.finish();
    place(blocks_[1 - filling_]);
}

void CheckPipeline::cycle() {
    Block& next = blocks_[filling_];
    if (testing_) batch_.finish();
    batch_.start(test_, next.paths, next.answers, next.testFailures);
    filling_ = 1 - filling_;
    const bool earlier = testing_;
    testing_ = true;
    // The block that was tested until now is placed while the workers test the next.
    if (earlier) place(blocks_[filling_]);
}

void CheckPipeline::place(Block& block) {
    // Emptied first: whatever placing raises, the block is taken as placed, and it is
    // free to be filled again.
    struct Clear {
        Block& block;
        ~Clear() {
            block.paths.clear();
            block.readFailures.clear();
        }
    } clear{block};
    place_(block);
}

}  // namespace tally
