// Ctrl+C and the other console control events in the middle of a save: the save finishes
// or is rolled back, its temporary files go, and the program ends with the status a Linux
// shell shows for the signal. Each case runs in a child process of this test program,
// which the event ends.
#include "platform/FileReplacement.h"
#include "platform/SignalCleanup.h"
#include "platform/win32/ConsoleControl.h"
#include "platform/win32/ConsoleText.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsFileReplacement.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

using testing::FolderNames;
using testing::ReadWholeFile;
using testing::TempTree;
using Names = std::vector<std::string>;

constexpr wchar_t kChildVariable[] = L"TALLY_CONSOLE_CONTROL_CHILD";
constexpr int kChildNotEnded = 99;

// The child runs on a console of its own (CREATE_NEW_CONSOLE), so the event it sends to
// everyone on its console reaches it alone, as a Ctrl+C typed there would. The system calls
// the handler on a thread of its own, as it does for a real key press.
void RaiseControlEvent(DWORD event) {
    if (!::GenerateConsoleCtrlEvent(event, 0)) {
        std::fprintf(stderr, "GenerateConsoleCtrlEvent: error %lu\n", ::GetLastError());
        std::_Exit(kChildNotEnded + 1);
    }
}

std::string Variable(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD size = ::GetEnvironmentVariableW(name, value, 32768);
    return size == 0 ? std::string() : Utf8FromWide(std::wstring_view(value, size));
}

void KillAtStage(ReplacementStage stage) {
    if (stage == ReplacementStage::FilePartlyRewritten) ::TerminateProcess(::GetCurrentProcess(), 9);
}

void RaiseAtStage(ReplacementStage stage) {
    if (stage != ReplacementStage::FilePartlyRewritten) return;
    RaiseControlEvent(CTRL_C_EVENT);
    // The handler now waits for the rewrite to end; the rewrite goes on meanwhile.
    ::Sleep(200);
}

constexpr int kNoScreen = 3;

// Writes `text` to the console as a message is written, and reads back what the console
// shows where it was written: 0 when it is the text, 1 when not, kNoScreen when the
// console has no screen to read (Wine's console of a program started with neither a
// display nor a terminal answers no screen-buffer question).
int ShowsAsItIs(const std::string& text) {
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(screen, &info)) return kNoScreen;
    // Wine hands a child on a new console the parent's standard handles where those are no
    // console; standard error is made the console here, as Windows makes it.
    ::SetStdHandle(STD_ERROR_HANDLE, screen);
    StandardText(2, true).write((text + "\n").data(), text.size() + 1);
    const std::wstring wide = WideFromUtf8(text);
    std::wstring shown(wide.size(), L' ');
    DWORD read = 0;
    const bool done = ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()),
                                                    {0, info.dwCursorPosition.Y}, &read);
    ::CloseHandle(screen);
    return done && shown == wide ? 0 : 1;
}

// The child: "console TEXT" writes TEXT to its console and exits 0 when the console
// shows it as it is; "replace PATH" raises Ctrl+C while the new content of a file that is replaced
// whole is being written; "rewrite PATH" raises it while a hard-linked file is half
// rewritten in place; "kill PATH" is killed there instead, as by the task manager.
TEST(ConsoleControlChild, DISABLED_SaveAndBeStopped) {
    const std::string how = Variable(kChildVariable);
    if (how.empty()) GTEST_SKIP() << "run by ConsoleControl's tests only";
    const std::size_t space = how.find(' ');
    const std::string mode = how.substr(0, space), path = how.substr(space + 1);
    if (mode == "console") std::_Exit(ShowsAsItIs(path));
    RemoveTemporaryFilesOnSignals();
    const auto out = ReplaceFileOnWindows(path, WideFromUtf8(path));
    const std::string content(1 << 20, 'n');
    if (mode == "replace") {
        out->write(content.data(), content.size());
        RaiseControlEvent(CTRL_C_EVENT);
        ::Sleep(60000);
        std::_Exit(kChildNotEnded);
    }
    SetReplacementStageHook(mode == "kill" ? KillAtStage : RaiseAtStage);
    const std::string more(3 << 20, 'n');
    out->write(more.data(), mode == "kill" ? more.size() : content.size());
    out->commit();
    ::Sleep(60000);
    std::_Exit(kChildNotEnded);
}

DWORD RunChild(const std::string& how, bool newConsole = true) {
    wchar_t self[32768];
    const DWORD size = ::GetModuleFileNameW(nullptr, self, 32768);
    std::wstring command = L"\"" + std::wstring(self, size) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=ConsoleControlChild.*";
    ::SetEnvironmentVariableW(kChildVariable, WideFromUtf8(how).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                          newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(kChildVariable, nullptr);
    DWORD status = 0xFFFFFFFF;
    if (started) {
        ::WaitForSingleObject(child.hProcess, 120000);
        ::GetExitCodeProcess(child.hProcess, &status);
        ::CloseHandle(child.hProcess);
        ::CloseHandle(child.hThread);
    }
    return status;
}

TEST(ConsoleControl, CtrlCWhileANewContentIsWrittenRemovesItAndKeepsTheFile) {
    TempTree folder;
    const std::string a = folder.file("a.txt", "old\r\n");
    EXPECT_EQ(RunChild("replace " + a), 130u);
    EXPECT_EQ(ReadWholeFile(a), "old\r\n");
    EXPECT_EQ(FolderNames(folder.root()), Names{"a.txt"});
}

TEST(ConsoleControl, CtrlCWhileAFileIsRewrittenInPlaceLetsTheRewriteFinishFirst) {
    TempTree folder;
    const std::string a = folder.file("a.txt", std::string(1 << 20, 'o'));
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.txt")).c_str(), WideFromUtf8(a).c_str(), nullptr));
    EXPECT_EQ(RunChild("rewrite " + a), 130u);
    EXPECT_EQ(ReadWholeFile(a), std::string(1 << 20, 'n'));
    EXPECT_EQ(ReadWholeFile(folder.path("b.txt")), std::string(1 << 20, 'n'));
    EXPECT_EQ(FolderNames(folder.root()), (Names{"a.txt", "b.txt"}));
}

std::string rewritten;
bool oldContentWasBack = false;
void SeeTheOldContentBack(ReplacementStage stage) {
    if (stage == ReplacementStage::BackupKept) oldContentWasBack = ReadWholeFile(rewritten) == std::string(3 << 20, 'o');
}

TEST(ConsoleControl, TheNextSaveOfAFileAKilledRewriteLeftHalfDonePutsItsOldContentBackFirst) {
    TempTree folder;
    const std::string old(3 << 20, 'o');
    const std::string a = folder.file("a.txt", old);
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(folder.path("b.txt")).c_str(), WideFromUtf8(a).c_str(), nullptr));
    EXPECT_EQ(RunChild("kill " + a), 9u);
    // Half rewritten: the copy of the old content and its record are what is left whole.
    EXPECT_NE(ReadWholeFile(a), old);
    EXPECT_EQ(ReadWholeFile(folder.path("a.txt.tally-backup")), old);

    // The next save puts the old content back before it does anything else, and says so.
    // The killed save's temporary file goes too.
    std::vector<std::string> notices;
    {
        const auto out = ReplaceFileOnWindows(a, WideFromUtf8(a));
        out->write("newer\r\n", 7);
        rewritten = a;
        SetReplacementStageHook(SeeTheOldContentBack);
        out->commit();
        SetReplacementStageHook(nullptr);
        notices = out->notices();
    }
    EXPECT_TRUE(oldContentWasBack);
    EXPECT_EQ(ReadWholeFile(a), "newer\r\n");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("A save that was stopped before it was done left"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("was put back before saving"), std::string::npos) << notices[1];
    EXPECT_EQ(FolderNames(folder.root()), (Names{"a.txt", "b.txt"}));
}

TEST(ConsoleText, AConsoleShowsEveryNameAsItIs) {
    // Greek, Cyrillic, CJK: no console code page holds them all.
    // On the test's own console: the one a person would read.
    const DWORD status = RunChild("console C:\\\xCE\xA9 \xD0\x96 \xE6\x97\xA5\xE6\x9C\xAC", false);
    if (status == kNoScreen)
        GTEST_SKIP() << "Wine gives a console made without a display or a terminal no screen to read back; "
                        "run the tests from a terminal to see this";
    EXPECT_EQ(status, 0u);
}

TEST(ConsoleControl, EachEventEndsWithTheStatusOfItsSignal) {
    EXPECT_EQ(ExitStatusForControlEvent(CTRL_C_EVENT), 130);
    EXPECT_EQ(ExitStatusForControlEvent(CTRL_BREAK_EVENT), 131);
    EXPECT_EQ(ExitStatusForControlEvent(CTRL_CLOSE_EVENT), 129);
    EXPECT_EQ(ExitStatusForControlEvent(CTRL_LOGOFF_EVENT), 143);
    EXPECT_EQ(ExitStatusForControlEvent(CTRL_SHUTDOWN_EVENT), 143);
}

}  // namespace
}  // namespace tally
