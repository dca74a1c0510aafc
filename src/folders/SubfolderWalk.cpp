#include "folders/SubfolderWalk.h"

#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "platform/Yield.h"

#include <climits>
#include <string_view>
#include <unordered_map>

namespace tally {
namespace {

// The platform's own limits stand where the walk was first written for 260 characters.
constexpr std::size_t kPathLimit = PATH_MAX;
constexpr std::size_t kNameLimit = NAME_MAX;

// Line labels of the routine's trapped statements, in the order in which they stand.
enum Line : int {
    kEntryTest = 112,    // a folder's attributes, read and compared before it is entered
    kMergeTest = 134,    // the same test on a gathered folder that was not entered
    kMergeAppend = 136,  // a gathered folder joins the collection
};

enum class Test : unsigned char { NotMade, Passed, Refused, Failed };

struct Folder {
    std::string path;  // ends with "/"
    // A symbolic link that a listing found: kept as a folder, never entered.
    bool throughLink = false;
    bool present = false;
    bool removed = false;
    Test entry = Test::NotMade;
    bool listed = false;
    std::vector<FolderEntry> entries;  // the listing, when the caller keeps them
};
using Level = std::vector<Folder>;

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

bool AcceptName(const std::string& name) {
    return name.size() <= kNameLimit && !HasInvalidNameCharacters(name) &&
           name.find('?') == std::string::npos && name != "." && name != "..";
}

// The recursive form of this walk (one call per level, each re-testing everything below it
// when it merges) becomes a loop over levels that asks each question once; the order, the
// drop rule and the reports stay those of the recursive form.
class Walk {
public:
    Walk(const WalkServices& with, bool keepListings)
        : with_(with), trap_(tags::GetSubDirectories2016, with.reporter), keepListings_(keepListings) {}

    // Tests and lists every folder of one level, gathering the level below into `next`.
    void enterLevel(Level& level, bool given, Level& next) {
        FirstEqual firstEqual(level);
        // Until the first folder of the level passes the entry test, a failure is reported
        // and the walk goes on into the guarded statements; from then on, the drop rule.
        bool dropRule = false;
        for (Folder& folder : level) {
            // A gathered folder was a folder when its parent was listed a moment ago; only a
            // path too long to be used at all would make it fail the test now.
            folder.present = given ? FolderIsPresent(with_.fs, folder.path)
                                   : folder.path.size() < kPathLimit;
            if (!folder.present || folder.path.size() >= kPathLimit) continue;
            with_.yield.yield();
            if (!dropRule) {
                folder.entry = trap_.test(kEntryTest, [&] { return mayEnter(folder.path); })
                                   ? Test::Passed
                                   : Test::Refused;
            } else {
                try {
                    folder.entry = mayEnter(folder.path) ? Test::Passed : Test::Refused;
                } catch (...) {
                    folder.entry = Test::Failed;
                    applyDropRule(firstEqual, folder.path);
                    continue;
                }
            }
            if (folder.entry != Test::Passed || folder.throughLink) continue;
            dropRule = true;
            // Entries are meant to end with "/"; one that does not still gives true paths.
            const char* separator = folder.path.back() == '/' ? "" : "/";
            try {
                std::vector<FolderEntry> listing = with_.fs.listFolder(folder.path);
                for (const FolderEntry& entry : listing) {
                    if (!entry.isDirectory) continue;
                    with_.yield.yield();
                    if (!AcceptName(entry.name)) continue;
                    Folder below;
                    below.path = folder.path + separator + entry.name + '/';
                    below.throughLink = entry.isLink;
                    below.present = below.path.size() < kPathLimit;
                    next.push_back(std::move(below));
                }
                if (keepListings_) {
                    folder.entries = std::move(listing);
                    folder.listed = true;
                }
            } catch (...) {
                applyDropRule(firstEqual, folder.path);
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
                kept = trap_.test(kMergeTest, [&] { return mayEnter(folder.path); });
            }
            if (kept) trap_.step(kMergeAppend, [&] { out.push_back(std::move(folder)); });
        }
    }

private:
    // The attribute values 22 and 1046 are compared whole; the root is always entered.
    // Both hold the system bit, so where nothing can carry it there is nothing to read.
    bool mayEnter(const std::string& path) {
        if (!with_.fs.maySetSystemAttribute()) return true;
        const int value = with_.fs.attributes(path);
        return (value != 22 && value != 1046) || with_.fs.isRoot(path);
    }

    // Called while the failure is being handled.
    static void applyDropRule(FirstEqual& firstEqual, const std::string& path) {
        const int number = CurrentErrorNumber();
        if (number == errnum::PermissionDenied || number == errnum::PathNotFound)
            firstEqual.remove(path);
    }

    const WalkServices& with_;
    ErrorTrap trap_;
    bool keepListings_;
};

// The walk's result: the given folders not removed, then the gathered ones kept.
Level WalkFolders(const WalkServices& with, const FolderCollection& folders, bool recurse,
                  bool keepListings) {
    if (folders.empty()) return {};
    Walk walk(with, keepListings);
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
    Level result = WalkFolders(with, folders, recurse, false);
    FolderCollection paths;
    paths.reserve(result.size());
    for (Folder& folder : result) paths.push_back(std::move(folder.path));
    folders = std::move(paths);
}

std::vector<WalkedFolder> WalkFoldersWithListings(const WalkServices& with,
                                                  const FolderCollection& folders, bool recurse) {
    std::vector<WalkedFolder> result;
    for (Folder& folder : WalkFolders(with, folders, recurse, true))
        result.push_back({std::move(folder.path), folder.throughLink, folder.listed, std::move(folder.entries)});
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
