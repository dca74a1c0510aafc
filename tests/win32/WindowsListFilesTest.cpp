// List files loaded as the commands load them, through the Windows file system, and
// tally-check.exe reading them and writing its results as Windows text.
#include "app/CommandContext.h"
#include "app/ErrorTrap.h"
#include "lists/TextListReader.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "platform/win32/AnsiCodePage.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileSystem.h"
#include "support/Fakes.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

using namespace std::string_literals;
using namespace tally::testing;
using Items = std::vector<std::string>;

// Bundles fake dialogs and shell, in-memory settings and the real WindowsFileSystem into one
// CommandContext, so a list file reaches LoadTextListFile through the same context the commands
// use while its bytes come from disk.
struct WindowsDesk {
    PlainPathList files, folders, exist, missing;
    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    WindowsFileSystem fs;
    CountingYield yield;
    PlainMousePointer pointer;
    MessageBoxErrorReporter reporter{messages};
    // Declared after every member its initializer names, since members are built in declaration
    // order; reporter above it keeps the same rule with messages.
    CommandContext ctx{files,    folders, exist, missing, messages, dialog,   folderBrowser, shell,
                       settings, fs,      yield, pointer, reporter, "C:\\tally", "Lorvane Tally Desk for Marked Path"};

    // Loads into a fresh list on each call, so items from an earlier load never carry over, and
    // copies the texts out by index from 1 to count() inclusive.
    Items load(const std::string& path) {
        PlainPathList list;
        LoadTextListFile(ctx, list, path);
        Items items;
        for (int i = 1; i <= list.count(); ++i) items.push_back(list.text(i));
        return items;
    }
};

// Writes the little-endian mark FF FE, then each 16-bit unit low byte first: L"a" (0x0061) gives
// the bytes FF FE 61 00.
std::string Utf16Le(const std::wstring& text) {
    std::string bytes = "\xFF\xFE"s;
    for (const wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

// Turns bytes into UTF-8 through the system's ANSI page, so expectations follow whatever page the
// test machine uses instead of a fixed table.
std::string Ansi(std::string_view bytes) {
    std::string utf8;
    AppendAnsiAsUtf8(bytes, utf8);
    return utf8;
}

TEST(WindowsListFiles, AListFileIsDecodedByWhatTheWholeFileHolds) {
    TempTree folder;
    WindowsDesk desk;
    // Valid UTF-8 up to a byte far beyond any first piece: the whole file is ANSI.
    std::string bytes;
    Items items;
    // Each line's two-byte sequence is valid UTF-8, yet its expected item is that pair read
    // through Ansi(), because the one bad line at the end decides for the whole file.
    for (int i = 0; i < 20000; ++i) {
        bytes += "C:\\\xC3\xA9" + std::to_string(i) + "\r\n";
        items.push_back("C:\\" + Ansi("\xC3\xA9") + std::to_string(i));
    }
    // 0xE9 followed by CR is no UTF-8: a lead byte needs continuation bytes, and CR is none.
    bytes += "C:\\caf\xE9\r\n";
    items.push_back("C:\\caf" + Ansi("\xE9"));
    EXPECT_EQ(desk.load(folder.file("ansi.txt", bytes)), items);

    // A UTF-16 LE file with its mark comes back as UTF-8 items, with the mark and the CR LF pairs
    // gone.
    EXPECT_EQ(desk.load(folder.file("utf16.txt", Utf16Le(L"C:\\a\r\nC:\\\u65E5\r\n"))),
              (Items{"C:\\a", "C:\\\xE6\x97\xA5"}));
    // The UTF-8 mark is dropped rather than kept as leading bytes of the first item.
    EXPECT_EQ(desk.load(folder.file("mark.txt", "\xEF\xBB\xBF" "C:\\a\r\n")), Items{"C:\\a"});
}

TEST(WindowsListFiles, TheWindowTellsANulSeparatedListByItsTextNotItsBytes) {
    TempTree folder;
    WindowsDesk desk;
    // Set before both loads, so each file below goes through the choice between line and
    // NUL-separated reading.
    desk.ctx.listsSayTheirFormat = true;
    // UTF-16's zero bytes are no NUL: read by lines.
    EXPECT_EQ(desk.load(folder.file("lines.txt", Utf16Le(L"C:\\a\r\nC:\\b\r\n"))), (Items{"C:\\a", "C:\\b"}));
    // A NUL character is: read NUL-separated.
    EXPECT_EQ(desk.load(folder.file("separated.txt", Utf16Le(L"C:\\a\r\nb"s + L'\0' + L"C:\\c" + L'\0'))),
              (Items{"C:\\a\r\nb", "C:\\c"}));
}

// tally-check.exe with its standard output into a pipe and, where asked, its standard
// error into a file; answers its exit status.
DWORD RunTallyCheck(const std::wstring& arguments, std::string& out, const std::string& errFile = {}) {
    // bInheritHandle TRUE makes both pipe ends and the error file inheritable; only the read end
    // has that taken back, so the child gets just the write end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Returns the same status as a child that never starts, with out untouched.
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 0xFFFFFFFF;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag the child uses the three handles set below instead of its own console's.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    // CREATE_ALWAYS empties an existing errors file first, and FILE_SHARE_READ lets it be read
    // while this handle is open.
    HANDLE err = errFile.empty() ? nullptr
                                 : ::CreateFileW(WideFromUtf8(errFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.hStdError = err ? err : ::GetStdHandle(STD_ERROR_HANDLE);
    // The program's path is quoted so a space in it does not split the command line;
    // CreateProcessW may write into the command buffer, hence the writable data() of a local
    // string.
    std::wstring command = L"\"" + WideFromUtf8(TALLY_CHECK_EXE) + L"\" " + arguments;
    PROCESS_INFORMATION child{};
    // TRUE hands the inheritable handles to the child. The parent then closes its own copy of the
    // write end, so the pipe reports its end once the child's copy goes at exit.
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &child);
    ::CloseHandle(writeEnd);
    if (err) ::CloseHandle(err);
    // Stays 0xFFFFFFFF when the process was never started.
    DWORD status = 0xFFFFFFFF;
    if (started) {
        char buffer[4096];
        // Reads 4096-byte chunks until ReadFile fails or gives 0 bytes, which happens once every
        // write end is closed, then waits up to two minutes; a child still running then reports
        // STILL_ACTIVE as its status.
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
        ::WaitForSingleObject(child.hProcess, 120000);
        ::GetExitCodeProcess(child.hProcess, &status);
        ::CloseHandle(child.hProcess);
        ::CloseHandle(child.hThread);
    }
    ::CloseHandle(readEnd);
    return status;
}

// The list is UTF-16 LE with a mark and holds one file that exists and one that does not, both
// with non-ASCII names, so both results must come back as UTF-8 with CR LF.
TEST(WindowsListFiles, TallyCheckReadsAUtf16ListAndWritesItsResultsAsWindowsText) {
    TempTree folder;
    const std::string name = "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC.txt";
    const std::string there = folder.file(name, "x");
    // Only named, never created, so it lands in Missing.
    const std::string gone = folder.path("gone \xE6\x97\xA5.txt");
    const std::string list = folder.file("list.txt", Utf16Le(WideFromUtf8(there + "\r\n" + gone + "\r\n")));
    const std::string exist = folder.path("exist.txt");

    std::string out;
    // "-" as the Missing output sends that list to standard output, read here through the pipe.
    RunTallyCheck(L"--files \"" + WideFromUtf8(list) + L"\" --exist \"" + WideFromUtf8(exist) + L"\" --missing -",
                  out);
    EXPECT_EQ(ReadWholeFile(exist), there + "\r\n");
    EXPECT_EQ(out, gone + "\r\n");

    // With no output named, the Missing list goes to standard output as Windows text too.
    out.clear();
    RunTallyCheck(L"--files \"" + WideFromUtf8(list) + L"\"", out);
    EXPECT_EQ(out, gone + "\r\n");
}

TEST(WindowsListFiles, TallyCheckMessagesIntoAFileAreUtf8WindowsText) {
    TempTree folder;
    // Named but never created, so tally-check cannot open the list.
    const std::string missingList = folder.path("\xE6\x97\xA5 list.txt");
    const std::string errors = folder.path("errors.txt");
    std::string out;
    // Status 2 for a list that cannot be read; the main window test expects 1 when only some
    // listed paths are missing.
    EXPECT_EQ(RunTallyCheck(L"--files \"" + WideFromUtf8(missingList) + L"\"", out, errors), 2u);
    const std::string text = ReadWholeFile(errors);
    EXPECT_NE(text.find(missingList), std::string::npos) << text;
    // Asserted first so that size() - 2 below cannot wrap around on a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Holds when the first LF in the text is the second byte of the first CR LF.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "every line ends in CR LF: " << text;

    // And the help into a pipe likewise.
    out.clear();
    // Help ends with status 0.
    EXPECT_EQ(RunTallyCheck(L"--help", out), 0u);
    EXPECT_NE(out.find("\r\n"), std::string::npos);
    // Visits every LF; the ASSERT stops at the first one without a CR before it.
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1))
        ASSERT_EQ(out[at - 1], '\r') << "a bare LF at " << at;
}

}  // namespace
}  // namespace tally
