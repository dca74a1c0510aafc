// The main window on Windows' own controls: four lists, fourteen buttons, start-up and the
// pointer rules, over the same commands, trap and layout table as the Qt window.
#pragma once

#include "app/CommandContext.h"
#include "app/ErrorTrap.h"
#include "app/LayoutGrowth.h"
#include "app/Platform.h"
#include "app/ReportFold.h"
#include "app/win32/Win32WindowPointer.h"
#include "lists/FilesListDrag.h"
#include "lists/ListFormatDialog.h"
#include "platform/win32/Win32DropTarget.h"
#include "platform/win32/Win32Headers.h"
#include "platform/win32/Win32ListPointer.h"
#include "platform/win32/Win32ListView.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tally {

/// Where a window of that size stands centred in the work area, its top-left corner kept
/// inside it when it is larger.
LayoutBox CentredIn(LayoutSize window, const RECT& workArea);

class Win32MainWindow {
public:
    /// The window's class name, for tests and tools that look for it.
    static constexpr const wchar_t* kClassName = L"LorvaneTallyDeskWindow";

    explicit Win32MainWindow(Platform platform);
    ~Win32MainWindow();
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    HWND handle() const { return hwnd_; }
    /// Form_Load: the start-up sequence, run once before the window first shows.
    void formLoad();
    /// Shows the window and handles its messages until it is closed; the exit status.
    int run(int showCommand);

    /// ListView1 (Files), 2 (Folders), 3 (Exist), 4 (Missing).
    Win32ListView& list(int number) const { return *lists_.at(number); }
    HWND button(int number) const { return buttons_.at(number); }
    Win32WindowPointer& pointer() { return pointer_; }
    const Win32ListPointer& filesListPointer() const { return *filesPointer_; }
    const FilesListDrag& filesListDrag() const { return *filesDrag_; }
    CommandContext& context() { return *context_; }
    bool skinned() const { return skinned_; }
    /// The Files list's drop target, as the shell's drag and drop reaches it.
    IDropTarget* filesDropTarget() const { return dropTarget_.get(); }

    /// The window's dots per inch now.
    UINT dpi() const { return dpi_; }
    /// Twips to pixels at the window's DPI (15 twips a pixel at 96 DPI).
    int twipsToPixels(int twips) const { return MulDiv(twips, static_cast<int>(dpi_), 1440); }
    /// The client size the layout table gives the window, at its DPI.
    LayoutSize defaultSize() const;

    /// The control ids: a button's is 1000 + its number, a list's 2000 + its number.
    static constexpr int kButtonIdBase = 1000;
    static constexpr int kListIdBase = 2000;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void buildControls();
    void addToolTip();
    void makeFonts();
    void placeControls();
    LayoutGrowth growthAtDpi() const;
    LayoutSize minimumClientSize() const;
    void openOnScreen();
    void connectListGestures();
    void runCommand(const std::function<void(CommandContext&)>& command,
                    ListFileTypes types = ListFileTypes::None);
    void clickButton(int number);
    // Closing while a command runs, or the session ending: the program ends at once, a
    // save under way rolled back.
    [[noreturn]] void endNow();
    bool setCursorOver(HWND over);
    void showPointer();
    void applySkin(const std::string& skinFile);
    void loadCustomPointer(const std::string& pointerFile);
    void takeQueuedDrops();

    Platform platform_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    Win32WindowPointer pointer_;
    MessageBoxErrorReporter boxReporter_;
    /// What the commands report to: one command's failures, folded, then boxReporter_.
    FoldingErrorReporter reporter_;
    std::map<int, HWND> buttons_;
    std::map<int, std::unique_ptr<Win32ListView>> lists_;
    HWND toolTip_ = nullptr;
    HFONT listFont_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HFONT fittedButtonFont_ = nullptr;
    double fittedPoints_ = 0;
    HBRUSH background_ = nullptr;
    bool skinned_ = false;
    ListFormatDialog listFileDialog_;
    std::unique_ptr<CommandContext> context_;
    std::unique_ptr<Win32ListPointer> filesPointer_;
    std::unique_ptr<FilesListDrag> filesDrag_;
    std::unique_ptr<Win32DropTarget> dropTarget_;
    std::deque<std::vector<std::string>> drops_;
    int runningCommands_ = 0;
};

}  // namespace tally
