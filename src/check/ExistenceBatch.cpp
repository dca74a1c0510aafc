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
    if (width <= UsableCores()) {
        spread_.start(paths.size(), width, std::move(each));
        return;
    }
    // On a share every folder on the way of a path costs a round trip of its own, and
    // lists name their files folder by folder: paths side by side in one folder are asked
    // about by name in that folder, which the block opens once, from the nearest folder
    // above it that the block already has open.
    kept_.clear();
    runs_.clear();
    for (std::size_t k = 0; k < paths.size();) {
        const std::size_t slash = paths[k].rfind('/');
        std::size_t end = k + 1;
        if (slash != std::string::npos)
            while (end < paths.size() && paths[end].size() > slash &&
                   paths[end].compare(0, slash + 1, paths[k], 0, slash + 1) == 0 &&
                   paths[end].find('/', slash + 1) == std::string::npos)
                ++end;
        runs_.push_back({k, end, slash});
        k = end;
    }
    const bool folders = test == ExistenceTest::Folder;
    spread_.start(runs_.size(), width, [this, p, a, folders, each](std::size_t r) {
        const Run& run = runs_[r];
        if (run.slash == std::string::npos) return each(run.begin);
        fs_.testInFolder(folders, p[run.begin].substr(0, run.slash), p + run.begin,
                         run.end - run.begin, a + run.begin, kept_);
    });
}

}  // namespace tally
