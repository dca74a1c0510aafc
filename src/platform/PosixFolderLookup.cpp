// PosixFileSystem::testInFolder: the names of a batch looked up in their folder, opened
// once from the nearest folder above it that the batch already holds.
#include "platform/PosixFileSystem.h"

#include "platform/DescriptorBudget.h"
#include "platform/FolderHandle.h"
#include "platform/PosixVolume.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace tally {
namespace {

struct KeptFolder {
    std::shared_ptr<FolderHandle> open;  // null: see failure
    int failure = 0;  // ENOENT or ENOTDIR: not there; anything else: ask by the whole path
};

// `folder` opened O_PATH, component by component from the nearest folder above it that
// `kept` holds, keeping each one opened on the way while the budget has room. No link is
// followed on the way (openat2's RESOLVE_NO_SYMLINKS): a path through a link is asked
// whole, so the kernel counts its links as it does for the whole path. Only the text is
// cut at its "/"; the kernel resolves every name, ".." included. Only "not there" is kept
// as a failure: a file system that did not answer is asked again.
KeptFolder OpenKeptFolder(SystemCalls& calls, int base, const std::string& folder, OpenFolders& kept) {
    if (folder.size() >= PATH_MAX) return {nullptr, ENAMETOOLONG};
    if (OpenFolders::Entry known; kept.find(folder, known)) return {known.open, known.failure};
    // The nearest folder up the text that is kept. "" stands for "/" in an absolute path,
    // and a relative path starts from `base` (the current folder, or the one set).
    const bool absolute = folder.empty() || folder.front() == '/';
    std::shared_ptr<FolderHandle> from;
    std::size_t done = 0;  // the text up to here is `from`
    for (std::size_t end = folder.size(); end > 0 && !from;) {
        const std::size_t slash = folder.rfind('/', end - 1);
        if (slash == std::string::npos) break;
        if (OpenFolders::Entry known; kept.find(std::string_view(folder).substr(0, slash), known)) {
            if (!known.open) return {nullptr, known.failure};
            from = known.open;
            done = slash;
        }
        end = slash;
    }
    // Each folder on the way is opened by one thread; the others that want it meanwhile
    // wait for it instead of asking the same.
    const auto step = [&](std::string_view text, const auto& open) -> int {
        OpenFolders::Entry known;
        if (!kept.claim(text, known)) {
            if (!known.open) return known.failure;
            from = known.open;
            return 0;
        }
        try {
            FolderHandle opened(calls, open(), false);
            const int failure = opened.isOpen() ? 0 : errno;
            const bool slot = failure == 0 && DescriptorBudget::shared().tryKeep();
            auto handle = std::make_shared<FolderHandle>(calls, opened.isOpen() ? opened.release() : -1, slot);
            if (failure == ENOENT || failure == ENOTDIR) {
                kept.keep(text, {nullptr, failure});
            } else if (failure == 0) {
                from = std::move(handle);
                if (slot) kept.keep(text, {from, 0});
                else kept.pass(text);
            } else {
                kept.pass(text);
                // Out of descriptors: the kept folders go as their questions end, fewer are
                // kept from now on, and the paths in this one are asked whole.
                if (failure == EMFILE || failure == ENFILE) {
                    DescriptorBudget::shared().exhausted();
                    kept.letGoOfOpen();
                }
            }
            return failure;
        } catch (...) {
            kept.pass(text);
            throw;
        }
    };
    if (!from && absolute) {
        if (const int failure = step("", [&] {
                return Uninterrupted([&] { return calls.open(AT_FDCWD, "/", O_PATH | O_DIRECTORY); });
            }))
            return {nullptr, failure};
    }
    while (done < folder.size()) {
        std::size_t begin = folder.find_first_not_of('/', done);
        if (begin == std::string::npos) break;
        std::size_t end = folder.find('/', begin);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(begin, end - begin);
        const int at = from ? from->fd() : base;
        if (const int failure = step(std::string_view(folder).substr(0, end), [&] {
                return Uninterrupted([&] { return calls.openFolderNoLinks(at, name.c_str()); });
            }))
            return {nullptr, failure};
        done = end;
    }
    return {from, 0};
}

}  // namespace

void PosixFileSystem::testInFolder(bool folders, const std::string& folder, const std::string* paths,
                                   std::size_t count, Presence* answers, OpenFolders& kept) {
    const bool hasNul = folder.find('\0') != std::string::npos;
    const KeptFolder at = hasNul ? KeptFolder{nullptr, ENOENT} : OpenKeptFolder(systemCalls(), base(), folder, kept);
    if (!at.open) {
        // Only a folder that is not there answers for the paths in it; anything else (a
        // link on the way, a file system that did not answer, no descriptors left) leaves
        // each path to be asked whole.
        if (at.failure == ENOENT || at.failure == ENOTDIR) {
            std::fill_n(answers, count, Presence::absent());
            return;
        }
        // A folder on a share that did not answer: its paths asked whole land below the
        // mount point once the share has gone, in the folder beneath it. A "yes" there
        // counts only from the share's own device; a "no" waits for the block's
        // confirmation of the share.
        const bool unanswered = at.failure != ELOOP && at.failure != EMFILE && at.failure != ENFILE &&
                                at.failure != ENAMETOOLONG && !Presence::IsRefusal(at.failure);
        const std::size_t share = unanswered && knowsShares() ? shareOf(folder) : 0;
        for (std::size_t k = 0; k < count; ++k) {
            answers[k] = presence(paths[k], folders);
            if (share && answers[k].isPresent() && !answersFromShare(paths[k], share))
                answers[k] = Presence::failed(at.failure);
        }
        return;
    }
    std::string withSlash;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& path = paths[k];
        // A path too long for the system is refused by it as a whole.
        if (path.find('\0') != std::string::npos || path.size() >= PATH_MAX) {
            answers[k] = presence(path, folders);
            continue;
        }
        // The name keeps any trailing "/", which asks for a folder as it does in the path;
        // a folder is asked with one, so that the lookup alone answers (no attributes
        // read: on a share, one round trip instead of two).
        const char* name = path.c_str() + folder.size() + 1;
        if (links() == Links::AsItself) {
            struct stat st;
            answers[k] = Uninterrupted([&] { return systemCalls().stat(at.open->fd(), name, st, AT_SYMLINK_NOFOLLOW); }) != 0
                             ? Presence::failed(errno)
                             : Presence::of(!folders || S_ISDIR(st.st_mode));
            continue;
        }
        if (folders && path.back() != '/') {
            withSlash.assign(name).push_back('/');
            name = withSlash.c_str();
        }
        answers[k] = Uninterrupted([&] { return systemCalls().access(at.open->fd(), name); }) == 0 ? Presence::present()
                                                                                           : Presence::failed(errno);
    }
}

}  // namespace tally
