/*
 * Creates and runs the Windows main window. The constructor registers the window class once,
 * creates the window, makes Arial Bold fonts at the window's DPI, builds the four lists and the
 * buttons in tab order, then builds the command context and the Files list's pointer and drag
 * state, wires the list gestures and drop target, and sizes the window on its monitor. windowProc
 * finds the object through GWLP_USERDATA and hands messages to handleMessage, which routes button
 * clicks through clickButton and runCommand and lays the controls out again on each resize or DPI
 * change. formLoad must run before run(), which shows the window and pumps messages until WM_QUIT.
 */
#include "app/win32/Win32MainWindow.h"

#include "app/ErrorTags.h"
#include "app/FormLayout.h"
#include "app/HelpCommand.h"
#include "app/Product.h"
#include "app/StartUpFiles.h"
#include "app/WindowWiring.h"
#include "check/CheckRun.h"
#include "check/SaveResultsCommands.h"
#include "folders/AddFoldersCommand.h"
#include "lists/AddFilesCommand.h"
#include "lists/DropIntake.h"
#include "lists/ListEditing.h"
#include "lists/LoadListCommands.h"
#include "platform/FileReplacement.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"
#include "platform/SettingsStore.h"
#include "platform/win32/Win32Accessibility.h"
#include "platform/win32/WideText.h"
#include "samples/SampleCommands.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tally {
namespace {

// The dropped paths wait in the window's queue until the drop has been answered.
constexpr UINT kTakeDropMessage = WM_APP + 10;
// The application icon's resource id (resources/windows/lorvane-tally-desk.rc).
constexpr int kApplicationIconId = 1;

// Font sizes in points, turned into pixels at dpi_ by ArialBold.
constexpr double kListPoints = 9.0;
constexpr double kButtonPoints = 11.25;
// A caption is never made smaller than this to fit its button.
constexpr double kSmallestCaptionPoints = 7.0;

// A negative height asks GDI for the character height rather than the cell height; 9 points at 96
// DPI gives 9 × 96 / 72 = 12, so -12, and at 144 DPI, -18.
HFONT ArialBold(double points, UINT dpi) {
    const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
    return CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
}

// The number must be one of the numbers in layout::kLists; the found element is dereferenced
// without a check.
const layout::ListPlace& ListPlaceOf(int number) {
    return *std::find_if(std::begin(layout::kLists), std::end(layout::kLists),
                         [number](const auto& place) { return place.number == number; });
}

// A plain directory lookup by name, in which hidden and system files do not count.
bool SkinFileFound(const std::string& path) {
    // FindExInfoBasic skips the short name; only the lookup's first match is tested.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(WideFromUtf8(path).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    // Hidden, system and directory entries count as not found, so applySkin leaves the window as
    // it was.
    return !(found.dwFileAttributes &
             (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
}

// The hourglass over everything; else the list's own pointer over the list, where it has
// one; else the window's.
HCURSOR ChosenCursor(HCURSOR windowCursor, HCURSOR listCursor, bool busy) {
    // The list's own pointer, if any, wins over the window's; the result is null when neither has
    // one.
    if (busy) return windowCursor;
    return listCursor ? listCursor : windowCursor;
}

}  // namespace

// For example, a 1000-pixel-wide window in a work area from 0 to 1920 gets left = 460; a
// 2000-pixel window gets max(0, -40) = 0, so its left edge is the work area's.
LayoutBox CentredIn(LayoutSize window, const RECT& workArea) {
    const int width = workArea.right - workArea.left, height = workArea.bottom - workArea.top;
    // A window larger than the work area keeps its top-left corner, with the title bar, on it.
    return {static_cast<int>(workArea.left) + std::max(0, (width - window.width) / 2),
            static_cast<int>(workArea.top) + std::max(0, (height - window.height) / 2), window.width,
            window.height};
}

// platform_ is initialised first because the reporters and the list-file dialog take references
// into it; the dialog's callback uses context_ and so may only run once the constructor has made
// it.
Win32MainWindow::Win32MainWindow(Platform platform)
    : platform_(std::move(platform)),
      pointer_([this] { showPointer(); }),
      boxReporter_(platform_.messages),
      reporter_(boxReporter_),
      listFileDialog_(platform_.dialog, platform_.settings,
                      [this](ListFormat chosen) { context_->listFormat = chosen; }) {
    // A function-local static registers the class once per process, however many windows are
    // built; the atom is kept only to force that call.
    static const ATOM windowClass = [] {
        WNDCLASSEXW definition{};
        definition.cbSize = sizeof definition;
        definition.style = CS_DBLCLKS;
        definition.lpfnWndProc = &Win32MainWindow::windowProc;
        definition.hInstance = GetModuleHandleW(nullptr);
        definition.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIconId));
        definition.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        definition.lpszClassName = kClassName;
        return RegisterClassExW(&definition);
    }();
    (void)windowClass;
    // White fills the client area and the button backgrounds until a skin replaces it.
    background_ = CreateSolidBrush(RGB(255, 255, 255));
    // Resizable, with a minimise button and no maximise button, as the Linux window.
    CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"",
                    (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX) | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // hwnd_ is set by windowProc on WM_NCCREATE, inside CreateWindowExW, so this checks that
    // assignment rather than the call's return value.
    if (!hwnd_) throw RuntimeError(static_cast<int>(GetLastError()), "The window could not be created");
    // GetDpiForWindow returns 0 on failure; 96 is then used.
    dpi_ = GetDpiForWindow(hwnd_);
    if (dpi_ == 0) dpi_ = 96;
    makeFonts();
    buildControls();
    // The context takes the four lists by reference, so it can only be made after buildControls.
    context_ = std::make_unique<CommandContext>(CommandContext{
        *lists_.at(1), *lists_.at(2), *lists_.at(3), *lists_.at(4), platform_.messages, listFileDialog_,
        platform_.folderBrowser, platform_.shell, platform_.settings, platform_.fs, platform_.yield, pointer_,
        reporter_, platform_.applicationPath, SetAppTitle()});
    context_->listsSayTheirFormat = true;
    // A change to the Files list's pointer is shown at once through showPointer, as the window
    // pointer's is.
    filesPointer_ = std::make_unique<Win32ListPointer>([this] { showPointer(); });
    filesDrag_ = std::make_unique<FilesListDrag>(*lists_.at(1), pointer_, *filesPointer_,
                                                 JoinPath(platform_.applicationPath, "drag.ico"));
    // The gestures and the drop target need filesDrag_, made just above.
    connectListGestures();
    openOnScreen();
}

// The drop target goes first, while the Files list's window still exists; the fonts and brush are
// deleted only after DestroyWindow has removed the controls that use them.
Win32MainWindow::~Win32MainWindow() {
    dropTarget_.reset();
    if (hwnd_) DestroyWindow(hwnd_);
    for (HFONT font : {listFont_, buttonFont_, fittedButtonFont_})
        if (font) DeleteObject(font);
    if (background_) DeleteObject(background_);
}

LayoutSize Win32MainWindow::defaultSize() const {
    return {twipsToPixels(layout::kClientWidthTwips), twipsToPixels(layout::kClientHeightTwips)};
}

// Recreates both fonts at the current dpi_; the fitted font is dropped and fittedPoints_ reset, so
// the next placeControls works the fit out again at the new scale.
void Win32MainWindow::makeFonts() {
    for (HFONT font : {listFont_, buttonFont_, fittedButtonFont_})
        if (font) DeleteObject(font);
    listFont_ = ArialBold(kListPoints, dpi_);
    buttonFont_ = ArialBold(kButtonPoints, dpi_);
    fittedButtonFont_ = nullptr;
    fittedPoints_ = kButtonPoints;
}

// Each control's creation is queued with its tab number and run in that order, so the creation
// order can differ from the table order.
void Win32MainWindow::buildControls() {
    // Created in tab order: the window's dialog manager moves the focus in the order the
    // controls were made.
    struct Made {
        int tab;
        std::function<void()> make;
    };
    std::vector<Made> order;
    for (const auto& place : layout::kLists) {
        // place refers into the static layout table, so the reference stays valid until the sorted
        // jobs run below.
        order.push_back({place.tab, [this, &place] {
                             auto view = std::make_unique<Win32ListView>(hwnd_, kListIdBase + place.number);
                             SendMessageW(view->handle(), WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), FALSE);
                             // The accessible name is the column header without its leading
                             // spaces.
                             view->setAccessibleName(std::string(place.header).substr(
                                 std::string(place.header).find_first_not_of(' ')));
                             lists_[place.number] = std::move(view);
                         }});
    }
    for (const auto& place : layout::kButtons) {
        order.push_back({place.tab, [this, &place] {
                             const HWND button = CreateWindowExW(
                                 0, L"BUTTON", WideFromUtf8(place.caption).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10, 10, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIdBase + place.number)),
                                 GetModuleHandleW(nullptr), nullptr);
                             SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
                             if (const char* name = layout::AccessibleName(place.number))
                                 SetAccessibleName(button, name);
                             // Subclass id 1, with this as the reference data that buttonProc
                             // reads back.
                             SetWindowSubclass(button, &Win32MainWindow::buttonProc, 1,
                                               reinterpret_cast<DWORD_PTR>(this));
                             buttons_[place.number] = button;
                         }});
    }
    // stable_sort keeps table order among entries with the same tab number.
    std::stable_sort(order.begin(), order.end(), [](const Made& a, const Made& b) { return a.tab < b.tab; });
    for (const Made& made : order) made.make();
    // The tooltip needs the Files list, so it comes after every control is made.
    addToolTip();
}

void Win32MainWindow::addToolTip() {
    toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    std::wstring text = WideFromUtf8(layout::kFilesListToolTip);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes the whole Files list the tool, identified by its handle; TTF_SUBCLASS
    // lets the tooltip watch the list's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(lists_.at(1)->handle());
    tool.lpszText = text.data();
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A maximum width turns the tip into wrapped lines at 6000 twips.
    SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, twipsToPixels(6000));
}

// Lists and buttons are added in table order; placeControls asks for them back by that same index.
LayoutGrowth Win32MainWindow::growthAtDpi() const {
    LayoutGrowth growth;
    const auto box = [this](int left, int top, int width, int height) {
        return LayoutBox{twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
    };
    for (const auto& place : layout::kLists) growth.addList(box(place.left, place.top, place.width, place.height));
    for (const auto& place : layout::kButtons)
        growth.addButton(box(place.left, place.top, place.width, place.height));
    return growth;
}

LayoutSize Win32MainWindow::minimumClientSize() const {
    return growthAtDpi().minimumSize(defaultSize(), twipsToPixels(layout::kMinimumListHeightTwips),
                                     layout::kMinimumWidthShare);
}

// Lays out every control for the current client size and picks one caption size for all buttons.
void Win32MainWindow::placeControls() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const LayoutSize minimum = minimumClientSize();
    // Below its minimum size the controls keep their places at it, cut off at the edge.
    const LayoutSize size{std::max<int>(client.right, minimum.width), std::max<int>(client.bottom, minimum.height)};
    // The growth is measured from the default size: a client 1200 pixels wide with a 1000-pixel
    // default gives 200 extra pixels for LayoutGrowth to share out.
    const LayoutSize extra{size.width - defaultSize().width, size.height - defaultSize().height};
    const LayoutGrowth growth = growthAtDpi();

    // The count is only a hint to Windows: four lists plus the buttons.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(std::size(layout::kLists) + std::size(layout::kButtons)));
    std::size_t n = 0;
    for (const auto& place : layout::kLists) {
        const LayoutBox at = growth.listPlace(n++, extra);
        moves = DeferWindowPos(moves, lists_.at(place.number)->handle(), nullptr, at.left, at.top, at.width,
                               at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // One caption size for every button, the largest at which every caption is read whole.
    double points = kButtonPoints;
    HDC dc = GetDC(hwnd_);
    n = 0;
    for (const auto& place : layout::kButtons) {
        const LayoutBox at = growth.buttonPlace(n++, extra);
        moves = DeferWindowPos(moves, buttons_.at(place.number), nullptr, at.left, at.top, at.width, at.height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        // Only a button squeezed below its table width needs its caption tried at smaller sizes.
        if (at.width >= twipsToPixels(place.width)) continue;
        const std::wstring caption = WideFromUtf8(place.caption);
        // 180 twips of the button's width are left for its border and padding.
        const int room = at.width - twipsToPixels(180);
        double fits = points;
        // Tries sizes in quarter-point steps from the smallest size found so far; 11.25 down to
        // 7.0 is at most 17 steps, and the loop stops at 7.0 whether or not the caption fits.
        while (fits > kSmallestCaptionPoints) {
            HFONT trial = ArialBold(fits, dpi_);
            const HGDIOBJ old = SelectObject(dc, trial);
            SIZE extent{};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
            SelectObject(dc, old);
            DeleteObject(trial);
            if (extent.cx <= room) break;
            fits -= 0.25;
        }
        points = std::min(points, fits);
    }
    ReleaseDC(hwnd_, dc);
    EndDeferWindowPos(moves);
    // Fonts are only resent when the size changed; at full size the shared buttonFont_ is used and
    // no fitted font is kept. The old fitted font is deleted only after every button has been
    // switched off it.
    if (points != fittedPoints_) {
        HFONT font = points < kButtonPoints ? ArialBold(points, dpi_) : nullptr;
        for (const auto& [number, button] : buttons_)
            SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : buttonFont_), TRUE);
        if (fittedButtonFont_) DeleteObject(fittedButtonFont_);
        fittedButtonFont_ = font;
        fittedPoints_ = points;
    }
}

void Win32MainWindow::openOnScreen() {
    const HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    // The work area, not the screen: a task bar takes a part of it.
    RECT frame{0, 0, 0, 0};
    // Adjusting an empty rectangle gives the frame's own thickness at this style and DPI.
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi_);
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    // For example, a 1366 × 728 work area with a 16 × 39 frame leaves 1350 × 689 for the client; a
    // 1000 × 700 default then opens as 1000 × 689. The floor of 1 keeps the size positive on a
    // tiny work area.
    const int roomWidth = std::max<int>(1, info.rcWork.right - info.rcWork.left - frameWidth);
    const int roomHeight = std::max<int>(1, info.rcWork.bottom - info.rcWork.top - frameHeight);
    const LayoutSize wanted = defaultSize();
    const LayoutSize client{std::min(wanted.width, roomWidth), std::min(wanted.height, roomHeight)};
    const LayoutBox outer = CentredIn({client.width + frameWidth, client.height + frameHeight}, info.rcWork);
    SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
    placeControls();
}

void Win32MainWindow::runCommand(const std::function<void(CommandContext&)>& command, ListFileTypes types) {
    RunWindowCommand(command, types, *context_, listFileDialog_, reporter_, runningCommands_);
}

// A number with no entry in kButtonCommands does nothing.
void Win32MainWindow::clickButton(int number) {
    const auto found = std::find_if(std::begin(kButtonCommands), std::end(kButtonCommands),
                                    [number](const ButtonCommand& command) { return command.number == number; });
    if (found == std::end(kButtonCommands)) return;
    runCommand(found->run, ButtonFileTypes(number));
}

void Win32MainWindow::connectListGestures() {
    Win32ListView& files = *lists_.at(1);
    Win32ListView& folders = *lists_.at(2);
    Win32ListView& exist = *lists_.at(3);
    Win32ListView& missing = *lists_.at(4);

    ConnectListGestures(files, folders, exist, missing, pointer_, *filesDrag_);

    // The callback only queues the paths; kTakeDropMessage takes them up later from the message
    // loop.
    dropTarget_ = std::make_unique<Win32DropTarget>(files.handle(), [this](std::vector<std::string> paths) {
        // Taking in a dropped folder walks its whole tree and yields on the way; it runs
        // once the drop has been answered, so that the drag source is not kept waiting.
        drops_.push_back(std::move(paths));
        PostMessageW(hwnd_, kTakeDropMessage, 0, 0);
    });
}

// Each posted message takes exactly one queued drop, oldest first. The paths are moved out before
// the pop, and the lambda's reference to them holds for the whole runCommand call.
void Win32MainWindow::takeQueuedDrops() {
    if (drops_.empty()) return;
    const std::vector<std::string> paths = std::move(drops_.front());
    drops_.pop_front();
    runCommand([&paths](CommandContext& ctx) { TakeInDrop(ctx, paths); });
}

bool Win32MainWindow::setCursorOver(HWND over) {
    // lists_.count guards the calls that come before buildControls; a child of the Files list,
    // such as its header, counts as the list.
    const bool overFilesList = lists_.count(1) && (over == lists_.at(1)->handle() || IsChild(lists_.at(1)->handle(), over));
    const HCURSOR cursor = ChosenCursor(pointer_.cursor(), overFilesList && filesPointer_ ? filesPointer_->cursor() : nullptr,
                                        pointer_.busy());
    // False leaves the caller to fall back to the class arrow or DefWindowProc.
    if (!cursor) return false;
    SetCursor(cursor);
    return true;
}

void Win32MainWindow::showPointer() {
    // Shown at once where the pointer is over the window, without waiting for it to move.
    POINT at{};
    // Nothing is done while the window does not exist or the pointer's position cannot be read.
    if (!hwnd_ || !GetCursorPos(&at)) return;
    const HWND over = WindowFromPoint(at);
    if (over != hwnd_ && !IsChild(hwnd_, over)) return;
    if (!setCursorOver(over)) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// _Exit runs no destructors or atexit handlers; unfinished file replacements are discarded first.
void Win32MainWindow::endNow() {
    DiscardUnfinishedReplacements();
    std::_Exit(0);
}

LRESULT CALLBACK Win32MainWindow::buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
    // self is the this given to SetWindowSubclass in buildControls.
    auto* window = reinterpret_cast<Win32MainWindow*>(self);
    switch (message) {
    case WM_MOUSEMOVE:
        // The pointer-move handler of every command button: the hand, unless a command runs.
        if (!window->pointer_.busy()) window->pointer_.set(pointer::Custom);
        break;
    case WM_GETDLGCODE:
        // Enter presses the focused button, as Space does.
        if (lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
            reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
            return DLGC_WANTMESSAGE | DLGC_BUTTON;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            // BM_CLICK sends BN_CLICKED to the main window, which runs the button's command
            // through clickButton.
            SendMessageW(hwnd, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The subclass is removed as the button is destroyed.
        RemoveWindowSubclass(hwnd, &Win32MainWindow::buttonProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE arrives inside CreateWindowExW, so hwnd_ and the user-data pointer are set
    // before the constructor's own code sees them; any message before it gets only default
    // handling.
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Clearing both stops later messages from reaching the object, and the destructor then skips
    // DestroyWindow.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->handleMessage(message, wParam, lParam);
}

LRESULT Win32MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Buttons 1 to 14 have the ids kButtonIdBase + 1 to kButtonIdBase + 14; any other id falls
        // through to DefWindowProc.
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) > kButtonIdBase &&
            LOWORD(wParam) <= kButtonIdBase + 14) {
            clickButton(LOWORD(wParam) - kButtonIdBase);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        // The first list that claims the notification supplies the result.
        for (auto& [number, view] : lists_)
            if (view->onNotify(header, result)) return result;
        break;
    }
    case WM_SIZE:
        // WM_SIZE also comes during CreateWindowExW, before the controls exist.
        if (!lists_.empty()) placeControls();
        return 0;
    case WM_GETMINMAXINFO: {
        if (lists_.empty()) break;
        // Never below the layout's minimum, unless the work area itself is smaller.
        const LayoutSize minimum = minimumClientSize();
        RECT frame{0, 0, minimum.width, minimum.height};
        AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi_);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // For example, a 900 × 600 client minimum that becomes 916 × 639 with its frame, on a 1280
        // × 680 work area, gives a minimum of 916 × 639; on an 800 × 560 work area it gives 800 ×
        // 560.
        limits->ptMinTrackSize.x = std::min<LONG>(frame.right - frame.left, info.rcWork.right - info.rcWork.left);
        limits->ptMinTrackSize.y = std::min<LONG>(frame.bottom - frame.top, info.rcWork.bottom - info.rcWork.top);
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: every size follows it.
        dpi_ = HIWORD(wParam);
        makeFonts();
        for (auto& [number, view] : lists_) {
            SendMessageW(view->handle(), WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), TRUE);
            // Column widths come from twips, so they are scaled again at the new DPI.
            view->setColumn(ListPlaceOf(number).header, twipsToPixels(layout::kColumnWidthTwips));
        }
        for (const auto& [number, button] : buttons_)
            SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), TRUE);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // The rectangle Windows suggests for the new DPI is taken as it stands.
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        placeControls();
        return 0;
    }
    case WM_SETCURSOR:
        // Only the client area is handled here; over borders and the caption, Windows chooses the
        // pointer.
        if (LOWORD(lParam) == HTCLIENT && setCursorOver(reinterpret_cast<HWND>(wParam))) return TRUE;
        break;
    case WM_MOUSEMOVE:
        // Form_MouseMove: the window's bare surface.
        if (!pointer_.busy()) pointer_.set(pointer::Default);
        return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(hwnd_, &client);
        // Returning 1 tells Windows the background has been erased.
        FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
        return 1;
    }
    case WM_CTLCOLORBTN:
        // The brush paints the area around each push button.
        return reinterpret_cast<LRESULT>(background_);
    case kTakeDropMessage:
        takeQueuedDrops();
        return 0;
    case WM_CLOSE:
        // Closing ends the program at once. A command that yields is still on the stack
        // below this message; returning to it would go on working for a window that is gone.
        if (runningCommands_ > 0) endNow();
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        // WM_QUIT with 0 ends run()'s loop.
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        // The session may end without asking anything.
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: a save under way is rolled back, one being put in place
        // finishes first, and nothing new begins.
        if (wParam) {
            // _Exit leaves without destructors once the replacements are settled.
            EndReplacements();
                    std::_Exit(0);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Win32MainWindow::applySkin(const std::string& skinFile) {
    // Only the background brush changes; the file must be found, visible and not a directory, and
    // its contents are not read here.
    if (!SkinFileFound(skinFile)) return;
    // The button face's colour; the controls already draw in the system's visual style.
    DeleteObject(background_);
    background_ = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    skinned_ = true;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32MainWindow::loadCustomPointer(const std::string& pointerFile) {
    // A file that cannot be loaded as a cursor raises error 481.
    const HCURSOR image = LoadCursorFromFileW(WideFromUtf8(pointerFile).c_str());
    if (!image) throw RuntimeError(481, "Invalid picture");
    pointer_.setCustomCursor(image);
}

void Win32MainWindow::formLoad() {
    // Everything formLoad reports is folded as one command's failures.
    const FoldingErrorReporter::Command fold(reporter_);
    ErrorTrap trap(tags::FormLoad, reporter_);
    CommandContext& ctx = *context_;
    TakeUpStartUpFiles(
        trap, ctx, platform_.random, [&](const std::string& file) { applySkin(file); },
        [&](const std::string& file) { loadCustomPointer(file); });
    trap.step(126, [&] { SetWindowTextW(hwnd_, WideFromUtf8(kProductName).c_str()); });
    trap.step(126, [&] {
        const auto icon = [](int size) {
            return reinterpret_cast<LPARAM>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIconId),
                                                       IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        };
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, icon(GetSystemMetricsForDpi(SM_CXICON, dpi_)));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, icon(GetSystemMetricsForDpi(SM_CXSMICON, dpi_)));
    });
    trap.step(126, [&] { ctx.appTitle = SetAppTitle(); });

    // Each list takes two labels four apart from the last: 128 and 130 for list 1, then 132/134,
    // 136/138 and 140/142.
    int label = 128;
    for (int number : {1, 2, 3, 4}) {
        const auto& place = ListPlaceOf(number);
        Win32ListView& view = *lists_.at(number);
        // The column is made first with zero width, then given its width at this DPI.
        trap.step(label, [&] { view.setColumn(place.header, 0); });
        trap.step(label + 2, [&] { view.setColumn(place.header, twipsToPixels(layout::kColumnWidthTwips)); });
        label += 4;
    }
}

int Win32MainWindow::run(int showCommand) {
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab and the arrows between the controls, Space and Enter on a button.
        if (IsDialogMessageW(hwnd_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After WM_QUIT this is the code given to PostQuitMessage, 0 here.
    return static_cast<int>(message.wParam);
}

}  // namespace tally
