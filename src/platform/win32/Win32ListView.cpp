/*
 * A one-column owner-data list view over a PathStore, with 1-based public indices mapped to
 * 0-based control rows. Appends go into store_ at once and post one kPublishMessage per burst.
 * publish() then gives the control the new count, and every query that reads the control calls
 * publish() first. Because the control keeps no text, it asks for each visible row through
 * LVN_GETDISPINFOW, which the window forwards to onNotify. Through the subclass, presses are
 * handled here rather than by the control, and the hooks get them. WM_SIZE refits the column, and
 * WM_NCDESTROY detaches the object from the window.
 */
#include "platform/win32/Win32ListView.h"

#include "platform/win32/Win32Accessibility.h"
#include "platform/win32/WideText.h"

#include <windowsx.h>

#include <algorithm>

namespace tally {
namespace {

// Sent to the list itself: the appends since the last one reach the control.
constexpr UINT kPublishMessage = WM_APP + 1;

}  // namespace

Win32ListView::Win32ListView(HWND parent, int id) {
    // With LVS_OWNERDATA the control stores only a count and the per-row marks. The text always
    // comes from store_.
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                            0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // Subclass id 1 carries this object as reference data; subclassProc casts it back.
    SetWindowSubclass(hwnd_, &Win32ListView::subclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

Win32ListView::~Win32ListView() {
    // hwnd_ is already null if the window was destroyed first, so nothing is removed twice.
    if (hwnd_) RemoveWindowSubclass(hwnd_, &Win32ListView::subclassProc, 1);
}

void Win32ListView::setColumn(const std::string& header, int widthPixels) {
    std::wstring text = WideFromUtf8(header);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text.data();
    column.cx = widthPixels;
    const HWND headerControl = ListView_GetHeader(hwnd_);
    const bool hasColumn = headerControl && Header_GetItemCount(headerControl) > 0;
    // The first call inserts the column, and later calls change its text and width.
    SendMessageW(hwnd_, hasColumn ? LVM_SETCOLUMNW : LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    RECT client{};
    GetClientRect(hwnd_, &client);
    columnWidth_ = widthPixels;
    // Records the list's width at this moment: fitColumn grows the column by however much the list
    // has grown since. For example, with a 300-pixel column set while the list is 400 wide, a list
    // 600 wide gives 500 and a list 200 wide stays at 300.
    listWidthAtColumn_ = static_cast<int>(client.right);
    fitColumn();
}

void Win32ListView::fitColumn() {
    if (columnWidth_ <= 0) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int width = std::max(columnWidth_, columnWidth_ + static_cast<int>(client.right) - listWidthAtColumn_);
    if (ListView_GetColumnWidth(hwnd_, 0) != width) ListView_SetColumnWidth(hwnd_, 0, width);
}

void Win32ListView::setAccessibleName(const std::string& name) {
    SetWindowTextW(hwnd_, WideFromUtf8(name).c_str());
    SetAccessibleName(hwnd_, name);
}

std::string Win32ListView::text(int index) const {
    checkListIndex(index, store_.size());
    // Public indices are 1-based and the store's rows 0-based.
    return store_.text(static_cast<std::size_t>(index - 1));
}

void Win32ListView::copyText(int index, std::string& into) const {
    checkListIndex(index, store_.size());
    into.assign(store_.view(static_cast<std::size_t>(index - 1)));
}

void Win32ListView::setText(int index, std::string text) {
    checkListIndex(index, store_.size());
    store_.set(static_cast<std::size_t>(index - 1), text);
    // The count is published first so that the row redrawn exists in the control.
    publish();
    ListView_RedrawItems(hwnd_, index - 1, index - 1);
}

void Win32ListView::append(std::string text) {
    // The control sees the new entry only when the count is published.
    store_.append(text);
    schedulePublish();
}

void Win32ListView::appendMany(std::vector<std::string> texts) {
    store_.reserve(store_.size() + texts.size());
    for (const std::string& text : texts) store_.append(text);
    schedulePublish();
}

void Win32ListView::appendViews(std::span<const std::string_view> texts) {
    store_.reserve(store_.size() + texts.size());
    for (std::string_view text : texts) store_.append(text);
    schedulePublish();
}

void Win32ListView::schedulePublish() {
    // One posted message serves a whole burst. For example, 10,000 appends lead to a single
    // LVM_SETITEMCOUNT. The flag is cleared when the message is handled.
    if (publishScheduled_) return;
    publishScheduled_ = true;
    PostMessageW(hwnd_, kPublishMessage, 0, 0);
}

void Win32ListView::publish() const {
    // remove and clear set published_ themselves, so an unchanged count here means nothing is
    // pending.
    if (published_ == store_.size()) return;
    published_ = store_.size();
    // The entries already shown keep their places: only the count and the scroll bar change.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(published_),
                 LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    // FALSE skips erasing the background, so the double-buffered repaint does not flash.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32ListView::setState(int row, unsigned state, unsigned mask) const {
    LVITEMW item{};
    item.stateMask = mask;
    item.state = state;
    // Row -1 applies the state to every row.
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void Win32ListView::remove(int index) {
    checkListIndex(index, store_.size());
    // The control's count must match the store before its selection and focus rows are read.
    publish();
    // An owner-data list keeps its marks by row, not by entry: they are moved by hand.
    const int selected = selectedIndex();
    const int focused = focusedIndex();
    // The text is copied before removal for the announcement below.
    const std::string removed = store_.text(static_cast<std::size_t>(index - 1));
    store_.remove(static_cast<std::size_t>(index - 1));
    // Marks are cleared from every row before the count changes, so none stays on a row that now
    // shows another entry.
    setState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    published_ = store_.size();
    // LVSICF_NOINVALIDATEALL is left out here: every row below the removed one shows a different
    // entry now.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(published_), LVSICF_NOSCROLL);
    // A removed selection leaves nothing selected, so that the next gesture does not
    // remove the entry that moved up into its place.
    const auto shifted = [index](int row) { return row > index ? row - 1 : row; };
    if (selected > 0 && selected != index) setState(shifted(selected) - 1, LVIS_SELECTED, LVIS_SELECTED);
    // Focus is dropped only when the removed entry had it and was the last. With three entries and
    // focus on 3, removing 3 leaves count() at 2. With focus on 2, removing 2 leaves focus on row
    // 2, which now holds the former third entry.
    if (focused > 0 && !(focused == index && focused > count()))
        setState(shifted(focused) - 1, LVIS_FOCUSED, LVIS_FOCUSED);
    InvalidateRect(hwnd_, nullptr, FALSE);
    const int left = count();
    // A removal happens without a word on the screen; a screen reader is told what went.
    AnnounceChange(hwnd_, "Removed " + removed + "; " + std::to_string(left) +
                              (left == 1 ? " entry left" : " entries left"));
}

void Win32ListView::clear() {
    store_.clear();
    published_ = 0;
    SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
    // Setting the count to 0 as well keeps the owner-data control's virtual count in step with the
    // emptied store.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, 0, 0);
}

int Win32ListView::selectedIndex() const {
    publish();
    const int row = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                  MAKELPARAM(LVNI_SELECTED, 0)));
    // The control returns -1 when no row is selected. The result is 1-based, or 0.
    return row >= 0 && row < count() ? row + 1 : 0;
}

int Win32ListView::focusedIndex() const {
    publish();
    const int row = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                  MAKELPARAM(LVNI_FOCUSED, 0)));
    return row >= 0 && row < count() ? row + 1 : 0;
}

void Win32ListView::select(int index) {
    checkListIndex(index, store_.size());
    publish();
    // Marking an entry selected does not scroll the list; makeVisible() does that.
    setState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    setState(index - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void Win32ListView::makeVisible(int index) {
    checkListIndex(index, store_.size());
    publish();
    // FALSE asks for the whole row to be shown, not just part of it.
    SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index - 1), FALSE);
}

int Win32ListView::hitTest(int x, int y) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const POINT at{x, y};
    // While the list holds the capture, moves outside it arrive here and hit nothing.
    if (!PtInRect(&client, at)) return 0;
    publish();
    LVHITTESTINFO hit{};
    hit.pt = at;
    const int row = static_cast<int>(SendMessageW(hwnd_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A point in blank space, such as below the last entry, is not on an item and gives 0.
    if (row < 0 || row >= count() || !(hit.flags & LVHT_ONITEM)) return 0;
    return row + 1;
}

std::vector<std::string> Win32ListView::texts() const {
    std::vector<std::string> all;
    all.reserve(store_.size());
    for (std::size_t row = 0; row < store_.size(); ++row) all.push_back(store_.text(row));
    return all;
}

bool Win32ListView::onNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != hwnd_) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        // If the control asks for no text or gives no room, nothing is written.
        if (!(info->item.mask & LVIF_TEXT) || info->item.cchTextMax <= 0) return true;
        const auto row = static_cast<std::size_t>(info->item.iItem);
        if (row >= store_.size()) {
            // A row the store does not have is drawn empty.
            info->item.pszText[0] = L'\0';
            return true;
        }
        std::string_view bytes = store_.view(row);
        if (bytes.size() > kShownBytes) bytes = bytes.substr(0, kShownBytes);
        shown_ = WideFromUtf8(bytes);
        // The control shows at most cchTextMax characters; it hands a buffer of its own.
        const std::size_t room = static_cast<std::size_t>(info->item.cchTextMax) - 1;
        const std::size_t length = std::min(room, shown_.size());
        std::copy_n(shown_.data(), length, info->item.pszText);
        info->item.pszText[length] = L'\0';
        return true;
    }
    case LVN_ODFINDITEMW:
        // Type-to-find would read every entry; the lists are paths, not names to type.
        result = -1;
        return true;
    default:
        return false;
    }
}

LRESULT Win32ListView::handleMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The control's own press handling waits in a loop of its own for a drag to begin;
        // the lists' gestures are the window's, so presses are handled here.
        SetFocus(hwnd_);
        const int hit = hitTest(x, y);
        // A press below the entries leaves the selection as it was.
        if (hit > 0) select(hit);
        buttonHeld_ = true;
        // Capture makes the moves and the release outside the list still arrive here.
        SetCapture(hwnd_);
        if (hooks.mouseDown) hooks.mouseDown(hit);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // The second press of a double-click selects nothing: the click before it may have
        // removed the entry and moved the next one up under the pointer.
        SetFocus(hwnd_);
        buttonHeld_ = true;
        doubleClickUnderWay_ = true;
        SetCapture(hwnd_);
        // The hook gets 0 so that nothing under the pointer is treated as pressed.
        if (hooks.mouseDown) hooks.mouseDown(0);
        if (message == WM_LBUTTONDBLCLK && hooks.doubleClick) hooks.doubleClick();
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const bool wasHeld = buttonHeld_;
        buttonHeld_ = false;
        // Capture is released only if the list still holds it.
        if (GetCapture() == hwnd_) ReleaseCapture();
        if (hooks.mouseUp) hooks.mouseUp();
        // The release that ends a double-click reports mouseUp but no click.
        if (doubleClickUnderWay_) {
            doubleClickUnderWay_ = false;
            return 0;
        }
        // A click needs the press to have reached this list as well, not just the release.
        if (wasHeld && message == WM_LBUTTONUP && hooks.click) hooks.click();
        return 0;
    }
    case WM_MOUSEMOVE: {
        // Without a mouseMove hook, the control's default handling deals with the move.
        if (!hooks.mouseMove) return DefSubclassProc(hwnd_, message, wParam, lParam);
        POINT screen{x, y};
        ClientToScreen(hwnd_, &screen);
        // buttonHeld comes from the key state in wParam, so it also covers a button pressed
        // outside the list.
        const bool held = (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
        hooks.mouseMove(hitTest(x, y), screen.y, held);
        return 0;
    }
    default:
        return DefSubclassProc(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK Win32ListView::subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR, DWORD_PTR self) {
    auto* list = reinterpret_cast<Win32ListView*>(self);
    switch (message) {
    case kPublishMessage:
        // The flag is cleared before publishing, so an append made afterwards posts again.
        list->publishScheduled_ = false;
        list->publish();
        return 0;
    case WM_SIZE: {
        // The default handling runs first so that fitColumn reads the new client width.
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        list->fitColumn();
        return result;
    }
    case WM_KEYDOWN:
        // The hook sees the key before the control moves its selection.
        if (list->hooks.keyDown) list->hooks.keyDown(static_cast<int>(wParam));
        return DefSubclassProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
        // The arrows move in the list; Tab and Enter stay the window's.
        return DefSubclassProc(hwnd, message, wParam, lParam) | DLGC_WANTARROWS;
    case WM_CAPTURECHANGED:
        // lParam is the window taking the capture. If another window takes it while a button is
        // held, the release would never arrive here, so mouseUp is reported now.
        if (list->buttonHeld_ && reinterpret_cast<HWND>(lParam) != hwnd) {
            list->buttonHeld_ = false;
            if (list->hooks.mouseUp) list->hooks.mouseUp();
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        return list->handleMouse(message, wParam, lParam);
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, &Win32ListView::subclassProc, 1);
        // hwnd_ is cleared so the destructor does not touch a destroyed window.
        list->hwnd_ = nullptr;
        return DefSubclassProc(hwnd, message, wParam, lParam);
    default:
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace tally
