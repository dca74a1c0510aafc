#include "check/CheckPipeline.h"

namespace tally {

void CheckPipeline::take(std::string path, std::exception_ptr readFailure) {
    Block& filling = blocks_[filling_];
    filling.paths.push_back(std::move(path));
    filling.readFailures.push_back(std::move(readFailure));
    if (filling.paths.size() == kBlock) cycle();
}

void CheckPipeline::takeAnswered(std::string path, Presence answer) {
    Block& filling = blocks_[filling_];
    filling.known.emplace_back(filling.paths.size(), answer);
    filling.paths.push_back(std::move(path));
    filling.readFailures.push_back(nullptr);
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
    if (next.known.empty()) {
        batch_.start(test_, next.paths, next.answers, next.testFailures);
    } else if (next.known.size() < next.paths.size()) {
        // Only the paths without an answer are asked; place() puts the answers together.
        std::size_t known = 0;
        for (std::size_t k = 0; k < next.paths.size(); ++k) {
            if (known < next.known.size() && next.known[known].first == k) {
                ++known;
                continue;
            }
            next.asked.push_back(next.paths[k]);
            next.askedAt.push_back(k);
        }
        batch_.start(test_, next.asked, next.askedAnswers, next.askedFailures);
    }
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
            block.known.clear();
            block.asked.clear();
            block.askedAt.clear();
        }
    } clear{block};
    if (!block.known.empty()) {
        block.answers.assign(block.paths.size(), Presence::absent());
        block.testFailures.assign(block.paths.size(), nullptr);
        for (const auto& [k, answer] : block.known) block.answers[k] = answer;
        for (std::size_t i = 0; i < block.askedAt.size(); ++i) {
            block.answers[block.askedAt[i]] = block.askedAnswers[i];
            block.testFailures[block.askedAt[i]] = block.askedFailures[i];
        }
    }
    place_(block);
}

}  // namespace tally
