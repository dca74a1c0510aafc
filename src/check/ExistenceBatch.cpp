#include "check/ExistenceBatch.h"

#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"

namespace tally {
namespace {

// Below this a batch on a local disk is cheaper on one thread than waking another; on a
// share every question is a round trip, worth a thread from the second path on.
constexpr std::size_t kLocalShareFrom = 256;

}  // namespace

void ExistenceBatch::start(ExistenceTest test, const std::vector<std::string>& paths,
                           std::vector<char>& answers) {
    finish();
    answers.assign(paths.size(), 0);
    unsigned width = 1;
    if (fs_.allowsConcurrentTests() && paths.size() > 1)
        width = threads_ ? threads_ : fs_.questionsInFlight(paths.front());
    if (width <= UsableCores() && paths.size() < kLocalShareFrom) width = 1;
    lastWidth_ = width;
    const std::string* p = paths.data();
    char* a = answers.data();
    auto each = test == ExistenceTest::File
                    ? std::function<void(std::size_t)>([this, p, a](std::size_t k) { a[k] = FileIsPresent(fs_, p[k]); })
                    : std::function<void(std::size_t)>([this, p, a](std::size_t k) { a[k] = FolderIsPresent(fs_, p[k]); });
    if (width < 2) {
        for (std::size_t k = 0; k < paths.size(); ++k) each(k);
        return;
    }
    spread_.start(paths.size(), width, std::move(each));
}

}  // namespace tally
