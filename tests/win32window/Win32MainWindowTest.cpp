// The Windows window under Wine and Xvfb: built as the program builds it, shown, and driven
// through the system's input and its own controls. The boxes and dialogs a person would
// answer are the test's fakes; the real ones are shown by the desktop test.
#include "app/FormLayout.h"
#include "app/Product.h"
#include "app/win32/Win32MainWindow.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Yield.h"
#include "platform/win32/WindowsFileSystem.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace tally {
namespace {

using namespace tally::testing;
namespace fs = std::filesystem;

// As wWinMain does: drag and drop and the shell's dialogs are COM, on this thread.
const bool kOleStarted = SUCCEEDED(OleInitialize(nullptr));

// GetModuleFileNameW fills the 32768-unit buffer and returns the length without the terminator,
// which the resize keeps; everything from the last backslash on is cut, leaving the running
// program's folder.
std::string ProgramFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return Utf8FromWide(path.substr(0, path.find_last_of(L'\\')));
}

// Handles the window's messages for a while, as its loop would.
void Pump(int milliseconds = 50) {
    // A deadline rather than a count, so slow handling of one message does not stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG message;
    // The queue is emptied at least once, even when the wait has already passed.
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps briefly between passes instead of spinning on an empty queue.
        Sleep(2);
    } while (std::chrono::steady_clock::now() < end);
}

std::string ReadBytes(const fs::path& file) {
    // Binary, so CR LF pairs come back as bytes and sizes match the file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of the test's own, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::random_device random;
        // A random number in the name keeps separate folders, in one run or across runs, from
        // usually meeting.
        path = fs::temp_directory_path() / ("tally-window-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // An empty name gives the folder itself, otherwise the file in it, as UTF-8 through its wide
    // form.
    std::string text(const std::string& name = "") const {
        return Utf8FromWide((name.empty() ? path : path / name).wstring());
    }
};

// What a screen reader reads of a control: its accessible name, or its description.
std::string AccessibleText(HWND control, bool description = false) {
    // Failing to get the object answers a marker text, so a failed expectation shows the reason
    // instead of an empty string.
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))))
        return "(no accessible object)";
    VARIANT self{};
    // CHILDID_SELF asks about the control itself rather than one of its items.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    std::string answer = "(none)";
    const HRESULT got = description ? accessible->get_accDescription(self, &text) : accessible->get_accName(self, &text);
    // Only S_OK with a string counts; S_FALSE or a null string leaves "(none)".
    if (got == S_OK && text) {
        answer = Utf8FromWide(text);
        // The returned BSTR belongs to the caller, which frees it.
        SysFreeString(text);
    }
    // Release balances the reference the lookup handed out.
    accessible->Release();
    return answer;
}

// Each test gets a fresh main window built on fakes for boxes, dialogs, folder browser and shell,
// with the real file system and yield, shown in front so input sent through the system reaches it.
class Win32MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // window is declared after every member it is built from, and TearDown destroys it first,
        // so they outlive it.
        window = std::make_unique<Win32MainWindow>(
            Platform{messages, dialog, folders, shell, settings, fileSystem, yield, random, ProgramFolder()});
        // The yield gets the window's handle before formLoad runs.
        yield.setWindow(window->handle());
        window->formLoad();
        ShowWindow(window->handle(), SW_SHOWNORMAL);
        // In front so pointer and key input sent through SendInput goes to this window.
        SetForegroundWindow(window->handle());
        // Gives the window time to handle showing and painting before a test drives it.
        Pump(200);
    }
    void TearDown() override {
        // The window goes before the fakes it uses, and its last messages are handled before the
        // next test starts.
        window.reset();
        Pump(20);
    }

    // Where a control's centre is on the screen.
    static POINT CentreOf(HWND control) {
        RECT box{};
        GetWindowRect(control, &box);
        return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    }
    // The middle of a list's entry on the screen.
    static POINT EntryOf(Win32ListView& list, int index) {
        RECT row{};
        // For LVM_GETITEMRECT, rect.left carries in which part is wanted; LVIR_BOUNDS asks for the
        // whole entry.
        row.left = LVIR_BOUNDS;
        // Entries here count from 1, the control's from 0, hence index - 1.
        SendMessageW(list.handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&row));
        // 40 pixels in from the entry's left edge, vertically centred, then turned into screen
        // coordinates.
        POINT at{row.left + 40, (row.top + row.bottom) / 2};
        ClientToScreen(list.handle(), &at);
        return at;
    }
    // The system's own input: the pointer moved there, and the buttons pressed.
    static void MoveTo(POINT at) {
        // SetCursorPos moves the pointer at once; the absolute move event also makes the window
        // see it arrive.
        SetCursorPos(at.x, at.y);
        INPUT move{};
        move.type = INPUT_MOUSE;
        // Absolute input runs from 0 to 65535 across the screen: on a screen 1024 pixels wide, x =
        // 512 gives MulDiv(512, 65535, 1023) = 32800.
        move.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        move.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &move, sizeof move);
        Pump(30);
    }
    // No position: the press happens wherever MoveTo left the pointer.
    static void Button(DWORD flags) {
        INPUT press{};
        press.type = INPUT_MOUSE;
        press.mi.dwFlags = flags;
        SendInput(1, &press, sizeof press);
        Pump(30);
    }
    static void Click(POINT at) {
        MoveTo(at);
        Button(MOUSEEVENTF_LEFTDOWN);
        Button(MOUSEEVENTF_LEFTUP);
    }
    // All four presses go in one SendInput call so they arrive together, well inside the
    // double-click time.
    static void DoubleClick(POINT at) {
        MoveTo(at);
        INPUT presses[4]{};
        const DWORD flags[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
        for (int i = 0; i < 4; ++i) {
            presses[i].type = INPUT_MOUSE;
            presses[i].mi.dwFlags = flags[i];
        }
        SendInput(4, presses, sizeof presses[0]);
        Pump(60);
    }
    // A key down, then up, for the same virtual key.
    static void Key(WORD key) {
        INPUT keys[2]{};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = key;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof keys[0]);
        Pump(40);
    }
    // Clicks the middle of the numbered button and gives its command time to run.
    void press(int button) {
        Click(CentreOf(window->button(button)));
        Pump(50);
    }
    static std::vector<std::string> Texts(Win32ListView& list) { return list.texts(); }

    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folders;
    FakeShell shell;
    MemorySettingsStore settings;
    WindowsFileSystem fileSystem;
    Win32Yield yield;
    FakeRandom random{0.5};  // no home page at start-up
    std::unique_ptr<Win32MainWindow> window;
};

// 96 dpi is the base scale, 15 twips to a pixel (1440 / 96): a layout height of 405 twips gives 27
// pixels.
TEST_F(Win32MainWindowTest, ItsClientAreaAndControlsStandAsTheLayoutTableGivesAt96Dpi) {
    ASSERT_EQ(window->dpi(), 96u) << "the Wine prefix is not at 96 dpi";
    RECT client{};
    GetClientRect(window->handle(), &client);
    EXPECT_EQ(client.right, 1064);
    EXPECT_EQ(client.bottom, 466);
    const auto placeOf = [&](HWND control) {
        RECT box{};
        GetWindowRect(control, &box);
        // Maps both corners from screen to client coordinates, so each place is measured from the
        // client area's corner.
        MapWindowPoints(nullptr, window->handle(), reinterpret_cast<POINT*>(&box), 2);
        return std::vector<long>{box.left, box.top, box.right - box.left, box.bottom - box.top};
    };
    for (const auto& place : layout::kButtons)
        EXPECT_EQ(placeOf(window->button(place.number)),
                  (std::vector<long>{place.left / 15, place.top / 15, place.width / 15, place.height / 15}))
            << place.caption;
    for (const auto& place : layout::kLists)
        EXPECT_EQ(placeOf(window->list(place.number).handle()),
                  (std::vector<long>{place.left / 15, place.top / 15, place.width / 15, place.height / 15}))
            << place.header;
    wchar_t caption[64]{};
    GetWindowTextW(window->handle(), caption, 64);
    EXPECT_EQ(Utf8FromWide(caption), kProductName);
}

// Each control is paired with its tab number; sorting by number gives the order Tab must follow.
TEST_F(Win32MainWindowTest, TabGoesThroughTheControlsInTheLayoutTablesOrder) {
    std::vector<std::pair<int, HWND>> expected;
    for (const auto& place : layout::kLists) expected.emplace_back(place.tab, window->list(place.number).handle());
    for (const auto& place : layout::kButtons) expected.emplace_back(place.tab, window->button(place.number));
    std::sort(expected.begin(), expected.end());
    // Starting from the lowest stop, each GetNextDlgTabItem must land on the next control in the
    // sorted order.
    HWND at = expected.front().second;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        at = GetNextDlgTabItem(window->handle(), at, FALSE);
        EXPECT_EQ(at, expected[i].second) << "tab stop " << i;
    }
}

TEST_F(Win32MainWindowTest, StartCheckingOnEmptyListsSaysSoInABoxCaptionedWithTheApplicationTitle) {
    // Button 4 with every list empty.
    press(4);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, SetAppTitle());
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::None);
}

TEST_F(Win32MainWindowTest, EnterAndSpaceOnAFocusedButtonPressIt) {
    for (WORD key : {VK_RETURN, VK_SPACE}) {
        messages.shown.clear();
        // Focus goes straight to the button, then the key is sent through the system.
        SetFocus(window->button(4));
        Key(key);
        // Exactly one box per key: the key pressed the button once.
        EXPECT_EQ(messages.shown.size(), 1u) << "key " << key;
    }
}

TEST_F(Win32MainWindowTest, AHundredThousandPathsCheckInOrderAndSaveAsTallyCheckSavesThem) {
    TempFolder folder;
    // 50 real files, each holding its own number.
    for (int i = 0; i < 50; ++i) std::ofstream(folder.path / ("file" + std::to_string(i) + ".txt")) << i;
    std::string list;
    std::vector<std::string> exist, missing;
    for (int i = 0; i < 100'000; ++i) {
        // Every index divisible by 3 names a file never made: i = 0 is gone0.txt, while i = 1 and
        // i = 51 are both file1.txt. Of the 100000 lines, 33334 are missing and 66666 exist.
        const bool there = i % 3 != 0;
        const std::string path = folder.text(there ? "file" + std::to_string(i % 50) + ".txt"
                                                   : "gone" + std::to_string(i) + ".txt");
        (there ? exist : missing).push_back(path);
        list += path + "\r\n";
    }
    // Binary, so the CR LF line ends are written as they are.
    std::ofstream(folder.path / "list.txt", std::ios::binary) << list;

    // The open dialog's answer is queued before button 3 asks for it.
    dialog.answers.push_back({folder.text("list.txt")});
    press(3);
    // One entry per line, duplicates kept.
    ASSERT_EQ(window->list(1).count(), 100'000);
    // Earlier boxes are cleared so the last one seen is the check's.
    messages.shown.clear();
    press(4);
    Pump(100);
    // Results keep the list's order, duplicates included.
    EXPECT_EQ(Texts(window->list(3)), exist);
    EXPECT_EQ(Texts(window->list(4)), missing);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Done.");

    // Answers for the save dialogs of button 6 (Exist) and button 1 (Missing), each queued just
    // before its press.
    dialog.answers.push_back({folder.text("exist-window.txt")});
    press(6);
    dialog.answers.push_back({folder.text("missing-window.txt")});
    press(1);

    // tally-check.exe over the same list, as a user would run it.
    std::wstring command = L"\"" + WideFromUtf8(ProgramFolder()) + L"\\tally-check.exe\" --files \"" +
                           folder.path.wstring() + L"\\list.txt\" --exist \"" + folder.path.wstring() +
                           L"\\exist-batch.txt\" --missing \"" + folder.path.wstring() + L"\\missing-batch.txt\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Started with no console window and no inherited handles; only its exit is waited for.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, 120'000);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Status 1 when some paths do not exist.
    EXPECT_EQ(status, 1u) << "some paths do not exist";

    const std::string existSaved = ReadBytes(folder.path / "exist-window.txt");
    // Each existing path plus CR LF and nothing else: no mark and no extra line.
    EXPECT_EQ(existSaved.size(), [&] {
        std::size_t bytes = 0;
        for (const auto& path : exist) bytes += path.size() + 2;
        return bytes;
    }());
    // The window and tally-check write the same bytes for both lists.
    EXPECT_EQ(existSaved, ReadBytes(folder.path / "exist-batch.txt"));
    EXPECT_EQ(ReadBytes(folder.path / "missing-window.txt"), ReadBytes(folder.path / "missing-batch.txt"));
}

// Three entries in a list; the gesture acts on the second, which must go alone.
struct Gesture {
    const char* name;
    int list;
    // act gets the fixture too, so it can use its protected input helpers.
    void (*act)(Win32MainWindowTest&, Win32ListView&);
};

class RemovalGestureTest : public Win32MainWindowTest, public ::testing::WithParamInterface<Gesture> {
public:
    static void DoubleClickSecond(Win32MainWindowTest& test, Win32ListView& list) {
        test.DoubleClick(EntryOf(list, 2));
    }
    static void ClickSecond(Win32MainWindowTest& test, Win32ListView& list) { test.Click(EntryOf(list, 2)); }
    static void DeleteOnSecond(Win32MainWindowTest& test, Win32ListView& list) {
        list.select(2);
        SetFocus(list.handle());
        test.Key(VK_DELETE);
    }
    static void DeleteOnFocusedSecond(Win32MainWindowTest& test, Win32ListView& list) {
        // Someone using the keyboard alone: the focus frame on the entry, nothing selected.
        list.select(2);
        // With stateMask LVIS_SELECTED and state 0, only the selected flag of index 1, the second
        // entry, is cleared; the focus stays on it.
        LVITEMW unselect{};
        unselect.stateMask = LVIS_SELECTED;
        SendMessageW(list.handle(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&unselect));
        SetFocus(list.handle());
        test.Key(VK_DELETE);
    }
};

TEST_P(RemovalGestureTest, RemovesTheEntryItActsOnAndLeavesNothingSelected) {
    Win32ListView& list = window->list(GetParam().list);
    // The three entries are put in directly, not through any command.
    list.appendMany({"C:\\one.txt", "C:\\two.txt", "C:\\three.txt"});
    Pump(50);
    GetParam().act(*this, list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"C:\\one.txt", "C:\\three.txt"}));
    // 0 means nothing is selected, since entries count from 1.
    EXPECT_EQ(list.selectedIndex(), 0);
    // Told to a screen reader, since nothing on the screen says it.
    EXPECT_EQ(AccessibleText(list.handle(), true), "Removed C:\\two.txt; 2 entries left");
}

// The Missing list has no instance here, since the next test shows it takes no gesture; the Exist
// list alone is listed with a single click.
INSTANTIATE_TEST_SUITE_P(
    EachListsGestures, RemovalGestureTest,
    ::testing::Values(Gesture{"FilesDoubleClick", 1, &RemovalGestureTest::DoubleClickSecond},
                      Gesture{"FilesDelete", 1, &RemovalGestureTest::DeleteOnSecond},
                      Gesture{"FilesDeleteOnTheFocusFrame", 1, &RemovalGestureTest::DeleteOnFocusedSecond},
                      Gesture{"FoldersDoubleClick", 2, &RemovalGestureTest::DoubleClickSecond},
                      Gesture{"FoldersDelete", 2, &RemovalGestureTest::DeleteOnSecond},
                      Gesture{"ExistClick", 3, &RemovalGestureTest::ClickSecond},
                      Gesture{"ExistDoubleClick", 3, &RemovalGestureTest::DoubleClickSecond},
                      Gesture{"ExistDelete", 3, &RemovalGestureTest::DeleteOnSecond}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32MainWindowTest, TheMissingListTakesNoGestureAndEachClearListEmptiesItsOwnList) {
    // Both a double-click and Delete on its second entry must leave the Missing list unchanged.
    Win32ListView& missing = window->list(4);
    missing.appendMany({"C:\\one.txt", "C:\\two.txt"});
    Pump(50);
    DoubleClick(EntryOf(missing, 2));
    missing.select(2);
    SetFocus(missing.handle());
    Key(VK_DELETE);
    EXPECT_EQ(missing.count(), 2);

    // Each pair is a clear button and the one list it must empty; every list gets an entry first
    // and all are cleared after, so each round starts the same.
    for (const auto& [button, list] : {std::pair{11, 1}, {13, 2}, {9, 3}, {2, 4}}) {
        for (int number : {1, 2, 3, 4}) window->list(number).appendMany({"C:\\x"});
        Pump(20);
        press(button);
        for (int number : {1, 2, 3, 4})
            EXPECT_EQ(window->list(number).count() == 0, number == list) << "button " << button << ", list " << number;
        for (int number : {1, 2, 3, 4}) window->list(number).clear();
    }
}

TEST_F(Win32MainWindowTest, DraggingAFilesListEntryCarriesItOverTheNextWithTheDragPointer) {
    Win32ListView& files = window->list(1);
    files.appendMany({"C:\\a", "C:\\b", "C:\\c", "C:\\d"});
    Pump(50);
    MoveTo(EntryOf(files, 2));
    // Pressed on the second entry: the pointer changes as soon as the button goes down.
    Button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(window->filesListPointer().value(), pointer::Custom);
    MoveTo(EntryOf(files, 3));
    // Passed over the third entry to the fourth and released there: the dragged entry ends last,
    // selected, with the arrow back.
    MoveTo(EntryOf(files, 4));
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(Texts(files), (std::vector<std::string>{"C:\\a", "C:\\c", "C:\\d", "C:\\b"}));
    EXPECT_EQ(files.selectedIndex(), 4);
    EXPECT_EQ(window->filesListPointer().value(), pointer::Arrow);
}

TEST_F(Win32MainWindowTest, ThePointerIsTheHandOverTheButtonsAndTheDefaultOverTheSurface) {
    // Button 7 shows the hand, loaded from a cursor file.
    MoveTo(CentreOf(window->button(7)));
    EXPECT_EQ(window->pointer().value(), pointer::Custom);
    EXPECT_TRUE(window->pointer().hasCustomCursor()) << "HAND-M.CUR was not loaded";
    RECT client{};
    GetClientRect(window->handle(), &client);
    // Two pixels in from the client area's bottom-right corner, on no control.
    POINT surface{client.right - 2, client.bottom - 2};
    ClientToScreen(window->handle(), &surface);
    MoveTo(surface);
    EXPECT_EQ(window->pointer().value(), pointer::Default);
}

// A data object that offers what the shell offers for dragged files, or text alone.
class DraggedData : public IDataObject {
public:
    // asText makes the object refuse file-drop data, like a drag that carries only text.
    explicit DraggedData(std::vector<std::wstring> files, bool asText = false) : files_(std::move(files)), asText_(asText) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object lives on the test's stack, and Release never deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Builds a DROPFILES header followed by the wide names, each ended by a NUL, with one more NUL
    // after the last: {"a", "b"} gives a\0b\0\0.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        std::wstring names;
        for (const auto& file : files_) names += file + L'\0';
        names += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
        // GHND gives movable, zeroed memory; with pUnkForRelease null, the receiver frees it when
        // it releases the medium.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // pFiles is the names' offset from the header's start; fWide marks them as UTF-16.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // Only CF_HDROP in global memory, and only when not posing as text.
        return !asText_ && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The out structure's ptd is set to null even though the call fails.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> files_;
    bool asText_;
};

TEST_F(Win32MainWindowTest, AShellDropOfAFileAndAFolderAddsTheFileAndEveryFileOfTheFolder) {
    // Explorer cannot be the drag source under Wine: the drop reaches the Files list's
    // registered target as OLE hands it over, with the data the shell gives.
    TempFolder folder;
    fs::create_directories(folder.path / "tree" / "sub");
    std::ofstream(folder.path / "single.txt") << 1;
    std::ofstream(folder.path / "tree" / "a.txt") << 1;
    std::ofstream(folder.path / "tree" / "sub" / "b.txt") << 1;
    // The Files list's registered drop target, driven directly in place of OLE's drag loop.
    IDropTarget* target = window->filesDropTarget();
    ASSERT_NE(target, nullptr);

    DraggedData text({}, true);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(&text, MK_LBUTTON, POINTL{0, 0}, &effect);
    // Text alone is turned down with DROPEFFECT_NONE.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    // DragLeave ends the refused drag before the next one enters.
    target->DragLeave();

    DraggedData files({(folder.path / "single.txt").wstring(), (folder.path / "tree").wstring()});
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->DragEnter(&files, MK_LBUTTON, POINTL{0, 0}, &effect);
    // File data keeps every offered effect.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
    target->Drop(&files, MK_LBUTTON, POINTL{0, 0}, &effect);
    // Taken in once the drop has been answered.
    EXPECT_EQ(window->list(1).count(), 0);
    Pump(300);
    // The folder is walked into its subfolder, and its files follow the file dropped alongside it.
    EXPECT_EQ(Texts(window->list(1)),
              (std::vector<std::string>{folder.text("single.txt"), folder.text("tree\\a.txt"),
                                        folder.text("tree\\sub\\b.txt")}));
}

TEST_F(Win32MainWindowTest, EachListIsNamedByItsCaptionAndEachButtonByWhatItDoes) {
    const auto nameOf = [](HWND control) { return AccessibleText(control); };
    EXPECT_EQ(nameOf(window->list(1).handle()), "File(s)");
    EXPECT_EQ(nameOf(window->list(2).handle()), "Folder(s)");
    EXPECT_EQ(nameOf(window->list(3).handle()), "Results - These exist:");
    EXPECT_EQ(nameOf(window->list(4).handle()), "Results - These do not exist:");
    // Buttons are named by what they do.
    EXPECT_EQ(nameOf(window->button(4)), "Start Checking");
    EXPECT_EQ(nameOf(window->button(11)), "Clear the Files list");
    EXPECT_EQ(nameOf(window->button(1)), "Save the results that do not exist as a text file");
}

TEST_F(Win32MainWindowTest, ClosingInTheMiddleOfASaveEndsAtOnceAndLeavesNoTemporaryFile) {
    TempFolder folder;
    // The block runs in a child process: reaching _Exit(3) would mean the save returned, while the
    // expected code 0 means closing the window ended the process from inside the save. The handle
    // is a static because the timer callback is a capture-free lambda passed as a TIMERPROC.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 200'000; ++i) window->list(3).append("C:\\some\\path\\" + std::to_string(i));
            dialog.answers.push_back({folder.text("results.txt")});
            // The window is closed from inside the save's loop, as a click on its close
            // box would while the save yields.
            static HWND closing = window->handle();
            SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { PostMessageW(closing, WM_CLOSE, 0, 0); });
            SendMessageW(window->button(6), BM_CLICK, 0, 0);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // After the child ends, the folder must be empty: neither results.txt nor any file used while
    // saving.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "a save's file was left behind";
}

TEST_F(Win32MainWindowTest, TheSessionEndingInTheMiddleOfASaveRollsItBackAndEnds) {
    // A real log-off cannot be had under Wine: the window is sent what Windows sends it.
    TempFolder folder;
    // An existing results file, so the save needs the overwrite answer and has old content to
    // restore.
    std::ofstream(folder.path / "results.txt", std::ios::binary) << "C:\\old\r\n";
    // As in the close test, code 0 means the process ended inside the save.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 200'000; ++i) window->list(3).append("C:\\some\\path\\" + std::to_string(i));
            dialog.answers.push_back({folder.text("results.txt")});
            messages.answers.push_back(MessageAnswer::Yes);  // overwrite it
            static HWND ending = window->handle();
            SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
                // WM_ENDSESSION is sent only when the window agreed to end in answer to
                // WM_QUERYENDSESSION, as Windows does.
                if (SendMessageW(ending, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF))
                    SendMessageW(ending, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            });
            SendMessageW(window->button(6), BM_CLICK, 0, 0);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path)) left.push_back(entry.path().filename().string());
    // Only the original file is left, with its old content: the save was rolled back.
    EXPECT_EQ(left, std::vector<std::string>{"results.txt"});
    EXPECT_EQ(ReadBytes(folder.path / "results.txt"), "C:\\old\r\n");
}

TEST_F(Win32MainWindowTest, MovedToAMonitorAt150PercentEverythingScalesWithIt) {
    RECT outer{};
    GetWindowRect(window->handle(), &outer);
    // 1596 x 699 is the 96-dpi client area, 1064 x 466, times 1.5; AdjustWindowRectExForDpi grows
    // it to the outer size for the window's styles at 144 dpi.
    RECT frame{0, 0, 1596, 699};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window->handle(), GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window->handle(), GWL_EXSTYLE)), 144);
    RECT suggested{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    // The suggested rectangle goes in lParam, as Windows gives it with WM_DPICHANGED.
    SendMessageW(window->handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    Pump(50);
    EXPECT_EQ(window->dpi(), 144u);
    // Wine draws the frame at the system's scale, so the client area is as near to
    // 1596 x 699 as the frame lets the suggested size be; the controls follow the scale.
    RECT client{}, help{}, files{};
    GetClientRect(window->handle(), &client);
    EXPECT_NEAR(client.right, 1596, 16);
    EXPECT_NEAR(client.bottom, 699, 16);
    GetWindowRect(window->button(7), &help);
    EXPECT_EQ(help.right - help.left, 780);
    // 405 twips at 144 dpi is 405 × 144 / 1440 = 40.5 pixels.
    EXPECT_EQ(help.bottom - help.top, 41);  // 405 twips, rounded
    GetWindowRect(window->list(1).handle(), &files);
    MapWindowPoints(nullptr, window->handle(), reinterpret_cast<POINT*>(&files), 2);
    // The Files list's corner in client coordinates at the new scale.
    EXPECT_EQ(files.left, 12);
    EXPECT_EQ(files.top, 63);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window->button(7), WM_GETFONT, 0, 0)), sizeof font, &font);
    // 11.25 × 144 / 72 = 22.5 pixels, taken as 23; a negative lfHeight gives the character height
    // without internal leading.
    EXPECT_EQ(font.lfHeight, -23);  // 11.25 points at 144 dpi
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Arial");
}

TEST_F(Win32MainWindowTest, TheHourglassShowsOverTheWindowWhileACommandRuns) {
    RECT client{};
    GetClientRect(window->handle(), &client);
    POINT surface{client.right - 2, client.bottom - 2};
    ClientToScreen(window->handle(), &surface);
    // The pointer is put over the window's own surface first, so the cursor read later is the
    // window's.
    MoveTo(surface);
    for (int i = 0; i < 200'000; ++i) window->list(3).append("C:\\some\\path\\" + std::to_string(i));
    TempFolder folder;
    dialog.answers.push_back({folder.text("results.txt")});
    // Statics, because the timer callback is a capture-free lambda, which is what lets it pass as
    // a TIMERPROC.
    static HCURSOR shown = nullptr;
    static int value = -1;
    static Win32MainWindow* running = window.get();
    // Looked at from inside the save, as it yields.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {
        // Only the first tick records its reading.
        if (value < 0) {
            shown = GetCursor();
            value = running->pointer().value();
        }
    });
    // SendMessageW returns only once the save is done; the timer ticks while the save yields.
    SendMessageW(window->button(6), BM_CLICK, 0, 0);
    KillTimer(nullptr, timer);
    // Busy while the command runs, with the system's wait cursor shown, and Default again after
    // it.
    EXPECT_EQ(value, pointer::Busy);
    EXPECT_EQ(shown, LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(window->pointer().value(), pointer::Default);
}

// Each window is built and loaded with a fixed random fraction; only 0.06 opens the home page,
// while 0.05 and 0.07 on either side of it do not.
TEST(Win32MainWindowStart, OneStartInAHundredOpensTheHomePage) {
    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folders;
    FakeShell shell;
    MemorySettingsStore settings;
    WindowsFileSystem fileSystem;
    Win32Yield yield;
    for (const auto& [fraction, opened] : {std::pair{0.06, true}, {0.07, false}, {0.05, false}}) {
        FakeRandom random{fraction};
        shell.webPages.clear();
        Win32MainWindow window(
            Platform{messages, dialog, folders, shell, settings, fileSystem, yield, random, ProgramFolder()});
        window.formLoad();
        EXPECT_EQ(shell.webPages, opened ? std::vector<std::string>{kHomePage} : std::vector<std::string>{})
            << fraction;
    }
}

// Answers the system dialog captioned `title` once it is open and shown, from inside its
// own loop: `answer` gets the dialog's window. A dialog is found as soon as it exists, and
// may still be setting itself up (the shell's pump messages as they work): it is answered
// on the tick after the first that found it shown.
void AnswerDialog(const std::wstring& title, void (*answer)(HWND)) {
    // A window closed before may have left the thread's quit message, which would end the
    // dialog's own loop at once.
    Pump(20);
    // Statics so the capture-free timer callback can reach them; each call sets them afresh, so
    // one dialog is answered at a time.
    static std::wstring wanted;
    static void (*respond)(HWND) = nullptr;
    static UINT_PTR timer = 0;
    wanted = title;
    respond = answer;
    static int shownTicks = 0;
    shownTicks = 0;
    // Checks every 100 ms for a window captioned title.
    timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND dialog = FindWindowW(nullptr, wanted.c_str());
        // Returns while the dialog is missing or hidden, and on the first tick that finds it
        // shown, so it is answered on the second.
        if (!dialog || !IsWindowVisible(dialog) || ++shownTicks < 2) return;
        // Killed before responding, so the answer is given once.
        KillTimer(nullptr, timer);
        respond(dialog);
    });
}

TEST(Win32Dialogs, TheErrorReportIsTheSystemsBoxCaptionedApplicationErrorWithTheExclamationIcon) {
    Win32MessageBox boxes;
    MessageBoxErrorReporter reporter(boxes);
    static std::wstring text;
    static HICON icon = nullptr;
    // Set up before the report, whose box is modal: the timer fires inside the box's own loop and
    // answers it.
    AnswerDialog(L"Application Error", [](HWND shown) {
        // Its static controls: the text, and the one that shows an icon.
        EnumChildWindows(
            shown,
            [](HWND child, LPARAM) -> BOOL {
                wchar_t className[32]{};
                GetClassNameW(child, className, 32);
                // Only static controls count: the icon and the text.
                if (_wcsicmp(className, L"Static") != 0) return TRUE;
                // SS_TYPEMASK picks out the control's kind; an SS_ICON control hands over its icon
                // through STM_GETICON.
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                } else {
                    wchar_t shownText[512]{};
                    GetWindowTextW(child, shownText, 512);
                    // The texts of all text controls are joined, so the check below finds the
                    // message anywhere in them.
                    text += shownText;
                }
                return TRUE;
            },
            0);
        // The posted OK closes the box and lets report return.
        PostMessageW(shown, WM_COMMAND, IDOK, 0);
    });
    try {
        // The report is made from inside a catch, while the error is being handled.
        throw RuntimeError(53, "File not found", "C:\\lists\\gone.txt");
    } catch (...) {
        reporter.report("File not found: C:\\lists\\gone.txt", "in Form1.PushButton3_Click ", 112);
    }
    EXPECT_NE(text.find(L"File not found: C:\\lists\\gone.txt"), std::wstring::npos) << Utf8FromWide(text);
    // LoadIconW with no module gives the system's shared icon, so an equal handle is the
    // exclamation icon.
    EXPECT_EQ(icon, LoadIconW(nullptr, IDI_EXCLAMATION));
}

TEST_F(Win32MainWindowTest, TheWindowGrowsItsListsAndKeepsItsButtonsByThem) {
    RECT outer{};
    GetWindowRect(window->handle(), &outer);
    // 200 pixels wider and 100 taller, the window keeping its place and z-order.
    SetWindowPos(window->handle(), nullptr, 0, 0, outer.right - outer.left + 200, outer.bottom - outer.top + 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump(50);
    RECT files{}, saveMissing{}, missing{};
    GetWindowRect(window->list(1).handle(), &files);
    GetWindowRect(window->list(4).handle(), &missing);
    GetWindowRect(window->button(1), &saveMissing);
    // The Files list takes half of each: 520 + 100 wide and 138 + 50 tall.
    EXPECT_EQ(files.right - files.left, 520 + 100);
    EXPECT_EQ(files.bottom - files.top, 138 + 50);
    // The gap between the Missing list and the button under it stays (6480 - 3810 - 2580) / 15 =
    // 90 / 15 = 6 pixels.
    EXPECT_EQ(saveMissing.top - missing.bottom, (6480 - 3810 - 2580) / 15);
    // 27 pixels is 405 twips at 96 dpi: the button's height does not grow.
    EXPECT_EQ(saveMissing.bottom - saveMissing.top, 27);
}

}  // namespace
}  // namespace tally
