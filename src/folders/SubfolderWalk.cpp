#include "folders/SubfolderWalk.h"

#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/ExistenceTests.h"
#include "platform/DescriptorBudget.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/PathSyntax.h"
#include "platform/QuestionPool.h"
#include "platform/RuntimeError.h"
#include "platform/Yield.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace tally {
namespace {

#ifdef _WIN32
// A path of 260 characters or more is not walked, nor a name of as many.
constexpr std::size_t kPathLimit = 260;
constexpr std::size_t kNameLimit = 259;
#else
// The platform's own limits stand where the walk was first written for 260 characters.
constexpr std::size_t kPathLimit = PATH_MAX;
constexpr std::size_t kNameLimit = NAME_MAX;
#endif

// Line labels of the routine's trapped statements, in the order in which they stand.
enum Line : int {
    kPresenceTest = 104,  // a given folder that the file system could not tell is there
    kEntryTest = 112,    // a folder's attributes, read and compared before it is entered
    kListing = 116,      // a folder that could not be listed, for a reason the walk cannot pass over
    kEntryKind = 118,    // an entry of a listing whose type or link target could not be told
    kNameScreen = 120,   // a sub-folder whose name the screen leaves out
    kPathLength = 122,   // a sub-folder whose path or name is too long to be gathered
    kMergeTest = 134,    // the same test on a gathered folder that was not entered
    kMergeAppend = 136,  // a gathered folder joins the collection
};

enum class Test : unsigned char { NotMade, Passed, Refused, Failed };

struct Folder {
    std::string path;  // ends with "/"
    // The folder it was found in, while that is kept open (one of the descriptors the
    // budget leaves for kept folders): it is opened relative to it.
    std::shared_ptr<FolderHandle> parent;
    // A symbolic link that a listing found: kept as a folder, never entered.
    bool throughLink = false;
    bool present = false;
    bool removed = false;
    Test entry = Test::NotMade;
    bool listed = false;
    bool listingFailed = false;  // and the walk said so, where it had to
    // The files of the listing, when the caller wants them.
    std::vector<std::string> files;
    std::vector<UnansweredName> unansweredFiles;
    std::vector<std::string> skippedFiles;
    std::vector<std::string> tooLongFiles;
};
using Level = std::vector<Folder>;

// What the file system answered about one folder of a level, asked ahead of the loop that
// goes through the level: everything that loop may ask about the folder, each at most once.
struct Answers {
    bool present = false;
    int presenceError = 0;              // the file system could not tell whether it is there
    bool mayEnter = false;
    std::exception_ptr entryFailure;    // raised by the entry test
    std::exception_ptr listingFailure;  // raised by the listing
    FolderListing contents;
    std::shared_ptr<FolderHandle> open;  // the folder, kept open for those below it
};

// The last component of a folder path that ends with "/": the name its parent listed.
std::string NameOf(const std::string& path) {
    const std::size_t end = path.size() - 1;
    const std::size_t slash = LastSeparator(path, end);
    return path.substr(slash + 1, end - slash - 1);
}

// How far the questions run ahead of the loop: enough to keep every question in flight
// busy, few enough that the listings waiting for their turn stay small.
std::size_t AheadFor(unsigned width) { return std::max<std::size_t>(8, std::size_t{width} * 4); }

// What the listings asked ahead may hold at most, a folder of a million files included:
// beyond it only the folder the loop waits for is asked.
constexpr std::size_t kAheadBytes = std::size_t{32} << 20;

std::size_t BytesHeld(const Answers& answer) {
    std::size_t bytes = sizeof answer + answer.contents.entries.capacity() * sizeof(FolderEntry) +
                        answer.contents.files.capacity() * sizeof(std::string);
    for (const FolderEntry& entry : answer.contents.entries) bytes += entry.name.capacity();
    for (const std::string& file : answer.contents.files) bytes += file.capacity();
    for (const UnansweredName& name : answer.contents.unansweredFiles) bytes += sizeof name + name.name.capacity();
    return bytes;
}

// The drop rule removes the first entry of the level that equals the failing folder. That
// is the failing folder itself unless a folder was given twice, so the index that finds it
// is built only at a level's first removal and a walk without failures never pays for it.
class FirstEqual {
public:
    explicit FirstEqual(Level& level) : level_(level) {}

    void remove(const std::string& path) {
        if (!built_) build();
        const auto it = first_.find(path);
        if (it == first_.end()) return;
        const std::size_t index = it->second;
        level_[index].removed = true;
        if (next_[index] == kNone) first_.erase(it);
        else it->second = next_[index];
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void build() {
        built_ = true;
        next_.assign(level_.size(), kNone);
        for (std::size_t i = level_.size(); i-- > 0;) {
            if (level_[i].removed) continue;
            const auto [it, inserted] = first_.try_emplace(level_[i].path, i);
            if (!inserted) {
                next_[i] = it->second;
                it->second = i;
            }
        }
    }

    Level& level_;
    bool built_ = false;
    std::unordered_map<std::string_view, std::size_t> first_;
    std::vector<std::size_t> next_;  // the next equal entry after each one
};

int CurrentErrorNumber() {
    try {
        throw;
    } catch (const RuntimeError& e) {
        return e.number();
    } catch (...) {
        return 0;
    }
}

constexpr const char* kHiddenSystem = "a hidden system folder, not walked into";

// Why the name screen leaves a sub-folder out, or nothing when it takes it.
const char* ScreenedOut(const std::string& name, bool anyName) {
    if (anyName) return nullptr;
    if (name.find('?') != std::string::npos) return "its name holds \"?\"";
    if (!HasInvalidNameCharacters(name)) return nullptr;
    for (std::size_t k = 0; k < name.size(); ++k) {
        const auto byte = static_cast<unsigned char>(name[k]);
        if (byte < 32 || byte == 127) return "its name holds a control character";
        // U+0080..U+009F: the second control block, as UTF-8 spells it.
        if (byte == 0xC2 && k + 1 < name.size() && (static_cast<unsigned char>(name[k + 1]) & 0xE0) == 0x80)
            return "its name holds a control character";
    }
    return "its name is not valid UTF-8";
}

// The recursive form of this walk (one call per level, each re-testing everything below it
// when it merges) becomes a loop over levels that asks each question once; the order, the
// drop rule and the reports stay those of the recursive form.
class Walk {
public:
    // `withFiles`: the caller wants the files of the folders as well, found as
    // GetFolderFiles does, less those whose attribute value is `filesSkipping`.
    Walk(const WalkServices& with, bool withFiles, int filesSkipping, bool recurse)
        : with_(with), trap_(tags::GetSubDirectories2016, with.reporter), withFiles_(withFiles),
          filesSkipping_(filesSkipping), recurse_(recurse) {}

    // Tests and lists every folder of one level, gathering the level below into `next`.
    // The questions are asked ahead, many at once where the file system answers that way;
    // the loop takes the answers in the level's order and does exactly what it would have
    // done asking them itself, reports and yields included.
    void enterLevel(Level& level, bool given, Level& next) {
        if (level.empty()) return;
        // Decided once, from the first folder given: asking the file system again at every
        // level costs a lookup of every name of a deep level's path on a share.
        if (width_ == 0)
            width_ = with_.fs.allowsConcurrentTests()
                         ? std::clamp(with_.fs.questionsInFlight(level.front().path), 1u,
                                      DescriptorBudget::shared().widthCap())
                         : 1;
        const unsigned width = width_;
        std::vector<Answers> answers(std::min(level.size(), AheadFor(width)));
        AskAhead ahead(level.size(), width, answers.size(), kAheadBytes, [&](std::size_t k) {
            Answers& answer = answers[k % answers.size()];
            ask(level[k], given, answer);
            return BytesHeld(answer);
        });

        FirstEqual firstEqual(level);
        // Until the first folder of the level passes the entry test, a failure is reported
        // and the walk goes on into the guarded statements; from then on, the drop rule.
        bool dropRule = false;
        for (std::size_t k = 0; k < level.size(); ++k) {
            ahead.await(k);
            Folder& folder = level[k];
            Answers& answer = answers[k % answers.size()];
            // Once used, the answer holds nothing: the folder kept open stays only with the
            // folders gathered below it, and the listing's memory is given back.
            struct LetGo {
                Answers& answer;
                ~LetGo() { answer = Answers(); }
            } letGo{answer};
            const auto mayEnter = [&] {
                if (answer.entryFailure) std::rethrow_exception(answer.entryFailure);
                return answer.mayEnter;
            };
            folder.present = answer.present;
            if (answer.presenceError) reportUnanswered(folder.path, answer.presenceError);
            if (!folder.present || SystemLength(folder.path) >= kPathLimit) continue;
            with_.yield.yield();
            const ErrorTrap::Concerning about(trap_, folder.path);
            if (!dropRule) {
                folder.entry = trap_.test(kEntryTest, mayEnter) ? Test::Passed : Test::Refused;
            } else {
                try {
                    folder.entry = mayEnter() ? Test::Passed : Test::Refused;
                } catch (...) {
                    folder.entry = Test::Failed;
                    applyDropRule(firstEqual, folder.path, kEntryTest);
                    continue;
                }
            }
            // A descent that found a link where the folder was: the link it is now.
            if (answer.contents.isLink) folder.throughLink = true;
            // A gathered folder not entered is told when the merge leaves it out; a given
            // one stays, but nothing below it is gathered.
            if (given && folder.entry == Test::Refused) leftOut(folder.path, kHiddenSystem, kEntryTest);
            if (folder.entry != Test::Passed || folder.throughLink) continue;
            dropRule = true;
            // Entries are meant to end with "/"; one that does not still gives true paths.
            const std::string separator = IsSeparator(folder.path.back()) ? "" : std::string(1, kSeparator);
            try {
                if (answer.listingFailure) std::rethrow_exception(answer.listingFailure);
                for (const FolderEntry& entry : answer.contents.entries) {
                    if (entry.error != 0) {
                        // One entry the file system could not tell about sinks nothing
                        // else: it is reported by its own path and the walk goes on.
                        reportUnanswered(folder.path + separator + entry.name, entry.error, kEntryKind);
                        continue;
                    }
                    if (!entry.isDirectory) continue;
                    with_.yield.yield();
                    if (entry.name == "." || entry.name == "..") continue;
                    Folder below;
                    below.path = folder.path + separator + entry.name + kSeparator;
                    if (SystemLength(entry.name) > kNameLimit) {
                        leftOut(below.path, "its name is longer than the system allows", kPathLength);
                        continue;
                    }
                    if (const char* reason = ScreenedOut(entry.name, with_.anyName)) {
                        leftOut(below.path, reason, kNameScreen);
                        continue;
                    }
                    below.throughLink = entry.isLink;
                    below.present = SystemLength(below.path) < kPathLimit;
                    if (!below.present) leftOut(below.path, "its path is longer than the system allows", kPathLength);
                    if (!entry.isLink) below.parent = answer.open;
                    next.push_back(std::move(below));
                }
                if (withFiles_) {
                    folder.files = std::move(answer.contents.files);
                    folder.unansweredFiles = std::move(answer.contents.unansweredFiles);
                    folder.skippedFiles = std::move(answer.contents.skippedFiles);
                    folder.tooLongFiles = std::move(answer.contents.tooLongFiles);
                    folder.listed = true;
                }
            } catch (...) {
                folder.listingFailed = true;
                applyDropRule(firstEqual, folder.path, kListing);
            }
        }
    }

    // The merge: the gathered folders of one level that still exist and pass the entry
    // test join `out`; those that failed at listing are gone already.
    void keep(Level& level, Level& out) {
        for (Folder& folder : level) {
            if (folder.removed || !folder.present) continue;
            bool kept = folder.entry == Test::Passed;
            if (folder.entry == Test::NotMade || folder.entry == Test::Failed) {
                with_.yield.yield();
                const ErrorTrap::Concerning about(trap_, folder.path);
                kept = trap_.test(kMergeTest, [&] { return mayEnter(folder.path); });
            }
            if (!kept) leftOut(folder.path, kHiddenSystem, kMergeTest);
            if (kept) trap_.step(kMergeAppend, [&] { out.push_back(std::move(folder)); });
        }
    }

private:
    // Everything the loop of enterLevel() may ask about `folder`, asked on a worker. The
    // listing is asked also when the entry test fails, as a failing test that is reported
    // lets the walk go on into the folder.
    void ask(Folder& folder, bool given, Answers& answer) {
        answer = Answers();
        // Only this question uses the parent: it is let go when the question is answered.
        const std::shared_ptr<FolderHandle> parent = std::move(folder.parent);
        if (given) {
            const Presence presence = PresenceOf(with_.fs, folder.path, true);
            answer.present = presence.isPresent();
            answer.presenceError = presence.error();
        } else {
            answer.present = SystemLength(folder.path) < kPathLimit;
        }
        if (!answer.present || SystemLength(folder.path) >= kPathLimit) return;
        try {
            answer.mayEnter = mayEnter(folder.path);
        } catch (...) {
            answer.entryFailure = std::current_exception();
        }
        if ((!answer.mayEnter && !answer.entryFailure) || folder.throughLink) return;
        // Folders below are opened relative to this one while the budget allows; the
        // folders beyond it are opened by their path. A gathered folder is opened without
        // following a link: one swapped for a link since its parent was listed is never
        // entered.
        try {
            ListingRequest request;
            request.path = folder.path;
            request.parent = parent.get();
            if (parent) request.name = NameOf(folder.path);
            request.descent = !given;
            request.withFiles = withFiles_;
            request.skipAttributes = filesSkipping_;
            request.keepOpen = recurse_;
            answer.contents = with_.fs.listFolder(request);
        } catch (...) {
            answer.listingFailure = std::current_exception();
        }
        const bool hasFolders = std::any_of(answer.contents.entries.begin(), answer.contents.entries.end(),
                                            [](const FolderEntry& entry) { return entry.isDirectory && !entry.isLink; });
        if (hasFolders) answer.open = std::move(answer.contents.open);
        answer.contents.open.reset();
    }

    // The attribute values 22 and 1046 are compared whole; the root is always entered.
    // Both hold the system bit, so where nothing can carry it there is nothing to read.
    bool mayEnter(const std::string& path) {
        if (!with_.fs.maySetSystemAttribute()) return true;
        const int value = with_.fs.attributes(path);
        return (value != 22 && value != 1046) || IsRootPath(path);
    }

    // Called while the failure is being handled. A folder refused or gone is dropped, in
    // silence unless refusals are told; any other failure (a share that stopped answering,
    // a read error) keeps the folder and is reported with its path, so that a part of the
    // tree left out is never taken for a part that is not there.
    void applyDropRule(FirstEqual& firstEqual, const std::string& path, int label) {
        const int number = CurrentErrorNumber();
        const bool refused = number == errnum::PermissionDenied;
        if (refused || number == errnum::PathNotFound) firstEqual.remove(path);
        if ((refused && with_.refusalsTold) || (!refused && number != errnum::PathNotFound))
            trap_.step(label, [&] { RethrowAbout(path); });
    }

    // Not a failure: the walk goes on, but the caller hears of every folder a rule keeps out.
    void leftOut(const std::string& path, const char* reason, int label) {
        with_.reporter.leftOut(path, reason, tags::GetSubDirectories2016, label);
    }

    void reportUnanswered(const std::string& path, int error, int label = kPresenceTest) {
        trap_.step(label, [&] { throw systemError(error, path); });
    }

    const WalkServices& with_;
    ErrorTrap trap_;
    bool withFiles_;
    int filesSkipping_;
    bool recurse_;
    unsigned width_ = 0;  // questions in flight, once decided
};

// The walk's result: the given folders not removed, then the gathered ones kept.
Level WalkFolders(const WalkServices& with, const FolderCollection& folders, bool recurse, bool withFiles,
                  int filesSkipping) {
    if (folders.empty()) return {};
    // The descriptors free now, not when the process started: what ran out before (and
    // kept fewer folders since) is looked at again.
    DescriptorBudget::shared().refresh();
    Walk walk(with, withFiles, filesSkipping, recurse);
    Level given;
    given.reserve(folders.size());
    for (const std::string& path : folders) {
        given.emplace_back();
        given.back().path = path;
    }

    Level level;
    walk.enterLevel(given, true, level);
    Level gathered;
    while (!level.empty()) {
        Level next;
        if (recurse) walk.enterLevel(level, false, next);
        walk.keep(level, gathered);
        level = std::move(next);
    }
    std::erase_if(given, [](const Folder& folder) { return folder.removed; });
    given.reserve(given.size() + gathered.size());
    for (Folder& folder : gathered) given.push_back(std::move(folder));
    return given;
}

}  // namespace

void GetSubDirectories2016(const WalkServices& with, FolderCollection& folders, bool recurse) {
    Level result = WalkFolders(with, folders, recurse, false, -1);
    FolderCollection paths;
    paths.reserve(result.size());
    for (Folder& folder : result) paths.push_back(std::move(folder.path));
    folders = std::move(paths);
}

std::vector<WalkedFolder> WalkFoldersWithFiles(const WalkServices& with, const FolderCollection& folders,
                                               bool recurse, int skipAttributes) {
    std::vector<WalkedFolder> result;
    for (Folder& folder : WalkFolders(with, folders, recurse, true, std::max(skipAttributes, -1)))
        result.push_back({std::move(folder.path), folder.throughLink, folder.listed, folder.listingFailed,
                          std::move(folder.files), std::move(folder.unansweredFiles),
                          std::move(folder.skippedFiles), std::move(folder.tooLongFiles)});
    return result;
}

bool HasInvalidNameCharacters(const std::string& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* const end = p + name.size();
    while (p < end) {
        const unsigned char lead = *p;
        char32_t code = lead;
        std::size_t length = 1;
        if (lead >= 0x80) {
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                code = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                code = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                code = lead & 0x07;
            } else {
                return true;  // not the first byte of a sequence
            }
            if (static_cast<std::size_t>(end - p) < length) return true;
            for (std::size_t k = 1; k < length; ++k) {
                if ((p[k] & 0xC0) != 0x80) return true;
                code = (code << 6) | (p[k] & 0x3F);
            }
            const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
            if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return true;
        }
        if (code < 32 || code == 63 || (code >= 127 && code <= 159)) return true;
        p += length;
    }
    return false;
}

}  // namespace tally
