// The commands that build paths, on Windows: "\" joins, a drive root's own "\", the
// program's own files beside it.
#include "app/ErrorTags.h"
#include "lists/AddFilesCommand.h"
#include "samples/SampleCommands.h"
#include "samples/SampleRecord.h"
#include "support/TestDesk.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::TestDesk;
using Items = std::vector<std::string>;

// Each case queues one dialog answer. A lone path is added as it stands, with its doubled "\" and
// trailing space. A folder followed by NUL-separated names is split, and each name is joined with
// one "\", so the drive root "C:\" is not doubled and the share keeps its leading "\\".
TEST(WindowsCommands, TheFileDialogsSelectionIsJoinedWithBackslashes) {
    const struct {
        const char* name;
        std::string fileName;
        Items after;
    } cases[] = {
        {"one file, exactly as returned", "C:\\Data\\\\a b.txt ", {"C:\\Data\\\\a b.txt "}},
        {"several files", "C:\\Data\0c.txt\0a.txt"s, {"C:\\Data\\c.txt", "C:\\Data\\a.txt"}},
        {"several files in a drive root", "C:\\\0x\0y"s, {"C:\\x", "C:\\y"}},
        {"several files on a share", "\\\\server\\share\0x"s, {"\\\\server\\share\\x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesk desk;
        desk.dialog.answers.push_back({c.fileName});
        AddFilesToList(desk.ctx);
        EXPECT_EQ(desk.files.texts(), c.after);
    }
}

// With the application path set, the folder samples are "t" and "FakeFolder" beside it. After a
// Yes answer, the file samples come from its Samples folder, which is also handed to the shell
// fake with a trailing "\".
TEST(WindowsCommands, TheSamplesStandInTheProgramsFolder) {
    TestDesk desk;
    desk.ctx.applicationPath = "C:\\Program Files\\Tally";
    LoadSampleFoldersCommand(desk.ctx);
    EXPECT_EQ(desk.folders.texts(), (Items{"C:\\Program Files\\Tally\\t", "C:\\Program Files\\Tally\\FakeFolder"}));
    desk.messages.answers = {MessageAnswer::Yes};
    LoadSampleFilesCommand(desk.ctx);
    EXPECT_EQ(desk.files.texts(), (Items{"C:\\Program Files\\Tally\\Samples\\fake1.txt",
                                         "C:\\Program Files\\Tally\\Samples\\fake2.txt"}));
    EXPECT_EQ(desk.shell.folders, Items{"C:\\Program Files\\Tally\\Samples\\"});
}

TEST(WindowsCommands, TheSampleRecordHoldsTheFullWindowsPaths) {
    testing::TempTree tree;
    tree.file("Samples/a.txt");
    tree.file("Samples/\xE6\x97\xA5\xE6\x9C\xAC.txt");
    TestDesk desk;
    desk.ctx.applicationPath = tree.root();
    desk.messages.answers = {MessageAnswer::No};
    RecordSampleFiles(desk.ctx);
    // Clearing the list means only the load refills it.
    desk.files.clear();
    LoadSampleFilesCommand(desk.ctx);
    Items files = desk.files.texts();
    // Only the recorded names are sorted, since their order follows the folder listing, while the
    // two fake entries come last. Byte order then puts "a.txt" before the CJK name, whose first
    // byte is 0xE6.
    std::sort(files.begin(), files.end() - 2);
    EXPECT_EQ(files, (Items{tree.root() + "\\Samples\\a.txt", tree.root() + "\\Samples\\\xE6\x97\xA5\xE6\x9C\xAC.txt",
                            tree.root() + "\\Samples\\fake1.txt", tree.root() + "\\Samples\\fake2.txt"}));
}

}  // namespace
}  // namespace tally
