#include "check/ExistenceBatch.h"

#include "check/ExistenceTests.h"
#include "platform/DescriptorBudget.h"
#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"

#include <algorithm>
#include <utility>

namespace tally {
namespace {

// Below this a batch on a local disk is cheaper on one thread than waking another; on a
// share every question is a round trip, worth a thread from the second path on.
constexpr std::size_t kLocalShareFrom = 256;


// Where the last name of `path` begins less one: the "/" before it, trailing "/"s not
// counted (a folder's path names the folder, which is looked up in its parent); npos when
// the path has no folder part.
std::size_t FolderEnd(const std::string& path) {
    std::size_t last = path.size();
    while (last > 0 && IsSeparator(path[last - 1])) --last;
    return last == 0 ? std::string::npos : LastSeparator(path, last);
}

}  // namespace

void ExistenceBatch::finish() {
    spread_.finish();
    Presence* const answers = std::exchange(answers_, nullptr);
    if (!answers || std::none_of(answers, answers + count_, [](const Presence& a) { return a.isKnown() && !a.isPresent(); }))
        return;
    if (const int error = fs_.confirmAnswers(kept_))
        for (std::size_t k = 0; k < count_; ++k)
            if (answers[k].isKnown() && !answers[k].isPresent()) answers[k] = Presence::failed(error);
}

void ExistenceBatch::start(ExistenceTest test, const std::vector<std::string>& paths,
                           std::vector<Presence>& answers, std::vector<std::exception_ptr>& failures) {
    finish();
    answers.assign(paths.size(), Presence::absent());
    failures.assign(paths.size(), nullptr);
    const bool folders = test == ExistenceTest::Folder;
    unsigned width = 1;
    if (fs_.allowsConcurrentTests() && paths.size() > 1)
        width = std::clamp(threads_ ? threads_ : fs_.questionsInFlight(paths.front()), 1u,
                           DescriptorBudget::shared().widthCap());
    // On a share every folder on the way of a path costs a round trip of its own, and
    // lists name their files folder by folder: paths side by side in one folder are asked
    // about by name in that folder, which the block opens once, from the nearest folder
    // above it that the block already has open. That holds at any width.
    const bool byFolder = fs_.answersOverTheWire(paths.empty() ? std::string() : paths.front());
    if (!byFolder && width <= UsableCores() && paths.size() < kLocalShareFrom) width = 1;
    lastWidth_ = width;
    const std::string* p = paths.data();
    Presence* a = answers.data();
    const bool refusedIsUnknown = refusals_ == Refusals::CouldNotTell;
    auto each = std::function<void(std::size_t)>([this, p, a, folders, refusedIsUnknown](std::size_t k) {
        const Presence answer = PresenceOf(fs_, p[k], folders);
        a[k] = refusedIsUnknown ? answer.asUnknownIfRefused() : answer;
    });
    if (!byFolder) {
        if (width < 2) {
            for (std::size_t k = 0; k < paths.size(); ++k) each(k);
        } else {
            spread_.start(paths.size(), width, std::move(each));
        }
        return;
    }
    kept_.clear();
    runs_.clear();
    answers_ = a;
    count_ = paths.size();
    for (std::size_t k = 0; k < paths.size();) {
        const std::size_t slash = FolderEnd(paths[k]);
        std::size_t end = k + 1;
        if (slash != std::string::npos)
            while (end < paths.size() && FolderEnd(paths[end]) == slash &&
                   paths[end].compare(0, slash + 1, paths[k], 0, slash + 1) == 0)
                ++end;
        runs_.push_back({k, end, slash});
        k = end;
    }
    std::exception_ptr* f = failures.data();
    const auto inFolder = [this, p, a, f, folders, each, refusedIsUnknown](std::size_t r) {
        const Run& run = runs_[r];
        if (run.slash == std::string::npos) return each(run.begin);
        try {
            fs_.testInFolder(folders, p[run.begin].substr(0, run.slash), p + run.begin,
                             run.end - run.begin, a + run.begin, kept_);
            if (refusedIsUnknown)
                for (std::size_t k = run.begin; k < run.end; ++k) a[k] = a[k].asUnknownIfRefused();
        } catch (...) {
            std::fill(f + run.begin, f + run.end, std::current_exception());
            std::fill(a + run.begin, a + run.end, Presence::absent());
        }
    };
    if (width < 2) {
        for (std::size_t r = 0; r < runs_.size(); ++r) inFolder(r);
        return;
    }
    spread_.start(runs_.size(), width, inFolder);
}

}  // namespace tally
