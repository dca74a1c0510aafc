/*
 * Checks how RecordSampleFiles builds and stores the sample record and how SplitSampleRecord takes
 * it apart. The record holds the full path of each entry that GetFolderFiles lists in the
 * program's Samples folder, in listing order and joined by bars. It is scrambled with the product
 * key and stored in a single write. A record too long to scramble throws Overflow and writes
 * nothing.
 */
#include "app/Product.h"
#include "folders/FolderFiles.h"
#include "platform/RuntimeError.h"
#include "samples/SampleRecord.h"
#include "samples/Scrambling.h"
#include "support/TempTree.h"
#include "support/TestDesk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestDesk;

// The "<missing>" default makes an absent setting unscramble to something other than an empty
// record, so a case with no samples still shows that a value was stored.
std::string StoredRecord(TestDesk& desk) {
    const std::string stored =
        desk.settings.getSetting(kSettingsApplication, kProductName, kSnapshotKey, "<missing>");
    return UnscrambleText(stored, kScramblingKey, desk.yield);
}

TEST(RecordSampleFiles, StoresTheFullPathsOfTheSampleFilesJoinedByBars) {
    const struct {
        const char* name;
        std::vector<std::string> files;    // created under the program's folder
        std::vector<std::string> folders;  // likewise
    } cases[] = {
        {"no Samples folder", {}, {}},
        {"empty Samples folder", {}, {"Samples"}},
        {"only a sub-folder", {}, {"Samples/inner"}},
        {"one file", {"Samples/only.txt"}, {}},
        {"three files, a hidden one and a sub-folder",
         {"Samples/a.txt", "Samples/.hidden", "Samples/b c.txt", "Samples/inner/deep.txt"}, {}},
        {"non-ASCII names", {"Samples/Grüße.txt", "Samples/日本.txt"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TestDesk desk;
        desk.ctx.applicationPath = tree.root();
        for (const auto& f : c.folders) tree.folder(f);
        for (const auto& f : c.files) tree.file(f, "sample");

        RecordSampleFiles(desk.ctx);

        // The names in the listing's own order, which the record keeps.
        std::vector<RuntimeError> unanswered;
        // The expected record comes from the same listing call, so its entries and order are
        // whatever GetFolderFiles gives for hidden and nested names.
        const NameArray names = GetFolderFiles(desk.fs, tree.path("Samples"), "*.*", unanswered);
        EXPECT_TRUE(unanswered.empty());
        std::string expected;
        // NameArray runs from 1 to upperBound; a bar goes before every name but the first.
        for (int i = 1; i <= names.upperBound(); ++i)
            expected += (i > 1 ? "|" : "") + tree.root() + "/Samples/" + names.at(i);
        // One write even when Samples is missing or empty, storing an empty record.
        EXPECT_EQ(desk.settings.writes, 1);
        EXPECT_EQ(StoredRecord(desk), expected);
        const std::size_t bars = std::count(expected.begin(), expected.end(), '|');
        // An empty record splits into no paths; any other gives one more path than it has bars.
        EXPECT_EQ(SplitSampleRecord(expected).size(), expected.empty() ? 0 : bars + 1);
    }
}

TEST(RecordSampleFiles, ARecordOverTheLimitStoresNothing) {
    TempTree tree;
    TestDesk desk;
    desk.ctx.applicationPath = tree.root();
    const std::string longName(200, 'n');
    // 170 names of over 200 characters each make the record longer than the scrambling limit.
    for (int i = 0; i < 170; ++i) tree.file("Samples/" + std::to_string(i) + longName);

    try {
        RecordSampleFiles(desk.ctx);
        ADD_FAILURE() << "no overflow";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), errnum::Overflow);
    }
    // The overflow comes before the setting is written.
    EXPECT_EQ(desk.settings.writes, 0);
}

TEST(SplitSampleRecord, SplitsAtEveryBar) {
    const struct {
        std::string record;
        std::vector<std::string> paths;
    } cases[] = {
        {"", {}},
        {"/a", {"/a"}},
        {"/a|/b", {"/a", "/b"}},
        {"|", {"", ""}},
        {"/a||/b|", {"/a", "", "/b", ""}},
    };
    // Only the empty string gives no paths: a lone bar gives two empty ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(SplitSampleRecord(c.record), c.paths);
    }
}

}  // namespace
}  // namespace tally
