// One of the window's four lists: a one-column report-style view over a PathListModel,
// and the PathList the commands work on.
#pragma once

#include "platform/PathList.h"
#include "platform/qt/PathListModel.h"

#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

namespace tally {

/// The list's own events are handed to the window through these hooks; a hook left empty
/// means the list does nothing for that event. Setting onDropFiles makes it a drop target.
struct PathListHooks {
    /// The left button's click and double-click; the other buttons' are no gestures.
    std::function<void()> click;
    std::function<void()> doubleClick;
    /// A key went down; `keyCode` is its virtual-key code (VirtualKeyCode()).
    std::function<void(int keyCode)> keyDown;
    /// A button went down, any button; `hitIndex` is the 1-based entry under the pointer,
    /// or 0. The view has already selected that entry, unless the press is the second one
    /// of a double-click; a press below the entries keeps the selection as it is.
    std::function<void(int hitIndex)> mouseDown;
    /// The pointer moved over the entries or the header; `screenY` is its row on the
    /// screen. While a button is held the moves keep coming when the pointer leaves the
    /// list, with no entry hit. A list with this hook leaves its moves to it entirely:
    /// the view's own drag-selection and auto-scrolling never run.
    std::function<void(int hitIndex, int screenY, bool buttonHeld)> mouseMove;
    std::function<void()> mouseUp;
    /// Called from the event loop just after the drop was accepted.
    std::function<void(const std::vector<std::string>& paths)> dropFiles;
};

class PathListView : public QTreeView, public PathList {
    Q_OBJECT

public:
    explicit PathListView(QWidget* parent = nullptr);

    PathListModel& pathModel() { return model_; }
    PathListHooks hooks;

    /// The one column's header text and its width in pixels. As the list grows wider the
    /// column grows with it, never below that width; a width the user drags the divider
    /// to is kept in the same way.
    void setColumn(const QString& header, int widthPixels);
    /// Accepts drops of local files and hands them to hooks.dropFiles.
    void enableFileDrops();

    int count() const override { return static_cast<int>(model_.size()); }
    std::string text(int index) const override;
    void copyText(int index, std::string& into) const override;
    void setText(int index, std::string text) override;
    void append(std::string text) override { model_.append(std::move(text)); }
    void appendMany(std::vector<std::string> texts) override { model_.appendMany(std::move(texts)); }
    void appendViews(std::span<const std::string_view> texts) override { model_.appendViews(texts); }
    void remove(int index) override;
    void clear() override { model_.clear(); }
    int selectedIndex() const override;
    int focusedIndex() const override;
    void select(int index) override;
    void makeVisible(int index) override;

    /// The 1-based entry at a point of the viewport, or 0.
    int hitTest(const QPoint& viewportPos) const;
    /// The local file paths a drag carries, as byte strings; empty when it carries none.
    static std::vector<std::string> localFilePaths(const class QMimeData* data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PathListModel model_;
    // Qt reports a double-click as press, release, double-click, release (some platforms
    // send a press before the double-click as well). From the double-click to its release
    // the view selects nothing, and that release is no second click.
    bool doubleClickUnderWay_ = false;
    // A button is down: the press seen last has had no release yet.
    bool pressPending_ = false;
    // The selection as it was before that press, so that a press which turns out to be the
    // second one of a double-click can be taken back.
    QPersistentModelIndex selectedBeforePress_;
    // Whether the drag now over the list offers local files, as found when it entered.
    bool dragCarriesFiles_ = false;
    // The column's width as set, and the viewport's width then: the column follows the
    // viewport from there.
    int columnWidth_ = 0;
    int viewportAtColumn_ = 0;
    bool fittingColumn_ = false;
    void fitColumn();
    int room() const;
};

}  // namespace tally
