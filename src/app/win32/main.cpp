// Lorvane Tally Desk: the window program on Windows.
#include "app/win32/Win32MainWindow.h"
#include "platform/RuntimeError.h"
#include "platform/SystemRandomSource.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32CommonDialog.h"
#include "platform/win32/Win32FolderBrowser.h"
#include "platform/win32/Win32Headers.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32Yield.h"
#include "platform/win32/WindowsFileSystem.h"

#include <objbase.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace {

// The folder holding the program, without a trailing "\".
std::string ApplicationPath() {
    // 32768 wide characters is room for the longest extended-length path; GetModuleFileNameW
    // returns the count copied, without the terminator, which becomes the string's length.
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring program(path.data(), length);
    // Either separator counts; a name with neither gives an empty folder.
    const std::size_t slash = program.find_last_of(L"\\/");
    return tally::Utf8FromWide(slash == std::wstring::npos ? std::wstring() : program.substr(0, slash));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // Drag and drop, the shell's dialogs and the accessibility annotations are COM, on this
    // one thread.
    if (FAILED(OleInitialize(nullptr))) return 1;
    // The list view, standard and bar control classes are registered before any window creates
    // controls of those classes.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    // The services are declared outside the try block: they outlive the window, and the message
    // box stays usable in the catch.
    tally::Win32MessageBox messages;
    tally::Win32CommonDialog dialog;
    tally::Win32FolderBrowser folderBrowser;
    tally::Win32Shell shell;
    tally::RegistrySettingsStore settings;
    tally::WindowsFileSystem fs;
    tally::Win32Yield yield;
    tally::SystemRandomSource random;

    int status = 0;
    try {
        tally::Win32MainWindow window(
            tally::Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random, ApplicationPath()});
        // Each owner is set as soon as the window exists, so the dialogs raised from start-up on
        // belong to it.
        yield.setWindow(window.handle());
        dialog.setOwner(window.handle());
        folderBrowser.setOwner(window.handle());
        // Start-up's reports appear before the window does, standing alone.
        window.formLoad();
        // From here message boxes are owned by the window.
        messages.setOwner(window.handle());
        status = window.run(showCommand);
    } catch (const std::exception& failure) {
        // A failure thrown while building the window, during start-up or in the message loop ends
        // in this box and exit status 1.
        messages.show(failure.what(), "Application Error", tally::MessageButtons::Ok, tally::MessageIcon::Exclamation);
        status = 1;
    }
    // The window's scope closed with the try block, so it is destroyed before COM is shut down.
    OleUninitialize();
    return status;
}
