/*
 * Tests the Windows file system layer and the path helpers it relies on, using real folders:
 * separator handling, the long path form, three-valued presence answers and the Win32 error codes
 * behind them, attribute values, folder listings with a skip value, the folder file search and the
 * subfolder walk. Trees come from TempTree, and their attributes are set with SetAttributes,
 * because the hidden, system and read-only bits decide what listings and the walk keep. One test
 * changes the static questions-in-flight value and sets it back to 0 before it ends.
 */
#include "platform/win32/WindowsFileSystem.h"

#include "folders/FolderFiles.h"
#include "folders/SubfolderWalk.h"
#include "lists/PathHelpers.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"
#include "platform/win32/Win32Errors.h"
#include "support/Fakes.h"
#include "support/TempTree.h"
#include "win32/WinFileAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace tally {
namespace {

using testing::SetAttributes;
using testing::TempTree;

// Turns the two flags into one word, so a failing case prints which of the three answers came
// back; "could not tell" means isKnown is false.
std::string Answer(const Presence& p) { return p.isKnown() ? (p.isPresent() ? "yes" : "no") : "could not tell"; }

// A name that no single-byte ANSI page holds: Cyrillic, Greek, CJK and a character
// beyond the BMP, which takes a surrogate pair.
const std::string kWorldName = "\xD0\x96\xCE\xA9\xE6\x97\xA5\xF0\x9F\x93\x81.txt";

// The cases expect each pair of backslashes to become one, so five in a row leave three and three
// leave two. A path that then starts with a single backslash gets a second one, so "\Data\a.txt"
// becomes the network-style "\\Data\a.txt".
TEST(WindowsPaths, NormalizeBackslashesKeepsTwoAtTheFrontOfANetworkPath) {
    const struct {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"C:\\\\Data\\\\a.txt", "C:\\Data\\a.txt"},
        {"C:\\\\\\Data", "C:\\\\Data"},
        {"\\\\\\\\server\\\\share\\\\a.txt", "\\\\server\\share\\a.txt"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\Data\\a.txt", "\\\\Data\\a.txt"},
        {"\\", "\\\\"},
        {"\\\\\\", "\\\\"},
        {"a\\\\\\\\\\b", "a\\\\\\b"},
        {"C:/Data//a.txt", "C:/Data//a.txt"},  // "/" is no backslash: left as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        EXPECT_EQ(NormalizeBackslashes(c.input), c.expected);
    }
}

// Trimming stops at a drive root's own separator, so "C:\\" trims to "C:\", but a share root such
// as "\\server\share\" loses its separator. IsRootPath counts a drive with its separator, a lone
// "\" and a share root as roots, but not "C:" or an extended "\\?\C:\" path.
TEST(WindowsPaths, SeparatorsAreBackslashesAndRootsKeepTheirs) {
    EXPECT_EQ(kSeparator, '\\');
    EXPECT_EQ(JoinPath("C:\\Program Files\\Tally", "Samples/fake1.txt"), "C:\\Program Files\\Tally\\Samples\\fake1.txt");
    EXPECT_EQ(WithTrailingSeparator("C:\\Data"), "C:\\Data\\");
    EXPECT_EQ(WithTrailingSeparator("C:/Data/"), "C:/Data/");
    EXPECT_EQ(TrimTrailingSeparators("C:\\Data\\\\"), "C:\\Data");
    EXPECT_EQ(TrimTrailingSeparators("C:\\"), "C:\\");
    EXPECT_EQ(TrimTrailingSeparators("C:\\\\"), "C:\\");
    EXPECT_EQ(TrimTrailingSeparators("\\"), "\\");
    EXPECT_EQ(TrimTrailingSeparators("\\\\server\\share\\"), "\\\\server\\share");
    const struct {
        std::string path;
        bool root;
    } roots[] = {{"C:\\", true}, {"c:/", true}, {"C:\\\\", true}, {"\\", true}, {"C:", false},
                 {"C:\\Data", false}, {"", false}, {"\\\\server\\share", true},
                 {"\\\\server\\share\\\\", true}, {"\\\\server\\share\\dir", false}, {"\\\\server", false},
                 {"\\\\?\\C:\\", false}};
    for (const auto& r : roots) EXPECT_EQ(IsRootPath(r.path), r.root) << r.path;
}

// Only paths past the length limit change. A 300-character name gains "\\?\", and "/" and doubled
// separators become single "\" first, because Windows passes the extended form on without fixing
// it. A share becomes "\\?\UNC\server\share", and a path that is already extended stays as it is.
TEST(WindowsPaths, LongPathsTakeTheirExtendedForm) {
    const std::wstring shortPath = L"C:\\Data\\a.txt";
    EXPECT_EQ(LongPathForm(shortPath), shortPath);
    const std::wstring name(300, L'n');
    EXPECT_EQ(LongPathForm(L"C:\\Data\\" + name), L"\\\\?\\C:\\Data\\" + name);
    EXPECT_EQ(LongPathForm(L"C:/Data//" + name), L"\\\\?\\C:\\Data\\" + name);
    EXPECT_EQ(LongPathForm(L"\\\\server\\share\\" + name), L"\\\\?\\UNC\\server\\share\\" + name);
    EXPECT_EQ(LongPathForm(L"\\\\?\\C:\\" + name), L"\\\\?\\C:\\" + name);
}

// Only the unreachable share gives "could not tell"; a missing drive, an invalid name or an
// embedded NUL give a plain "no". "C:" resolves to the drive's current folder and so is present.
TEST(WindowsFileSystem, PresenceHasThreeAnswersAsOnLinux) {
    TempTree tree;
    tree.file("a.txt", "x");
    tree.folder("sub");
    WindowsFileSystem fs;
    const std::string root = tree.root();
    const struct {
        std::string path;
        bool folder;
        std::string expected;
    } cases[] = {
        {root + "\\a.txt", false, "yes"},
        {root + "\\a.txt", true, "no"},  // a file is no folder
        {root + "\\sub", false, "yes"},
        {root + "\\sub", true, "yes"},
        {root + "\\sub\\", true, "yes"},
        {root + "\\\\sub\\\\", true, "yes"},  // doubled separators
        {root + "/sub", true, "yes"},
        {root + "\\A.TXT", false, "yes"},  // names are alike in either case
        {root + "\\b.txt", false, "no"},
        {root + "\\none\\b.txt", false, "no"},
        {root + "\\a.txt\\b.txt", false, "no"},  // a file where a folder should be
        {root + "\\a<b", false, "no"},  // a name Windows cannot hold
        {"\\\\?\\" + root + "\\a.txt", false, "yes"},
        {"C:\\", true, "yes"},
        {"C:", true, "yes"},  // the current folder of drive C
        {"", false, "no"},
        {root + std::string("\\a.txt\0x", 8), false, "no"},
        // A drive that is not there is a "no"; a share that cannot be reached is not.
        {"Q:\\a.txt", false, "no"},
        {"\\\\nosuchserver\\share\\a.txt", false, "could not tell"},
        {"\\\\nosuchserver\\share\\", true, "could not tell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.folder ? " as a folder" : " as a file"));
        EXPECT_EQ(Answer(fs.presence(c.path, c.folder)), c.expected);
    }
}

// Codes meaning the name is absent make a known "no", and access denied counts as one of them.
// Network, sharing, lock, timeout and device-not-ready codes leave the answer unknown but carry an
// error whose text is not empty.
TEST(WindowsFileSystem, ErrorsAreANoOnlyWhereWindowsSaysTheNameIsNotThere) {
    const struct {
        unsigned long code;
        bool answersNo;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, true},    {ERROR_PATH_NOT_FOUND, true},     {ERROR_INVALID_NAME, true},
        {ERROR_DIRECTORY, true},         {ERROR_BAD_PATHNAME, true},       {ERROR_INVALID_DRIVE, true},
        {ERROR_FILENAME_EXCED_RANGE, true}, {ERROR_ACCESS_DENIED, true},
        {ERROR_BAD_NETPATH, false},      {ERROR_BAD_NET_NAME, false},      {ERROR_NETNAME_DELETED, false},
        {ERROR_UNEXP_NET_ERR, false},    {ERROR_NETWORK_UNREACHABLE, false}, {ERROR_SHARING_VIOLATION, false},
        {ERROR_LOCK_VIOLATION, false},   {ERROR_NOT_READY, false},         {ERROR_SEM_TIMEOUT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Presence answer = Presence::failed(ErrorFromWin32(c.code));
        EXPECT_EQ(answer.isKnown(), c.answersNo);
        EXPECT_FALSE(answer.isPresent());
        if (!c.answersNo) {
            EXPECT_FALSE(ErrorText(answer.error()).empty());
        }
    }
    // A refused lookup is a "no" that remembers the refusal, as EACCES is on Linux.
    EXPECT_EQ(Presence::failed(ErrorFromWin32(ERROR_ACCESS_DENIED)).refusal(), EACCES);
    // The two codes map to different error numbers: path not found maps to PathNotFound, and a bad
    // network path maps to PathFileAccess.
    EXPECT_EQ(systemError(ErrorFromWin32(ERROR_PATH_NOT_FOUND)).number(), errnum::PathNotFound);
    EXPECT_EQ(systemError(ErrorFromWin32(ERROR_BAD_NETPATH)).number(), errnum::PathFileAccess);
}

TEST(WindowsFileSystem, ANameNoAnsiPageHoldsIsCheckedAndListedAsItIs) {
    TempTree tree;
    const std::string path = tree.file(kWorldName, "x");
    WindowsFileSystem fs;
    EXPECT_TRUE(fs.presence(path, false).isPresent());
    // A name that shares only the first Cyrillic letter answers no, so the lookup matches the
    // whole name and not a prefix.
    EXPECT_FALSE(fs.presence(tree.path("\xD0\x96.txt"), false).isPresent());
    ListingRequest request;
    request.path = tree.root() + "\\";
    request.withFiles = true;
    const FolderListing listing = fs.listFolder(request);
    // The listing gives the name back byte for byte in UTF-8.
    EXPECT_EQ(listing.files, std::vector<std::string>{kWorldName});
}

TEST(WindowsFileSystem, APathOf300CharactersIsAskedInItsLongForm) {
    TempTree tree;
    std::string relative;
    while (tree.root().size() + relative.size() < 300) relative += std::string(40, 'd') + "/";
    // The trailing "/" is cut before the folder is made, so every call below has to reach past the
    // 260-character limit.
    const std::string folder = tree.folder(relative.substr(0, relative.size() - 1));
    const std::string file = tree.file(relative + "deep.txt", "x");
    ASSERT_GE(file.size(), 300u);
    WindowsFileSystem fs;
    EXPECT_TRUE(fs.presence(file, false).isPresent());
    EXPECT_TRUE(fs.presence(folder, true).isPresent());
    EXPECT_FALSE(fs.presence(folder + "\\other.txt", false).isPresent());
    EXPECT_EQ(fs.attributes(folder) & attr::Directory, attr::Directory);
    EXPECT_EQ(fs.probe(file), 0);
    ListingRequest request;
    request.path = folder;
    request.withFiles = true;
    EXPECT_EQ(fs.listFolder(request).files, std::vector<std::string>{"deep.txt"});
    // A one-byte buffer is enough to read back the single "x".
    std::string content(1, '\0');
    EXPECT_EQ(fs.openForReading(file)->read(content.data(), 1), 1u);
    EXPECT_EQ(content, "x");
}

// The expected numbers are sums of Win32 bits: archive 32, hidden 2, read-only 1, system 4 and
// directory 16. So hidden.txt gives 32 + 2 = 34, readonly.txt gives 33, the folder "hs" gives 16 +
// 2 + 4 = 22 and the folder "h" gives 18.
TEST(WindowsFileSystem, AttributesAreTheValuesTheRulesCompare) {
    TempTree tree;
    tree.file("plain.txt");
    tree.file("hidden.txt");
    tree.file("readonly.txt");
    tree.folder("hs");
    tree.folder("h");
    SetAttributes(tree.path("plain.txt"), FILE_ATTRIBUTE_ARCHIVE);
    SetAttributes(tree.path("hidden.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    SetAttributes(tree.path("readonly.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    SetAttributes(tree.path("hs"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(tree.path("h"), FILE_ATTRIBUTE_HIDDEN);
    WindowsFileSystem fs;
    EXPECT_EQ(fs.attributes(tree.path("plain.txt")), 32);
    EXPECT_EQ(fs.attributes(tree.path("hidden.txt")), 34);
    EXPECT_EQ(fs.attributes(tree.path("readonly.txt")), 33);
    EXPECT_EQ(fs.attributes(tree.path("hs")), 22);
    EXPECT_EQ(fs.attributes(tree.path("h")), 18);
    // A missing path throws rather than answering a value.
    EXPECT_THROW(fs.attributes(tree.path("none")), RuntimeError);
    EXPECT_TRUE(fs.maySetSystemAttribute());
    SetAttributes(tree.path("readonly.txt"), FILE_ATTRIBUTE_NORMAL);  // so that the tree can go
}

TEST(WindowsFileSystem, TheDropLeavesOutValue34AndTheSearchListsHiddenAndSystemFiles) {
    TempTree tree;
    tree.file("plain.txt");
    tree.file("hidden.txt");
    tree.file("system.txt");
    tree.folder("sub");
    SetAttributes(tree.path("plain.txt"), FILE_ATTRIBUTE_ARCHIVE);
    SetAttributes(tree.path("hidden.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    SetAttributes(tree.path("system.txt"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    WindowsFileSystem fs;
    ListingRequest drop;
    drop.path = tree.root();
    drop.withFiles = true;
    // 34 equals the value of hidden.txt (32 + 2). system.txt has 32 + 4 = 36, which differs, so it
    // stays in files and only hidden.txt goes to skippedFiles.
    drop.skipAttributes = 34;
    FolderListing listing = fs.listFolder(drop);
    std::sort(listing.files.begin(), listing.files.end());
    EXPECT_EQ(listing.files, (std::vector<std::string>{"plain.txt", "system.txt"}));
    EXPECT_EQ(listing.skippedFiles, std::vector<std::string>{"hidden.txt"});
    // The folder file search: hidden and system files are listed, folders are not.
    std::vector<RuntimeError> unanswered;
    const NameArray names = GetFolderFiles(fs, tree.root(), "*.*", unanswered);
    std::vector<std::string> found;
    // NameArray is read from 1 through upperBound, so upperBound is the count and 0 means no
    // names.
    for (int i = 1; i <= names.upperBound(); ++i) found.push_back(names.at(i));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"hidden.txt", "plain.txt", "system.txt"}));
    EXPECT_TRUE(unanswered.empty());
    // "*.TXT" matches the three lower-case ".txt" names, and a trailing "\" on the folder is
    // accepted.
    const NameArray texts = GetFolderFiles(fs, tree.root() + "\\", "*.TXT", unanswered);
    EXPECT_EQ(texts.upperBound(), 3);
    EXPECT_EQ(GetFolderFiles(fs, tree.path("none"), "*.*", unanswered).upperBound(), 0);
}

// The walk keeps folder paths with a trailing "\". "hs", which is hidden and system, is neither
// kept nor entered, so its "inside" is absent too, and it is reported once as left out. "h", which
// is only hidden, is kept and walked like any other folder.
TEST(WindowsFileSystem, TheWalkNeitherEntersNorKeepsHiddenSystemFolders) {
    TempTree tree;
    tree.folder("top/a/a1");
    tree.folder("top/hs/inside");
    tree.folder("top/h/inside");
    SetAttributes(tree.path("top/hs"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(tree.path("top/h"), FILE_ATTRIBUTE_HIDDEN);
    WindowsFileSystem fs;
    testing::CountingYield yield;
    testing::RecordingReporter reporter;
    FolderCollection folders{tree.path("top") + "\\"};
    GetSubDirectories2016({fs, yield, reporter}, folders, true);
    // The first entry is the start folder itself, so only the rest is compared, and it is sorted
    // because the listing order is not fixed.
    std::vector<std::string> below(folders.begin() + 1, folders.end());
    std::sort(below.begin(), below.end());
    const std::string top = tree.path("top") + "\\";
    EXPECT_EQ(below, (std::vector<std::string>{top + "a\\", top + "a\\a1\\", top + "h\\", top + "h\\inside\\"}));
    ASSERT_EQ(reporter.leftOuts.size(), 1u);
    EXPECT_EQ(reporter.leftOuts[0].path, top + "hs\\");
    EXPECT_TRUE(reporter.reports.empty());
}

TEST(WindowsFileSystem, TheWalkEntersADriveRootWhateverItsAttributes) {
    WindowsFileSystem fs;
    testing::CountingYield yield;
    testing::RecordingReporter reporter;
    // The start path carries a doubled separator, and the expected "C:\\windows\" keeps it, so
    // names are appended to the start exactly as given.
    FolderCollection folders{"C:\\\\"};
    GetSubDirectories2016({fs, yield, reporter}, folders, false);
    EXPECT_GT(folders.size(), 1u);
    EXPECT_NE(std::find(folders.begin(), folders.end(), "C:\\\\windows\\"), folders.end());
}

TEST(WindowsFileSystem, ListsFilesReadsAndLocalPathsAreAskedOnePerCore) {
    TempTree tree;
    WindowsFileSystem fs;
    // A relative path and the extended "\\?\C:\" form count as local; only share paths, plain or
    // written as "\\?\UNC\", count as remote.
    EXPECT_FALSE(fs.isRemote(tree.root()));
    EXPECT_FALSE(fs.isRemote("relative\\a.txt"));
    EXPECT_TRUE(fs.isRemote("\\\\server\\share\\a.txt"));
    EXPECT_TRUE(fs.isRemote("\\\\?\\UNC\\server\\share\\a.txt"));
    EXPECT_FALSE(fs.isRemote("\\\\?\\C:\\a.txt"));
    EXPECT_FALSE(fs.answersOverTheWire("\\\\server\\share\\a.txt"));  // each path is asked whole
    EXPECT_EQ(fs.questionsInFlight("\\\\server\\share\\a.txt"), WindowsFileSystem::kRemoteQuestionsInFlight);
    WindowsFileSystem::setQuestionsInFlight(3);
    EXPECT_EQ(fs.questionsInFlight(tree.root()), 3u);
    // The count is static and shared by every instance, so it is reset to 0 so the 3 does not
    // carry into later tests.
    WindowsFileSystem::setQuestionsInFlight(0);
    // Opening a folder for reading throws, just as opening a missing file does.
    EXPECT_THROW(fs.openForReading(tree.root()), RuntimeError);
    EXPECT_THROW(fs.openForReading(tree.path("none.txt")), RuntimeError);
}

TEST(WindowsFileSystem, ABaseFolderAnswersForRelativePaths) {
    TempTree tree;
    tree.file("in/a.txt");
    WindowsFileSystem fs;
    // Relative paths, including "." for a listing, resolve against the base, while an absolute
    // path is asked as it stands.
    fs.setBase(tree.path("in"));
    EXPECT_TRUE(fs.presence("a.txt", false).isPresent());
    EXPECT_FALSE(fs.presence("b.txt", false).isPresent());
    EXPECT_TRUE(fs.presence(tree.path("in\\a.txt"), false).isPresent());
    ListingRequest request;
    request.path = ".";
    request.withFiles = true;
    EXPECT_EQ(fs.listFolder(request).files, std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace tally

namespace tally {
namespace {

// Joins times copies of text; zero or a negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The walk's 260 characters are UTF-16 units: a path of CJK names is walked while its
// units stay below 260, though its UTF-8 bytes run far beyond.
TEST(WindowsFileSystem, TheWalksLimitCounts260CharactersNotBytes) {
    testing::TempTree tree;
    const std::string top = tree.path("top") + "\\";
    const int units = static_cast<int>(top.size());  // the tree's path is ASCII
    // Each CJK character is three UTF-8 bytes but one UTF-16 unit. With a 60-unit top, (259 - 60)
    // / 3 - 1 = 65 characters per name, so three levels and their separators take 60 + 3 × 66 =
    // 258 units, below 260, yet 648 bytes.
    const std::string name = Repeat("\xE6\x97\xA5", (259 - units) / 3 - 1);  // three levels stay below 260
    const std::string deepest = name + "/" + name + "/" + name;
    // The twenty-"d" folder adds 21 units, for 279 in the example, so the walk leaves it out and
    // reports it.
    tree.folder("top/" + deepest + "/" + std::string(20, 'd'));
    WindowsFileSystem fs;
    ::tally::testing::CountingYield yield;
    ::tally::testing::RecordingReporter reporter;
    FolderCollection folders{top};
    GetSubDirectories2016({fs, yield, reporter}, folders, true);
    const std::string kept = top + name + "\\" + name + "\\" + name + "\\";
    ASSERT_GT(kept.size(), 260u);
    // There is only one chain of folders, so the kept list has a fixed order from the top down.
    EXPECT_EQ(folders, (FolderCollection{top, top + name + "\\", top + name + "\\" + name + "\\", kept}));
    ASSERT_EQ(reporter.leftOuts.size(), 1u);
    EXPECT_EQ(reporter.leftOuts[0].path, kept + std::string(20, 'd') + "\\");
}

}  // namespace
}  // namespace tally
