// One of the window's four lists on Windows: a one-column report-style list view in
// owner-data mode over a PathStore, and the PathList the commands work on.
#pragma once

#include "platform/PathList.h"
#include "platform/PathStore.h"

#include "platform/win32/Win32Headers.h"

#include <functional>
#include <string>
#include <vector>

namespace tally {

/// The list's own events, handed to the window; a hook left empty means the list does
/// nothing for that event. The same events and the same order as the Qt window's lists.
struct ListViewHooks {
    /// The left button's click (at its release) and double-click.
    std::function<void()> click;
    std::function<void()> doubleClick;
    /// A key went down; `keyCode` is its virtual-key code.
    std::function<void(int keyCode)> keyDown;
    /// Any button went down; `hitIndex` is the 1-based entry under the pointer, or 0. The
    /// list has already selected that entry, unless the press is the second one of a
    /// double-click; a press below the entries keeps the selection as it is.
    std::function<void(int hitIndex)> mouseDown;
    /// The pointer moved over the list; `screenY` is its row on the screen. While a button
    /// is held the list keeps the pointer, so the moves go on outside it with no entry hit.
    std::function<void(int hitIndex, int screenY, bool buttonHeld)> mouseMove;
    std::function<void()> mouseUp;
};

/// The control asks for the text of the rows it shows, and only for those: a million
/// entries cost it nothing. Appends go into the store at once and reach the control as
/// one new count, when the window next handles its messages or before anything that needs
/// the control up to date.
class Win32ListView : public PathList {
public:
    /// Creates the control as a child of `parent` with the command id `id`.
    Win32ListView(HWND parent, int id);
    ~Win32ListView() override;
    Win32ListView(const Win32ListView&) = delete;
    Win32ListView& operator=(const Win32ListView&) = delete;

    HWND handle() const { return hwnd_; }
    ListViewHooks hooks;

    /// The one column's header text and its width in pixels; the column grows with the
    /// list, never below that width.
    void setColumn(const std::string& header, int widthPixels);
    /// The list's name for screen readers.
    void setAccessibleName(const std::string& name);
    /// The window calls this for each WM_NOTIFY from the control. True when handled.
    bool onNotify(NMHDR* header, LRESULT& result);
    /// The list's position changed: the column follows its width.
    void fitColumn();

    int count() const override { return static_cast<int>(store_.size()); }
    std::string text(int index) const override;
    void copyText(int index, std::string& into) const override;
    void setText(int index, std::string text) override;
    void append(std::string text) override;
    void appendMany(std::vector<std::string> texts) override;
    void appendViews(std::span<const std::string_view> texts) override;
    void remove(int index) override;
    void clear() override;
    int selectedIndex() const override;
    int focusedIndex() const override;
    void select(int index) override;
    void makeVisible(int index) override;

    /// The 1-based entry at a point of the list's client area, or 0.
    int hitTest(int x, int y) const;
    /// Tells the control of every pending append now.
    void publish() const;
    /// A copy of every entry, for tests.
    std::vector<std::string> texts() const;

    /// Longer entries are shortened when drawn (never in the list), so that a pathological
    /// entry cannot freeze the window.
    static constexpr std::size_t kShownBytes = 4096;

private:
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    LRESULT handleMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void schedulePublish();
    void setState(int row, unsigned state, unsigned mask) const;

    HWND hwnd_ = nullptr;
    PathStore store_;
    mutable std::size_t published_ = 0;
    bool publishScheduled_ = false;
    mutable std::wstring shown_;  ///< the text handed to the control for one row
    int columnWidth_ = 0;
    int listWidthAtColumn_ = 0;
    bool buttonHeld_ = false;
    bool doubleClickUnderWay_ = false;
};

}  // namespace tally
