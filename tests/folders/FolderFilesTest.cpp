/*
 * Checks that a folder's files come back as a name array indexed from 1, or with a single empty
 * slot 0 when nothing matches. The checks cover the pattern, leaving out folders and entries that
 * cannot be opened, and agreeing with probing each listed entry by hand. The local GetFolderFiles
 * and OpenableFiles wrappers turn every entry the library could not answer about into a test
 * failure, so the tests only compare names. MixedFolder builds one of each kind of entry.
 * ProbedOneByOne is the reference that FilesOfFolder is held to across skip values, with many
 * questions in flight, without search permission, past the path limit and under injected
 * system-call failures. Tests that raise PosixFileSystem's process-wide questions-in-flight
 * setting put it back to 0 from a local destructor, so a failing assertion cannot leak the setting
 * into later tests.
 */
#include "folders/FolderFiles.h"

#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"
#include "support/FakeFileSystem.h"
#include "support/FaultySystemCalls.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tally {
namespace {

using testing::FakeFileSystem;
using testing::FaultySystemCalls;
using testing::MakeSocketFile;
using testing::TempTree;

// Reads slots 1..upperBound only, so slot 0 is never copied and an empty result gives an empty
// vector.
std::vector<std::string> Names(const NameArray& names) {
    std::vector<std::string> result;
    for (int i = 1; i <= names.upperBound(); ++i) result.push_back(names.at(i));
    return result;
}

// Calls the library overload that collects errors for names it could not tell about, and fails the
// test for each one instead of letting it pass unseen.
NameArray GetFolderFiles(FileSystem& fs, const std::string& folder, const std::string& pattern) {
    std::vector<RuntimeError> unanswered;
    NameArray names = tally::GetFolderFiles(fs, folder, pattern, unanswered);
    for (const RuntimeError& e : unanswered) ADD_FAILURE() << "could not tell: " << e.what();
    return names;
}

// Sorts a copy, for comparisons where the listing's order is not what is being tested.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}


// Every kind of entry a folder can hold, once.
struct MixedFolder {
    TempTree tree;
    // Initialised after tree because members are built in declaration order; putting folder first
    // would call tree before it exists.
    std::string folder = tree.folder("mixed");
    MixedFolder() {
        tree.file("mixed/plain.txt", "x");
        tree.file("mixed/.hidden", "x");
        // Two read-only files, one dotted and one not. ProbedOneByOne opens with O_PATH, which
        // needs no read permission, so mode 0444 still counts as openable.
        tree.file("mixed/.readonly", "x");
        ::chmod(tree.path("mixed/.readonly").c_str(), 0444);
        tree.file("mixed/readonly.txt", "x");
        ::chmod(tree.path("mixed/readonly.txt").c_str(), 0444);
        tree.folder("mixed/sub");
        tree.folder("mixed/.hiddensub");
        // Links to a file are listed, the link to a folder is left out once followed, the dangling
        // one cannot be opened, and the link to /dev/null is listed, as the expected set in the
        // next test shows.
        tree.symlink("mixed/linktofile", "plain.txt");
        tree.symlink("mixed/.linktofile", "plain.txt");
        tree.symlink("mixed/linktofolder", "sub");
        tree.symlink("mixed/dangling", "nothing");
        tree.symlink("mixed/device", "/dev/null");
        ::mkfifo(tree.path("mixed/fifo").c_str(), 0644);
        ::mkfifo(tree.path("mixed/.fifo").c_str(), 0644);
        MakeSocketFile(tree.path("mixed/socket"));
        tree.file("mixed/~temp.txt", "x");
        // A name whose bytes are not valid UTF-8; it must still be listed.
        tree.file("mixed/bad\xFFname", "x");
        // A 255-byte name, which the listing test expects back whole.
        tree.file("mixed/" + std::string(255, 'n'), "x");
    }
};

TEST(GetFolderFiles, NamesStandAtOneToNOrIndexZeroHoldsTheEmptyText) {
    // Each case gives the number of files made and the bounds expected: zero files give the single
    // slot 0, any other count gives 1..N.
    const struct {
        int files;
        int lower, upper;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {100, 1, 100}, {101, 1, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        TempTree tree;
        // The sub-folder keeps the folder from being empty, so the zero case shows that a folder
        // entry is never counted as a file.
        tree.folder("f/sub");
        for (int i = 0; i < c.files; ++i) tree.file("f/file" + std::to_string(i));
        PosixFileSystem fs;
        const NameArray names = GetFolderFiles(fs, tree.path("f"), "*.*");
        EXPECT_EQ(names.lowerBound(), c.lower);
        EXPECT_EQ(names.upperBound(), c.upper);
        // Only the empty result has a readable slot 0, and it holds "".
        if (c.files == 0) {
            EXPECT_EQ(names.at(0), "");
        }
        // One past the upper bound throws; for zero files that is index 1.
        EXPECT_THROW(names.at(c.upper + 1), RuntimeError);
    }
}

TEST(GetFolderFiles, ListsEveryOpenableFileInTheListingsOrder) {
    MixedFolder mixed;
    PosixFileSystem fs;
    const NameArray names = GetFolderFiles(fs, mixed.folder, "*.*");
    // Kept are plain and dotted files, links to files, the device link, the fifos, the socket and
    // the odd names. Left out are sub, .hiddensub, linktofolder and dangling.
    EXPECT_EQ(Sorted(Names(names)),
              Sorted({"plain.txt", ".hidden", ".readonly", "readonly.txt", "linktofile", ".linktofile",
                      "device", "fifo", ".fifo", "socket", "~temp.txt", "bad\xFFname",
                      std::string(255, 'n')}));
    // With or without the trailing "/", and again: the same names in the same order.
    EXPECT_EQ(Names(GetFolderFiles(fs, mixed.folder + "/", "*.*")), Names(names));
    // A second call on the same folder must repeat the order exactly, not merely the set.
    EXPECT_EQ(Names(GetFolderFiles(fs, mixed.folder, "*.*")), Names(names));
    // "*.txt" keeps exactly the three names ending in .txt, ~temp.txt among them.
    EXPECT_EQ(Sorted(Names(GetFolderFiles(fs, mixed.folder, "*.txt"))),
              Sorted({"plain.txt", "readonly.txt", "~temp.txt"}));
}

TEST(GetFolderFiles, AMissingFolderHasNoFilesARefusedOneFails) {
    TempTree tree;
    tree.file("file.txt");
    FakeFileSystem fs;
    // A missing folder gives an empty result rather than an error.
    EXPECT_EQ(GetFolderFiles(fs, tree.path("missing"), "*.*").upperBound(), 0);
    // A file given as the folder also gives no names and no error.
    EXPECT_EQ(GetFolderFiles(fs, tree.path("file.txt"), "*.*").upperBound(), 0);
    // The fault is keyed by the root with a trailing "/", yet the root is passed without one, so
    // the call must add the separator before listing. That listing failure must throw a
    // RuntimeError carrying the same number, 70.
    fs.failingListings[tree.root() + "/"] = 70;
    try {
        GetFolderFiles(fs, tree.root(), "*.*");
        // Reached only when the call returned instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 70);
    }
}

// Returns FilesOfFolder's names in its own order; any entry it could not tell about fails the test
// by name.
std::vector<std::string> OpenableFiles(FileSystem& fs, const std::string& folder, int skip) {
    const FolderFiles files = FilesOfFolder(fs, folder, skip);
    for (const UnansweredName& name : files.unanswered) ADD_FAILURE() << "could not tell: " << name.name;
    return files.names;
}

// What probing each name of the folder by its path gives, one after another: it opens
// (O_PATH, links followed), it is no folder, and its attribute value is not `skip`.
std::vector<std::string> ProbedOneByOne(const std::string& folder, int skip) {
    PosixFileSystem fs;
    // Joins the folder and the entry name with exactly one "/", whether or not the folder already
    // ends with one.
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    ListingRequest request;
    request.path = folder;
    request.withFiles = true;
    for (const FolderEntry& entry : fs.listFolder(request).entries) {
        const std::string path = base + entry.name;
        // O_PATH opens without reading and follows links. A dangling link or a path too long for
        // the system fails here and the name is skipped.
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A failed fstat leaves isFolder false, so the name is kept; only a successful stat
        // showing a directory drops it.
        const bool isFolder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(fd);
        // A negative skip turns the attribute test off; otherwise only an exact match with skip
        // drops the name.
        if (isFolder || (skip >= 0 && fs.attributes(path) == skip)) continue;
        names.push_back(entry.name);
    }
    return names;
}

void ExpectSameAsEntryByEntry(const std::string& folder) {
    PosixFileSystem fs;
    // -1 compares with no attribute test at all; the other values are each compared as given.
    for (int skip : {-1, 32, 33, 34, 35, 1056, 1058, 16, 0}) {
        SCOPED_TRACE(skip);
        EXPECT_EQ(OpenableFiles(fs, folder, skip), ProbedOneByOne(folder, skip));
    }
}

TEST(OpenableFiles, AnswersAsProbingEachEntryWould) {
    MixedFolder mixed;
    ExpectSameAsEntryByEntry(mixed.folder);
    ExpectSameAsEntryByEntry(mixed.folder + "/");
    PosixFileSystem fs;
    // With skip 34, .hidden and .fifo are dropped and .readonly and .linktofile kept. These fixed
    // outcomes stop the comparisons above from passing with both sides wrong in the same way.
    std::vector<std::string> skipping34 = OpenableFiles(fs, mixed.folder, 34);
    EXPECT_EQ(std::count(skipping34.begin(), skipping34.end(), ".hidden"), 0);
    EXPECT_EQ(std::count(skipping34.begin(), skipping34.end(), ".fifo"), 0);
    EXPECT_EQ(std::count(skipping34.begin(), skipping34.end(), ".readonly"), 1);
    EXPECT_EQ(std::count(skipping34.begin(), skipping34.end(), ".linktofile"), 1);
}

TEST(OpenableFiles, ManyQuestionsInFlightGiveTheSameAnswers) {
    MixedFolder mixed;
    for (int i = 0; i < 20; ++i) {
        // Twenty more links, alternating between a file and a folder target, plus twenty dotted
        // files, give the concurrent questions more entries to race on.
        mixed.tree.symlink("mixed/link" + std::to_string(i), i % 2 ? "plain.txt" : "sub");
        mixed.tree.file("mixed/.dot" + std::to_string(i), "x");
    }
    PosixFileSystem fs;
    ListingRequest request;
    request.path = mixed.folder;
    request.withFiles = true;
    // The reference listing is taken before the in-flight setting is raised.
    const std::vector<FolderEntry> oneAtATime = fs.listFolder(request).entries;
    // The destructor restores the setting to 0 even when an ASSERT below returns early.
    struct Reset {
        ~Reset() { PosixFileSystem::setQuestionsInFlight(0); }
    } reset;
    PosixFileSystem::setQuestionsInFlight(16);
    EXPECT_EQ(fs.questionsInFlight(mixed.folder), 16u);
    const std::vector<FolderEntry> many = fs.listFolder(request).entries;
    // ASSERT, not EXPECT, so the index loop below never reads past the shorter vector.
    ASSERT_EQ(many.size(), oneAtATime.size());
    for (std::size_t k = 0; k < many.size(); ++k) {
        EXPECT_EQ(many[k].name, oneAtATime[k].name);
        EXPECT_EQ(many[k].isDirectory, oneAtATime[k].isDirectory) << many[k].name;
        EXPECT_EQ(many[k].isLink, oneAtATime[k].isLink) << many[k].name;
    }
    ExpectSameAsEntryByEntry(mixed.folder);
}

TEST(OpenableFiles, AFolderWhoseEntriesCannotBeReachedHasNoFiles) {
    TempTree tree;
    tree.file("listonly/a.txt", "x");
    tree.file("listonly/.b", "x");
    tree.symlink("listonly/link", "a.txt");
    ::chmod(tree.root().c_str(), 0755);
    ::chmod(tree.path("listonly").c_str(), 0444);
    const std::string folder = tree.path("listonly");
    // The result is empty when the body could not be run as an unprivileged user.
    const auto answer = testing::RunUnprivileged([&] {
        PosixFileSystem fs;
        std::string result;
        for (int skip : {-1, 34}) {
            const auto names = OpenableFiles(fs, folder, skip);
            // Each pass appends the count found and "=" when it matches the per-entry probe, so
            // "0=0=" means no files and agreement for both skip values.
            result += std::to_string(names.size()) + (names == ProbedOneByOne(folder, skip) ? "=" : "!");
        }
        return result;
    });
    ASSERT_TRUE(answer.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*answer, "0=0=");
}

TEST(OpenableFiles, PathsBeyondTheSystemLimitCannotBeOpened) {
    TempTree tree;
    // A folder so deep that a short name still fits below the path limit and a long one
    // does not; the long one can only be made through the open folder.
    std::string relative = "n";
    while (tree.path(relative).size() < 3850) relative += "/" + std::string(100, 'n');
    // The loop above leaves the folder path at 3850 bytes or more, in 101-byte steps.
    const std::string folder = tree.folder(relative);
    tree.file(relative + "/short", "x");
    // Folder, "/" and this name together take folder.size() + 1 + (PATH_MAX - folder.size()) =
    // PATH_MAX + 1 bytes, one past the limit.
    const std::string longName(PATH_MAX - folder.size(), 'l');
    // The name must still fit as one entry, or it could not be created at all.
    ASSERT_LE(longName.size(), static_cast<std::size_t>(NAME_MAX));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Created relative to the open folder, so no path of PATH_MAX + 1 bytes is ever passed to the
    // system.
    const int file = ::openat(fd, longName.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    ExpectSameAsEntryByEntry(folder);
    PosixFileSystem fs;
    // Only the short name can be opened by its full path.
    EXPECT_EQ(OpenableFiles(fs, folder, -1), std::vector<std::string>{"short"});
}

// One entry the file system cannot tell about, at each system call the search makes of it,
// sinks nothing else: it is answered apart with its error, and every other file is found.
// Out of descriptors, the probe asks the same without one, and the file is found.
TEST(FilesOfFolder, AnEntryThatCannotBeToldIsKeptApartAndTheRestAreFound) {
    // Each case names the system call to fail, the entry it fails for and the error.
    // askedOtherwise marks the descriptor-exhaustion cases, where the probe must still answer.
    const struct {
        const char* what;
        SystemCall call;
        const char* name;
        int error;
        bool askedOtherwise = false;
    } cases[] = {
        {"the link's target", SystemCall::Access, "nas", ENOTCONN},
        {"the probe's open", SystemCall::Open, "b.txt", EIO},
        {"the probe's stat", SystemCall::Stat, "b.txt", EIO},
        {"out of memory", SystemCall::Open, "b.txt", ENOMEM},
        {"out of descriptors", SystemCall::Open, "b.txt", EMFILE, true},
        {"out of the system's descriptors", SystemCall::Open, "b.txt", ENFILE, true},
    };
    for (const auto& c : cases) {
        // Every fault is tried with one question at a time and with sixteen in flight.
        for (const int inFlight : {1, 16}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(inFlight) + " in flight");
            TempTree tree;
            for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) tree.file(std::string("w/") + name);
            tree.folder("w/sub");
            // A link to a path that does not exist; the Access fault is set on it.
            tree.symlink("w/nas", "/nonexistent/share");
            struct Reset {
                ~Reset() { PosixFileSystem::setQuestionsInFlight(0); }
            } reset;
            PosixFileSystem::setQuestionsInFlight(inFlight);
            FaultySystemCalls calls;
            // Only the call for the named entry fails; every other entry answers normally.
            calls.fail(c.call, c.name, c.error);
            PosixFileSystem fs(calls);
            const FolderFiles files = FilesOfFolder(fs, tree.path("w"), -1);
            std::vector<std::string> expected{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
            // When out of descriptors, the file must still be found with nothing unanswered. The
            // fault must be hit exactly once, and no descriptor may be left open.
            if (c.askedOtherwise) {
                EXPECT_EQ(Sorted(files.names), expected);
                EXPECT_TRUE(files.unanswered.empty());
                EXPECT_EQ(calls.hits(), 1);
                EXPECT_EQ(calls.openDescriptors(), 0u);
                continue;
            }
            // For "nas" this removes nothing, because a dangling link is never a file; it is still
            // the one unanswered entry, with ENOTCONN.
            std::erase(expected, c.name);
            EXPECT_EQ(Sorted(files.names), expected);
            ASSERT_EQ(files.unanswered.size(), 1u);
            EXPECT_EQ(files.unanswered[0].name, c.name);
            EXPECT_EQ(files.unanswered[0].error, c.error);
            // Zero open descriptors shows the failing path closed whatever it had opened.
            EXPECT_EQ(calls.openDescriptors(), 0u);
        }
    }
}

// An interrupted call is asked again; the answer is the one without the signal.
TEST(FilesOfFolder, AnInterruptedCallIsAskedAgain) {
    MixedFolder mixed;
    PosixFileSystem real;
    // The reference is taken on the real calls with no faults.
    const std::vector<std::string> expected = OpenableFiles(real, mixed.folder, 34);
    for (const SystemCall call : {SystemCall::Open, SystemCall::Stat, SystemCall::ReadEntries}) {
        SCOPED_TRACE(static_cast<int>(call));
        FaultySystemCalls calls;
        // Each kind of call is interrupted with EINTR. The result must equal the uninterrupted
        // one, so an interrupted call has to be made again rather than treated as an answer.
        calls.fail(call, "", EINTR, 0, 3);
        PosixFileSystem fs(calls);
        EXPECT_EQ(OpenableFiles(fs, mixed.folder, 34), expected);
    }
}

}  // namespace
}  // namespace tally
