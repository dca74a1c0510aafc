// List files as Windows tools write them, and results as Windows text: read and written
// through the real Windows calls.
#include "check/ResultsWriter.h"
#include "lists/TextListReader.h"
#include "platform/PlainPathList.h"
#include "platform/RuntimeError.h"
#include "platform/win32/AnsiCodePage.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileReplacement.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

using namespace std::string_literals;
using testing::ReadWholeFile;
using testing::TempTree;
using Items = std::vector<std::string>;

// An InputFile over a Win32 handle opened read-only on an existing file, with others allowed to
// read; a failed open throws before any object exists, so the destructor only ever closes a good
// handle.
class HandleInput : public InputFile {
public:
    explicit HandleInput(const std::string& path)
        : h_(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {
        // A file that cannot be opened is reported as PathNotFound, a failed read below as
        // PathFileAccess.
        if (h_ == INVALID_HANDLE_VALUE) throw RuntimeError(errnum::PathNotFound, "cannot open " + path);
    }
    ~HandleInput() override { ::CloseHandle(h_); }
    // Returns the count ReadFile gave, which is 0 with success at end of file.
    std::size_t read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        if (!::ReadFile(h_, buffer, static_cast<DWORD>(size), &got, nullptr))
            throw RuntimeError(errnum::PathFileAccess, "cannot read");
        return got;
    }

private:
    HANDLE h_;
};

// Copies texts by index from 1 to count() inclusive.
Items ItemsOf(const PathList& list) {
    Items items;
    for (int i = 1; i <= list.count(); ++i) items.push_back(list.text(i));
    return items;
}

// Reads with ListFormat::WindowText straight from the handle, without a CommandContext, so only
// the reader's own decoding is under test.
Items Load(const std::string& path) {
    HandleInput file(path);
    PlainPathList list;
    ReadTextList(file, list, ListFormat::WindowText);
    return ItemsOf(list);
}

// Writes the mark for the chosen order, then each 16-bit unit in that order: L"a" gives FF FE 61
// 00 little-endian and FE FF 00 61 big-endian.
std::string Utf16(const std::wstring& text, bool little) {
    std::string bytes = little ? "\xFF\xFE"s : "\xFE\xFF"s;
    for (const wchar_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>((unit >> 8) & 0xFF);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

// Bytes in the system's ANSI page as UTF-8. "\xE9" is "é" in the Western pages Wine and
// most systems use; elsewhere the page's own conversion tells what a byte stands for.
std::string Ansi(std::string_view bytes) {
    std::string utf8;
    AppendAnsiAsUtf8(bytes, utf8);
    return utf8;
}

TEST(WindowsListText, EachEncodingAWindowsToolWritesIsRead) {
    // Checked only where the page is 1252; elsewhere the expectations below rest on Ansi() alone.
    if (SystemAnsiCodePage() == 1252) EXPECT_EQ(Ansi("\xE9"), "\xC3\xA9");
    const std::wstring wide = L"C:\\a\r\nC:\\\u00E9\u65E5\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        Items items;
    };
    // The last case's first line is valid UTF-8 and its second, with no CR LF after it, is not;
    // the whole file is then ANSI, so even the first line is expected through Ansi().
    const Case cases[] = {
        {"UTF-8 without a mark", "C:\\a\r\nC:\\\xC3\xA9\xE6\x97\xA5\r\n", {"C:\\a", "C:\\\xC3\xA9\xE6\x97\xA5"}},
        {"UTF-8 with a mark (Notepad, PowerShell 7 -Encoding utf8BOM)",
         "\xEF\xBB\xBF" "C:\\a\r\nC:\\\xC3\xA9\xE6\x97\xA5\r\n", {"C:\\a", "C:\\\xC3\xA9\xE6\x97\xA5"}},
        {"UTF-16 LE (PowerShell 5's >)", Utf16(wide, true), {"C:\\a", "C:\\\xC3\xA9\xE6\x97\xA5"}},
        {"UTF-16 BE", Utf16(wide, false), {"C:\\a", "C:\\\xC3\xA9\xE6\x97\xA5"}},
        {"ANSI, a byte that is no UTF-8", "C:\\a\r\nC:\\caf\xE9\r\n", {"C:\\a", "C:\\caf" + Ansi("\xE9")}},
        {"ANSI decided by its last line", "C:\\\xC3\xA9\r\nC:\\\xE9",
         {"C:\\" + Ansi("\xC3\xA9"), "C:\\" + Ansi("\xE9")}},
    };
    TempTree folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(folder.file("list.txt", c.bytes)), c.items);
    }
}

TEST(WindowsListText, ResultsAreUtf8WithoutAMarkEachLineEndedByCrLf) {
    TempTree folder;
    // The empty last item must still be written, as an empty line, which is why the expected text
    // ends in two CR LF pairs.
    PlainPathList list(Items{"C:\\a", "C:\\\xC3\xA9\xE6\x97\xA5", ""});
    const std::string out = folder.path("results.txt");
    WriteResults(list, *ReplaceFileOnWindows(out, WideFromUtf8(out)));
    // No mark stands before the first path.
    EXPECT_EQ(ReadWholeFile(out), "C:\\a\r\nC:\\\xC3\xA9\xE6\x97\xA5\r\n\r\n");
}

TEST(WindowsListText, ANameNoAnsiPageHoldsIsListedCheckedAndSavedAsItIs) {
    TempTree folder;
    // Greek, CJK and a character beyond the BMP: no single ANSI page holds all three.
    const std::string name = "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt";
    const std::string named = folder.file(name, "x");
    // Confirms the file exists under its full name before the list is read, so a later failure
    // lies with the reader.
    ASSERT_NE(::GetFileAttributesW(WideFromUtf8(named).c_str()), INVALID_FILE_ATTRIBUTES);

    // The list holds the path as raw UTF-8 with no mark.
    const std::string list = folder.file("list.txt", named + "\r\n");
    const Items items = Load(list);
    ASSERT_EQ(items, Items{named});
    // The decoded item, widened again, reaches the same file.
    EXPECT_NE(::GetFileAttributesW(WideFromUtf8(items[0]).c_str()), INVALID_FILE_ATTRIBUTES);

    // The output's own name carries the same characters, so saving goes through a name no ANSI
    // page holds.
    const std::string out = folder.path("exist " + name);
    PlainPathList exist(items);
    WriteResults(exist, *ReplaceFileOnWindows(out, WideFromUtf8(out)));
    EXPECT_EQ(ReadWholeFile(out), named + "\r\n");
    // Reading the saved results back as a list gives the same items.
    EXPECT_EQ(Load(out), items);
}

}  // namespace
}  // namespace tally
