// Saving over files on Windows: put in place whole, hard-linked files rewritten in place
// with their copy kept until the end, files another program holds open refused untouched.
#include "platform/FileReplacement.h"
#include "platform/RuntimeError.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileReplacement.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

using testing::FolderNames;
using testing::ReadWholeFile;
using testing::TempTree;
using Names = std::vector<std::string>;

// Opens a replacement for path, writes all of content and commits; the test of a save never
// committed shows that commit is what puts the content in place.
void Save(const std::string& path, const std::string& content) {
    const auto out = ReplaceFileOnWindows(path, WideFromUtf8(path));
    out->write(content.data(), content.size());
    out->commit();
}

// Opens with no access rights, only to query, and with every share flag, so the count is read even
// while another open exists; answers 0 when the file cannot be opened or queried.
DWORD LinksOf(const std::string& path) {
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return known ? info.nNumberOfLinks : 0;
}

// Another program's open of the file, for as long as it lives.
class Holder {
public:
    // share is what this open lets others do. A failed hold throws std::runtime_error, not the
    // RuntimeError a refused save throws.
    Holder(const std::string& path, DWORD share)
        : h_(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {
        if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
    }
    ~Holder() { ::CloseHandle(h_); }

private:
    HANDLE h_;
};

TEST(WindowsSaving, ANewFileAndAnExistingOneGetTheContentAndNothingIsLeftBeside) {
    TempTree folder;
    const std::string fresh = folder.path("fresh.txt");
    // A file that did not exist is created with the content.
    Save(fresh, "new\r\n");
    EXPECT_EQ(ReadWholeFile(fresh), "new\r\n");

    const std::string old = folder.file("old.txt", "old content that is longer\r\n");
    // The new content is shorter than the old, so no old tail may remain.
    Save(old, "b\r\n");
    EXPECT_EQ(ReadWholeFile(old), "b\r\n");
    // Only the two saved names are left: no temporary or backup file beside them.
    EXPECT_EQ(FolderNames(folder.root()), (Names{"fresh.txt", "old.txt"}));
}

TEST(WindowsSaving, ADeviceIsWrittenWhereItIsAndAFolderIsRefused) {
    // A device name is written to where it is; nothing is created to replace it.
    Save("NUL", "into nothing\r\n");
    TempTree folder;
    // A folder cannot be saved over: RuntimeError, and nothing is left inside it.
    EXPECT_THROW(Save(folder.root(), "x"), RuntimeError);
    EXPECT_TRUE(FolderNames(folder.root()).empty());
}

TEST(WindowsSaving, ASaveNeverCommittedLeavesTheFileAsItWas) {
    TempTree folder;
    const std::string old = folder.file("old.txt", "old\r\n");
    {
        const auto out = ReplaceFileOnWindows(old, WideFromUtf8(old));
        out->write("half", 4);
    }
    EXPECT_EQ(ReadWholeFile(old), "old\r\n");
    // Nor is the half-written content left under another name.
    EXPECT_EQ(FolderNames(folder.root()), Names{"old.txt"});
}

TEST(WindowsSaving, AHardLinkedFileIsRewrittenInPlaceAndKeepsItsOtherName) {
    TempTree folder;
    const std::string a = folder.file("a.txt", "old content\r\n");
    const std::string b = folder.path("b.txt");
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(b).c_str(), WideFromUtf8(a).c_str(), nullptr));
    // a has a second name, b, so the save rewrites it in place.
    Save(a, "new\r\n");
    EXPECT_EQ(ReadWholeFile(a), "new\r\n");
    EXPECT_EQ(ReadWholeFile(b), "new\r\n");
    // Still 2: a and b remain one file, whereas a new file put in a's place would leave each name
    // with 1 link.
    EXPECT_EQ(LinksOf(a), 2u);
    // The copy of the old content and its record went once the file held the new one.
    EXPECT_EQ(FolderNames(folder.root()), (Names{"a.txt", "b.txt"}));
}

// As the stage hook, throws at the FilePartlyRewritten stage only, as a full disk would once part
// of the new content is written; every other stage passes.
void FailTheRewrite(ReplacementStage stage) {
    if (stage == ReplacementStage::FilePartlyRewritten) throw RuntimeError(errnum::PathFileAccess, "Disk full");
}

TEST(WindowsSaving, ARewriteThatFailsPutsTheOldContentBack) {
    TempTree folder;
    // 300000 old bytes against 200000 new: after a partial rewrite the old content must come back
    // whole, length included.
    const std::string a = folder.file("a.txt", std::string(300000, 'o'));
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.txt")).c_str(), WideFromUtf8(a).c_str(), nullptr));
    // The hook is process-wide, so it is cleared again below before the checks.
    SetReplacementStageHook(FailTheRewrite);
    try {
        Save(a, std::string(200000, 'n'));
        ADD_FAILURE() << "the save went through";
    } catch (const RuntimeError& e) {
        // The hook's own error reaches the caller unchanged.
        EXPECT_EQ(e.description(), "Disk full");
    }
    SetReplacementStageHook(nullptr);
    EXPECT_EQ(ReadWholeFile(a), std::string(300000, 'o'));
    // The copy kept for the rollback is gone too.
    EXPECT_EQ(FolderNames(folder.root()), (Names{"a.txt", "b.txt"}));
}

TEST(WindowsSaving, AFileAnotherProgramHoldsOpenIsRefusedAndKeepsItsContent) {
    struct Case {
        const char* name;
        DWORD share;
        bool hardLinked;
        bool refused;
    };
    // Without a hard link every mode is refused, even one sharing read and write but not delete.
    // With a hard link only read-and-write sharing lets the in-place rewrite through.
    const Case cases[] = {
        {"shared with nobody", 0, false, true},
        {"shared for reading", FILE_SHARE_READ, false, true},
        {"shared for reading and writing, not deleting", FILE_SHARE_READ | FILE_SHARE_WRITE, false, true},
        {"hard-linked, shared with nobody", 0, true, true},
        {"hard-linked, shared for reading", FILE_SHARE_READ, true, true},
        // Rewritten in place, the file is never renamed: a reader that lets others write
        // does not stand in the way.
        {"hard-linked, shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree folder;
        const std::string a = folder.file("a.txt", "old\r\n");
        Names names{"a.txt"};
        if (c.hardLinked) {
            ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.txt")).c_str(), WideFromUtf8(a).c_str(), nullptr));
            names.push_back("b.txt");
        }
        {
            // Held for the whole save attempt and released at the end of this block, before the
            // file is read.
            const Holder holder(a, c.share);
            try {
                Save(a, "new\r\n");
                EXPECT_FALSE(c.refused) << "saved over a file held open";
            } catch (const RuntimeError& e) {
                EXPECT_TRUE(c.refused) << e.description();
                // A refusal carries FileAlreadyOpen and a description saying another program has
                // the file open.
                EXPECT_EQ(e.number(), errnum::FileAlreadyOpen);
                EXPECT_NE(e.description().find("open in another program"), std::string::npos) << e.description();
            }
        }
        EXPECT_EQ(ReadWholeFile(a), c.refused ? "old\r\n" : "new\r\n");
        // In every case the folder keeps just its own names: no copy or temporary is left either
        // way.
        EXPECT_EQ(FolderNames(folder.root()), names);
    }
}

TEST(WindowsSaving, APathLongerThanMaxPathIsSavedInItsLongForm) {
    TempTree folder;
    // 200 characters of folder name plus a 100-character file name take the path past 300
    // characters, beyond MAX_PATH's 260.
    const std::string deep = folder.path(std::string(200, 'd'));
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + WideFromUtf8(deep)).c_str(), nullptr));
    const std::string path = deep + "\\" + std::string(100, 'f') + ".txt";
    ASSERT_GT(path.size(), 300u);
    const std::wstring wide = L"\\\\?\\" + WideFromUtf8(path);
    // Saved twice, so the second save replaces an existing long-path file.
    for (const char* content : {"first\r\n", "second\r\n"}) {
        const auto out = ReplaceFileOnWindows(path, wide);
        out->write(content, std::strlen(content));
        out->commit();
    }
    // Hard-linked: rewritten in place, its copy beside it under a longer name still.
    ASSERT_TRUE(::CreateHardLinkW((wide + L".link").c_str(), wide.c_str(), nullptr));
    // The link makes this third save a rewrite in place.
    const auto out = ReplaceFileOnWindows(path, wide);
    out->write("third\r\n", 7);
    out->commit();
    // Reading through the other name shows the one file got the new content.
    const HANDLE h = ::CreateFileW((wide + L".link").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 16 bytes hold the 7 expected.
    char buffer[16];
    DWORD got = 0;
    ::ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    ::CloseHandle(h);
    EXPECT_EQ(std::string(buffer, got), "third\r\n");
    ::DeleteFileW((wide + L".link").c_str());
    ::DeleteFileW(wide.c_str());
    ::RemoveDirectoryW((L"\\\\?\\" + WideFromUtf8(deep)).c_str());
}

// A differently cased name and a hard link both give the same volume and index as a; a separate
// file with the same content does not.
TEST(WindowsSaving, OutputIdentityIsTheVolumeAndFileIndex) {
    TempTree folder;
    const std::string a = folder.file("a.lst", "x");
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.lst")).c_str(), WideFromUtf8(a).c_str(), nullptr));
    const std::string c = folder.file("c.lst", "x");
    WindowsFileIdentity ia, iA, ib, ic;
    ASSERT_TRUE(IdentityOfPath(WideFromUtf8(a), ia));
    ASSERT_TRUE(IdentityOfPath(WideFromUtf8(folder.path("A.LST")), iA));
    ASSERT_TRUE(IdentityOfPath(WideFromUtf8(folder.path("b.lst")), ib));
    ASSERT_TRUE(IdentityOfPath(WideFromUtf8(c), ic));
    EXPECT_EQ(ia, iA);
    EXPECT_EQ(ia, ib);
    EXPECT_FALSE(ia == ic);
}

}  // namespace
}  // namespace tally
