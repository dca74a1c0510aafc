/*
 * Checks GetSubDirectories2016, which extends a FolderCollection in place. The given entries come
 * first, except any the drop rule removes, then the gathered sub-folders breadth first and grouped
 * by parent, each ending in "/". Walker runs the same walk over the real PosixFileSystem or over
 * FakeFileSystem with injected listing and attribute faults, and QueueOrder gives the plain
 * breadth-first order to compare against. The tests cover links kept but not entered, the name
 * screen and its notices, depth and path-length limits, attribute-based exclusion and which
 * failure numbers drop a folder silently or get reported, and folders vanishing mid-walk.
 * WalkFoldersWithFiles and the seen flags are held to the same walk.
 */
#include "folders/SubfolderWalk.h"

#include "app/ErrorTags.h"
#include "platform/PosixFileSystem.h"
#include "support/FakeFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/Fakes.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::CountingYield;
using testing::FakeFileSystem;
using testing::RecordingReporter;
using testing::TempTree;

// One Walker serves several runs in a test, and its yield count and reporter add up across all of
// them; checks made after repeated runs see the totals.
struct Walker {
    PosixFileSystem posix;
    FakeFileSystem fake;
    CountingYield yield;
    RecordingReporter reporter;

    // The collection is taken by value, extended in place by the walk and handed back.
    FolderCollection run(FileSystem& fs, FolderCollection folders, bool recurse = true) {
        GetSubDirectories2016({fs, yield, reporter}, folders, recurse);
        return folders;
    }
};

// A plain breadth-first queue over a real tree without links: what the walk must give.
FolderCollection QueueOrder(FolderCollection given) {
    // Walks by index because push_back invalidates iterators. Folders appended during the loop are
    // listed in turn, which gives breadth-first order.
    PosixFileSystem fs;
    for (std::size_t i = 0; i < given.size(); ++i)
        for (const FolderEntry& entry : fs.listFolder(ListingRequest{given[i]}).entries)
            if (entry.isDirectory) given.push_back(given[i] + entry.name + "/");
    return given;
}

FolderCollection Sorted(FolderCollection folders) {
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Every gathered path ends in "/", so each level down adds one to the count.
std::size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '/'); }

TEST(SubfolderWalk, GivesTheGivenFoldersThenEachLevelGroupedByParent) {
    TempTree tree;
    for (const char* folder : {"A/B/D", "A/B/E/G", "A/C/F", "A/C/H", "A/I", "X/Y/Z"}) tree.folder(folder);
    tree.file("A/B/file.txt");
    tree.file("A/C/F/other");
    const FolderCollection given{tree.path("A") + "/", tree.path("X") + "/"};

    Walker walker;
    const FolderCollection result = walker.run(walker.posix, given);
    EXPECT_EQ(result, QueueOrder(given));
    ASSERT_EQ(result.size(), 12u);
    EXPECT_EQ(result[0], given[0]);
    EXPECT_EQ(result[1], given[1]);
    // After the given entries, depth never decreases.
    EXPECT_TRUE(std::is_sorted(result.begin() + 2, result.end(),
                               [](const auto& a, const auto& b) { return Depth(a) < Depth(b); }));
    // The folders that may carry the system attribute read it for every folder: same walk.
    EXPECT_EQ(walker.run(walker.fake, given), result);
    // The reporter holds both runs, so this shows neither the real nor the fake walk reported
    // anything.
    EXPECT_TRUE(walker.reporter.reports.empty());
    // One yield at least for every folder entered.
    EXPECT_GE(walker.yield.count, static_cast<int>(result.size()));
}

TEST(SubfolderWalk, WithoutRecurseGathersTheDirectSubFoldersOnly) {
    TempTree tree;
    for (const char* folder : {"A/B/D", "A/C", "X/Y/Z"}) tree.folder(folder);
    const FolderCollection given{tree.path("A") + "/", tree.path("X") + "/"};
    FolderCollection expected;
    // Both given folders sit directly under the root, so given[0]'s depth serves as the limit for
    // both.
    for (const std::string& folder : QueueOrder(given))
        if (Depth(folder) <= Depth(given[0]) + 1) expected.push_back(folder);

    Walker walker;
    EXPECT_EQ(walker.run(walker.posix, given, false), expected);
    EXPECT_EQ(walker.run(walker.fake, given, false), expected);
}

TEST(SubfolderWalk, AGivenEntryWithoutItsSeparatorStillGivesTruePaths) {
    TempTree tree;
    tree.folder("A/B");
    Walker walker;
    // The given entry stays without a separator, while its child is built with one, as "A" +
    // "/B/".
    EXPECT_EQ(walker.run(walker.posix, {tree.path("A")}), (FolderCollection{tree.path("A"), tree.path("A/B/")}));
}

TEST(SubfolderWalk, AnEmptyCollectionStaysEmpty) {
    Walker walker;
    EXPECT_TRUE(walker.run(walker.posix, {}).empty());
    // Nothing to walk means no yield.
    EXPECT_EQ(walker.yield.count, 0);
}

TEST(SubfolderWalk, AGivenEntryThatIsNoFolderStaysAndAddsNothing) {
    TempTree tree;
    const std::string file = tree.file("file.txt") + "/";
    const std::string missing = tree.path("missing") + "/";
    const std::string withNul = tree.folder("real") + std::string("\0/", 2);
    Walker walker;
    // All four entries stay in place, the repeated missing one too, and nothing is gathered from
    // any of them.
    EXPECT_EQ(walker.run(walker.posix, {missing, file, withNul, missing}),
              (FolderCollection{missing, file, withNul, missing}));
}

TEST(SubfolderWalk, SymbolicLinksToFoldersAreKeptButNeverEntered) {
    TempTree tree;
    tree.folder("top/real/inner");
    tree.file("top/real/file.txt");
    tree.folder("other/deep");
    tree.symlink("top/loop", "..");
    tree.symlink("top/real/up", "../..");
    tree.symlink("top/elsewhere", tree.path("other"));
    tree.symlink("top/dangling", "nothing-here");
    tree.symlink("top/filelink", "real/file.txt");
    const std::string top = tree.path("top") + "/";

    Walker walker;
    const FolderCollection result = walker.run(walker.posix, {top});
    // Links to folders appear as "name/" but nothing below them is gathered. The dangling link and
    // the link to a file do not appear.
    EXPECT_EQ(Sorted(result), Sorted({top, top + "real/", top + "loop/", top + "elsewhere/",
                                      top + "real/inner/", top + "real/up/"}));
    EXPECT_EQ(walker.run(walker.fake, {top}), result);

    // The same walk with its files: the links are marked and have none.
    const std::vector<WalkedFolder> walked =
        WalkFoldersWithFiles({walker.posix, walker.yield, walker.reporter}, {top}, true, -1);
    ASSERT_EQ(walked.size(), result.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE(result[i]);
        EXPECT_EQ(walked[i].path, result[i]);
        const bool link = result[i] == top + "loop/" || result[i] == top + "elsewhere/" ||
                          result[i] == top + "real/up/";
        EXPECT_EQ(walked[i].throughLink, link);
        // A folder reached through a link is marked as such and is never listed.
        EXPECT_EQ(walked[i].listed, !link);
        if (result[i] == top + "real/") {
            // inner and up are a folder and a link, so the only file of real is file.txt.
            EXPECT_EQ(walked[i].files, FolderCollection{"file.txt"});
        }
    }

    // A link given by the caller is the folder asked for, and is entered.
    EXPECT_EQ(walker.run(walker.posix, {top + "elsewhere/"}),
              (FolderCollection{top + "elsewhere/", top + "elsewhere/deep/"}));
}

TEST(SubfolderWalk, SubFoldersWithUnusableNamesAreLeftOutWithAllBelowThem) {
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"plain", true},
        {"with space", true},
        {"caf\xC3\xA9", true},
        {"nbsp\xC2\xA0", true},
        {"smile\xF0\x9F\x98\x80", true},
        {std::string(255, 'n'), true},
        {"ctl\x01", false},
        {"tab\t", false},
        {"new\nline", false},
        {"what?", false},
        {"del\x7F", false},
        {"c1\xC2\x85", false},
        {"bad\xFF", false},
        {"cut\xC3", false},
        {"overlong\xC0\xAF", false},
        {"surrogate\xED\xA0\x80", false},
    };
    TempTree tree;
    // Each name has an inner folder, so leaving a name out can be seen to take everything below it
    // too.
    for (const auto& c : cases) tree.folder("top/" + c.name + "/inner");
    const std::string top = tree.path("top") + "/";
    Walker walker;
    const FolderCollection result = walker.run(walker.posix, {top});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool found = std::find(result.begin(), result.end(), top + c.name + "/") != result.end();
        const bool innerFound =
            std::find(result.begin(), result.end(), top + c.name + "/inner/") != result.end();
        EXPECT_EQ(found, c.kept);
        EXPECT_EQ(innerFound, c.kept);
    }
}

TEST(SubfolderWalk, NameScreen) {
    const struct {
        std::string name;
        bool invalid;
    } cases[] = {
        {"", false},
        {" !\"#$%&'()*+,-./09:;<=>@AZ[\\]^_`az{|}~", false},
        {"\xC2\xA0\xC3\xBF\xE2\x82\xAC\xF4\x8F\xBF\xBF", false},  // 160, 255, 8364, 0x10FFFF
        {std::string(1, '\0'), true},
        {"\x1F", true},
        {"?", true},
        {"\x7F", true},
        {"\xC2\x80", true},
        {"\xC2\x9F", true},
        {"\x80", true},
        {"\xF4\x90\x80\x80", true},  // beyond U+10FFFF
        {"\xE0\x80\xBF", true},      // overlong
        {"\xF0\x8F\xBF\xBF", true},  // overlong
        {"\xE2\x82", true},          // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        // The empty name passes the screen; a single NUL byte does not.
        EXPECT_EQ(HasInvalidNameCharacters(c.name), c.invalid);
    }
}

// A chain of folders built and removed through open folders, so that it can be deeper
// than any path may be long.
class FolderChain {
public:
    // Builds by mkdirat and openat on the folder just opened, never by full path, so the chain can
    // be deeper than PATH_MAX allows.
    FolderChain(const std::string& root, const std::string& name, int levels) : name_(name) {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
        // Stops at the first level that cannot be opened; built_ counts only levels whose folder
        // was opened.
        for (int i = 0; i < levels && fd >= 0; ++i) {
            ::mkdirat(fd, name.c_str(), 0755);
            const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = below;
            ++built_;
        }
        if (fd >= 0) ::close(fd);
        // The root is kept open so the destructor can reach the chain without building any long
        // path.
        root_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    }
    ~FolderChain() {
        removeBelow(root_, built_);
        ::close(root_);
    }
    int built() const { return built_; }

private:
    // Removes the deepest level first, since AT_REMOVEDIR removes only an empty folder. When a
    // level cannot be opened, removing it is still tried. The recursion is as deep as the chain.
    void removeBelow(int fd, int levels) {
        if (levels == 0) return;
        const int below = ::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY);
        if (below >= 0) {
            removeBelow(below, levels - 1);
            ::close(below);
        }
        ::unlinkat(fd, name_.c_str(), AT_REMOVEDIR);
    }
    std::string name_;
    int root_ = -1;
    int built_ = 0;
};

TEST(SubfolderWalk, AThousandLevelsDeepNeedNoStack) {
    TempTree tree;
    FolderChain chain(tree.root(), "d", 1001);
    ASSERT_EQ(chain.built(), 1001);
    Walker walker;
    const FolderCollection result = walker.run(walker.posix, {tree.path("d") + "/"});
    // One entry per level, none cut short at 1001 levels.
    ASSERT_EQ(result.size(), 1001u);
    // Each entry is its predecessor plus "d/", so the walk gave the levels in order.
    for (std::size_t i = 1; i < result.size(); ++i) ASSERT_EQ(result[i], result[i - 1] + "d/");
}

TEST(SubfolderWalk, StopsWhereThePathsWouldOutgrowTheSystemLimit) {
    TempTree tree;
    const std::string start = tree.folder("chain") + "/";
    const std::string name(50, 'c');
    // A chain of 100 levels whose names are 50 bytes each, adding 51 bytes per level with the
    // separator.
    FolderChain chain(start, name, 100);
    ASSERT_EQ(chain.built(), 100);
    Walker walker;
    const FolderCollection result = walker.run(walker.posix, {start});
    std::size_t usable = 1;
    while (start.size() + usable * (name.size() + 1) < PATH_MAX) ++usable;
    EXPECT_EQ(result.size(), usable);
    for (const std::string& folder : result) EXPECT_LT(folder.size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_TRUE(walker.reporter.reports.empty());
    // The one folder just beyond the limit is told, with all below it.
    ASSERT_EQ(walker.reporter.leftOuts.size(), 1u);
    EXPECT_EQ(walker.reporter.leftOuts[0].path, result.back() + name + "/");
    EXPECT_EQ(walker.reporter.leftOuts[0].reason, "its path is longer than the system allows");
    EXPECT_EQ(walker.reporter.leftOuts[0].tag, tags::GetSubDirectories2016);
}

TEST(SubfolderWalk, HiddenSystemFoldersAreNeitherEnteredNorKept) {
    TempTree tree;
    for (const char* folder : {"top/sys/in", "top/junction/in", "top/hidden/in", "top/plain/in"})
        tree.folder(folder);
    const std::string top = tree.path("top") + "/";
    Walker walker;
    // The fake gives each folder an attribute value. The folders given 22 and 1046 are left out
    // with everything below them, while 18 and 20 stay.
    walker.fake.attributeValues[top + "sys/"] = 22;
    walker.fake.attributeValues[top + "junction/"] = 1046;
    walker.fake.attributeValues[top + "hidden/"] = 18;
    walker.fake.attributeValues[top + "plain/"] = 16 + 4;

    EXPECT_EQ(Sorted(walker.run(walker.fake, {top})),
              Sorted({top, top + "hidden/", top + "hidden/in/", top + "plain/", top + "plain/in/"}));
    // Given, such a folder stays but is not entered.
    EXPECT_EQ(walker.run(walker.fake, {top + "sys/"}), (FolderCollection{top + "sys/"}));
    // Without recursion, the given folder still stays and is still not entered.
    EXPECT_EQ(walker.run(walker.fake, {top + "sys/"}, false), (FolderCollection{top + "sys/"}));

    // Each is told, once a walk: the gathered ones with all below them, the given one as
    // not walked into.
    std::vector<std::string> told;
    for (const auto& left : walker.reporter.leftOuts) {
        EXPECT_EQ(left.reason, "a hidden system folder, not walked into");
        told.push_back(left.path);
    }
    // Four notices in total: two from the first walk and one from each of the two given-folder
    // runs.
    ASSERT_EQ(told.size(), 4u);
    // The first walk's two notices follow the listing's order, which is not fixed, so only they
    // are sorted.
    std::sort(told.begin(), told.begin() + 2);  // the first walk's, in the listing's order
    EXPECT_EQ(told, (std::vector<std::string>{top + "junction/", top + "sys/", top + "sys/", top + "sys/"}));
    EXPECT_TRUE(walker.reporter.reports.empty());
}

TEST(SubfolderWalk, TellsEveryFolderTheNameScreenLeavesOutAndWithAnyNameLeavesOutNone) {
    TempTree tree;
    const std::string top = tree.folder("top") + "/";
    const struct {
        std::string name;
        // A null reason marks the one name that passes the screen.
        const char* reason;  // without anyName
    } cases[] = {
        {"new\nline", "its name holds a control character"},
        {"tab\there", "its name holds a control character"},
        {"c1\xC2\x85", "its name holds a control character"},
        {"latin1-\xE9t\xE9", "its name is not valid UTF-8"},
        {"what?", "its name holds \"?\""},
        {"plain \xC3\xA9t\xC3\xA9", nullptr},
    };
    FolderCollection kept{top};
    std::vector<std::string> keptBelow;
    for (const auto& c : cases) {
        // Made with mkdir directly so the names reach the file system byte for byte.
        ASSERT_EQ(::mkdir((top + c.name).c_str(), 0755), 0) << c.name;
        ASSERT_EQ(::mkdir((top + c.name + "/below").c_str(), 0755), 0) << c.name;
        tree.file("top/" + c.name + "/below/file");
    }
    for (const bool anyName : {false, true}) {
        SCOPED_TRACE(anyName ? "any name" : "screened");
        Walker walker;
        FolderCollection folders{top};
        // The fourth member is anyName; when true, the walk screens no names.
        GetSubDirectories2016({walker.posix, walker.yield, walker.reporter, anyName}, folders, true);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.name));
            // A folder is screened out only when anyName is false and its case has a reason.
            const bool screened = !anyName && c.reason;
            const std::string folder = top + c.name + "/";
            const auto count = std::count(folders.begin(), folders.end(), folder);
            EXPECT_EQ(count, screened ? 0 : 1);
            EXPECT_EQ(std::count(folders.begin(), folders.end(), folder + "below/"), screened ? 0 : 1);
            const auto told = std::find_if(walker.reporter.leftOuts.begin(), walker.reporter.leftOuts.end(),
                                           [&](const auto& left) { return left.path == folder; });
            ASSERT_EQ(told != walker.reporter.leftOuts.end(), screened);
            if (screened) {
                EXPECT_EQ(told->reason, c.reason);
                EXPECT_EQ(told->tag, tags::GetSubDirectories2016);
            }
        }
        // One notice for each folder left out, none for what is below it, and no failure.
        EXPECT_EQ(walker.reporter.leftOuts.size(), anyName ? 0u : std::size(cases) - 1);
        // With any name: top plus each of the six folders and its below, 1 + 2 × 6 = 13. Screened:
        // top plus the one passing folder and its below, 3.
        EXPECT_EQ(folders.size(), anyName ? 1 + 2 * std::size(cases) : 3u);
        EXPECT_TRUE(walker.reporter.reports.empty());

        // The files of the same walk: the same folders, the same notices.
        RecordingReporter withFiles;
        const std::vector<WalkedFolder> walked =
            WalkFoldersWithFiles({walker.posix, walker.yield, withFiles, anyName}, {top}, true, -1);
        ASSERT_EQ(walked.size(), folders.size());
        // The walk with files must give the same notices for the same paths in the same order.
        ASSERT_EQ(withFiles.leftOuts.size(), walker.reporter.leftOuts.size());
        for (std::size_t i = 0; i < withFiles.leftOuts.size(); ++i)
            EXPECT_EQ(withFiles.leftOuts[i].path, walker.reporter.leftOuts[i].path);
    }
}

TEST(SubfolderWalk, TheRootIsEnteredWhateverItsAttributes) {
    // The root's folders are those of a tree of the test's.
    TempTree tree;
    tree.folder("usr");
    tree.folder("etc");
    tree.file("file");
    Walker walker;
    // The root path "//" is sent to the test's tree, so the walk of the root lists only usr, etc
    // and a file.
    walker.fake.calls.redirects["//"] = tree.root() + "/";
    // The root carries the value 22 yet is entered, recursing or not.
    walker.fake.attributeValues["//"] = 22;
    EXPECT_EQ(Sorted(walker.run(walker.fake, {"//"})), (FolderCollection{"//", "//etc/", "//usr/"}));
    EXPECT_EQ(Sorted(walker.run(walker.fake, {"//"}, false)), (FolderCollection{"//", "//etc/", "//usr/"}));
    // The same value on a gathered folder leaves that folder out.
    walker.fake.attributeValues["//usr/"] = 22;
    EXPECT_EQ(walker.run(walker.fake, {"//"}), (FolderCollection{"//", "//etc/"}));
}

TEST(SubfolderWalk, AFolderThatCannotBeListedIsDroppedFor70And76OnlyAndReportedOtherwise) {
    const struct {
        const char* what;
        std::vector<std::string> given;
        std::map<std::string, int> failing;
        std::vector<std::string> expected;
        std::vector<std::string> reported;  // the folders named by reports at the listing's line
    } cases[] = {
        {"refused", {"A/"}, {{"A/", 70}}, {}, {}},
        {"not found", {"A/"}, {{"A/", 76}}, {}, {}},
        {"other failure", {"A/"}, {{"A/", 75}}, {"A/"}, {"A/"}},
        {"the others go on", {"A/", "B/", "C/"}, {{"A/", 70}, {"C/", 76}}, {"B/", "B/b/"}, {}},
        {"a gathered folder", {"A/"}, {{"A/a/", 70}}, {"A/"}, {}},
        {"a gathered folder, other failure", {"A/"}, {{"A/a/", 75}}, {"A/", "A/a/"}, {"A/a/"}},
        {"given twice, each failure removes one", {"A/", "B/", "A/"}, {{"A/", 70}}, {"B/", "B/b/"}, {}},
    };
    TempTree tree;
    // A has a deeper level below it, so dropping A or A/a/ can be seen to stop the walk going
    // further down.
    for (const char* folder : {"A/a/deep", "B/b", "C/c"}) tree.folder(folder);
    const auto full = [&](const std::vector<std::string>& relative) {
        FolderCollection paths;
        for (const std::string& path : relative) paths.push_back(tree.path(path));
        return paths;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walker walker;
        for (const auto& [path, number] : c.failing) walker.fake.failingListings[tree.path(path)] = number;
        // A failure with 70 or 76 removes the folder from the result, given or gathered. Any other
        // number keeps the folder, reports it and gathers nothing below it.
        EXPECT_EQ(walker.run(walker.fake, full(c.given)), full(c.expected));
        std::vector<std::string> reported;
        for (const auto& report : walker.reporter.reports) {
            // Every listing report carries label 116.
            EXPECT_EQ(report.label, 116);
            // The folder is read from the description after its last ": ".
            reported.push_back(report.description.substr(report.description.rfind(": ") + 2));
        }
        EXPECT_EQ(reported, full(c.reported));
    }
}

TEST(SubfolderWalk, TheDropRuleRemovesTheFirstEqualEntry) {
    TempTree tree;
    tree.folder("A/a");
    tree.folder("B/b");
    const std::string a = tree.path("A") + "/";
    const std::string b = tree.path("B") + "/";
    Walker walker;
    // A lists the first time; from B's listing on, A is refused.
    walker.yield.during = [&](int) {
        // After two listings, A (given at index 0) lists and B lists. The repeated A is then
        // refused, and the first equal entry, index 0, is removed. That leaves b, a followed by
        // the gathered a + "a/" and b + "b/".
        if (walker.fake.listings >= 2) walker.fake.failingListings[a] = 70;
    };
    EXPECT_EQ(walker.run(walker.fake, {a, b, a}), (FolderCollection{b, a, a + "a/", b + "b/"}));
}

TEST(SubfolderWalk, AFailureBeforeTheFirstFolderIsEnteredIsReportedAndTheWalkGoesIn) {
    TempTree tree;
    tree.folder("A/a");
    tree.folder("B/b");
    const std::string a = tree.path("A") + "/";
    const std::string b = tree.path("B") + "/";
    Walker walker;
    walker.fake.failingAttributes[a] = 75;
    // The refused attribute test is reported, yet A stays and is entered, and B's walk is
    // unaffected.
    EXPECT_EQ(walker.run(walker.fake, {a, b}), (FolderCollection{a, b, a + "a/", b + "b/"}));
    ASSERT_EQ(walker.reporter.reports.size(), 1u);
    EXPECT_EQ(walker.reporter.reports[0].description, "attributes refused: " + a);
    EXPECT_EQ(walker.reporter.reports[0].tag, "in BrannokTitle2021/08/31.AddFolder.GetSubDirectories2016 ");
    // Label 112 marks an attribute failure; it is used again after the first folder is entered.
    EXPECT_EQ(walker.reporter.reports[0].label, 112);
}

TEST(SubfolderWalk, AfterTheFirstFolderIsEnteredFailuresFollowTheDropRule) {
    TempTree tree;
    tree.folder("A/a");
    tree.folder("B/b");
    const std::string a = tree.path("A") + "/";
    const std::string b = tree.path("B") + "/";
    const struct {
        int number;
        FolderCollection expected;
    } cases[] = {{70, {a, a + "a/"}}, {76, {a, a + "a/"}}, {75, {a, b, a + "a/"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Walker walker;
        walker.fake.failingAttributes[b] = c.number;
        EXPECT_EQ(walker.run(walker.fake, {a, b}), c.expected);
        // Refused or gone: dropped in silence; anything else is said, with the folder.
        if (c.number == 75) {
            ASSERT_EQ(walker.reporter.reports.size(), 1u);
            EXPECT_EQ(walker.reporter.reports[0].label, 112);
            EXPECT_TRUE(walker.reporter.reports[0].description.ends_with(": " + b));
        } else {
            EXPECT_TRUE(walker.reporter.reports.empty());
        }
    }
}

TEST(SubfolderWalk, AFailingTestOfAGatheredFolderIsReportedAndTheFolderKept) {
    TempTree tree;
    tree.folder("A/a");
    const std::string a = tree.path("A") + "/";
    Walker walker;
    walker.fake.failingAttributes[a + "a/"] = 75;
    // Without recursion, a gathered folder whose test fails stays in the result.
    EXPECT_EQ(walker.run(walker.fake, {a}, false), (FolderCollection{a, a + "a/"}));
    ASSERT_EQ(walker.reporter.reports.size(), 1u);
    // A gathered folder's failed test is reported with label 134, not the 112 used for given
    // folders.
    EXPECT_EQ(walker.reporter.reports[0].label, 134);
}

TEST(SubfolderWalk, FoldersThatGoAwayDuringTheWalkAreDropped) {
    TempTree tree;
    tree.folder("top/B/b1");
    tree.folder("top/C/c1");
    const std::string top = tree.path("top") + "/";
    Walker walker;
    // The third yield comes after top was listed and before B or C is entered.
    walker.yield.during = [&](int count) {
        if (count != 3) return;
        // B is gone and C is renamed before either is entered, so both are dropped and nothing is
        // reported.
        std::filesystem::remove_all(tree.path("top/B"));
        std::filesystem::rename(tree.path("top/C"), tree.path("top/C2"));
    };
    EXPECT_EQ(walker.run(walker.posix, {top}), (FolderCollection{top}));
    EXPECT_TRUE(walker.reporter.reports.empty());
}

TEST(SubfolderWalk, FoldersTheUserMayNotListAreDropped) {
    TempTree tree;
    for (const char* folder : {"top/open/inner", "top/locked/inner", "top/listonly/sub/x", "top/after/x"})
        tree.folder(folder);
    // The folders on the way are made searchable for the unprivileged user; listonly gets 0444 and
    // locked gets 0.
    for (const char* folder : {"", "top", "top/open", "top/open/inner", "top/after", "top/after/x"})
        ::chmod(tree.path(folder).c_str(), 0755);
    ::chmod(tree.path("top/listonly").c_str(), 0444);
    ::chmod(tree.path("top/locked").c_str(), 0);
    const std::string top = tree.path("top") + "/";

    const auto found = testing::RunUnprivileged([&] {
        PosixFileSystem fs;
        CountingYield yield;
        RecordingReporter reporter;
        FolderCollection folders{top};
        GetSubDirectories2016({fs, yield, reporter}, folders, true);
        std::string listing = std::to_string(reporter.reports.size()) + "\n";
        for (const std::string& folder : Sorted(folders)) listing += folder + "\n";
        return listing;
    });
    ASSERT_TRUE(found.has_value()) << "could not run as an unprivileged user";
    std::string expected = "0\n";
    // locked is dropped. listonly stays, but nothing below it is gathered because its names can be
    // read but not followed. No report is made.
    for (const std::string& folder : Sorted({top, top + "open/", top + "open/inner/", top + "listonly/",
                                             top + "after/", top + "after/x/"}))
        expected += folder + "\n";
    EXPECT_EQ(*found, expected);
}

}  // namespace
}  // namespace tally

namespace tally {
namespace {

// What the walk says it found there itself is what it opened or looked up through a link:
// a folder it could not list, one it did not enter, a given path that is no folder and a
// link that leads nowhere are left for a check to ask.
TEST(SubfolderWalk, TellsWhichFoldersItFoundThereItself) {
    TempTree tree;
    for (const char* folder : {"top/open/inner", "top/unreadable/below", "other"}) tree.folder(folder);
    tree.symlink("top/link", tree.path("other"));
    tree.symlink("top/dangling", "nothing-here");
    const std::string top = tree.path("top") + "/";
    const std::string gone = tree.path("gone") + "/";
    for (const bool recurse : {true, false}) {
        SCOPED_TRACE(recurse ? "recursing" : "one level");
        testing::FaultySystemCalls calls;
        // Reading unreadable's entries fails with EIO; the folder stays but was not listed.
        calls.fail(SystemCall::ReadEntries, tree.path("top/unreadable"), EIO);
        PosixFileSystem fs(calls);
        CountingYield yield;
        RecordingReporter reporter;
        std::vector<bool> seen;
        FolderCollection folders{top, gone};
        // The last member receives one flag per final folder, at the same index. The flag is true
        // only for folders the walk itself opened or reached through a link.
        GetSubDirectories2016({fs, yield, reporter, false, false, &seen}, folders, recurse);
        ASSERT_EQ(seen.size(), folders.size());
        std::map<std::string, bool> found;
        for (std::size_t k = 0; k < folders.size(); ++k) found[folders[k]] = seen[k];
        // gone is not a folder and unreadable could not be listed, so both are false. open is
        // entered only when recursing, so its flag follows recurse. The dangling link gives no
        // entry.
        std::map<std::string, bool> expected{{top, true},
                                             {gone, false},
                                             {top + "open/", recurse},
                                             {top + "unreadable/", false},
                                             {top + "link/", true}};
        if (recurse) expected[top + "open/inner/"] = true;
        EXPECT_EQ(found, expected);
    }
}

}  // namespace
}  // namespace tally
