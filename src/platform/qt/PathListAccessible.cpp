/*
 * Gives a PathListView an accessibility tree: child 0 is the column header, and child k (k from 1)
 * is model row k-1. Children are made on first request and registered with Qt's accessibility
 * registry. Their ids are kept by index in children_. Any row insertion, removal or model reset
 * deletes them all, so later requests build fresh ones. The same children also answer as the cells
 * of a one-column table, and selection requests go to the view's selection model.
 */
#include "platform/qt/PathListAccessible.h"

#include "platform/qt/PathListView.h"

#include <QHeaderView>
#include <QPointer>

namespace tally {
namespace {

// A child of a list: a leaf that belongs to the list's window, with nothing below it.
class ListChildAccessible : public QAccessibleInterface {
public:
    explicit ListChildAccessible(PathListView* view) : view_(view) {}

    QObject* object() const override { return nullptr; }
    // The window is the one of the top-level widget that holds the list.
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    // Qt's lookup for the view finds the PathListAccessible that the factory below makes for it.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // A QPointer becomes null when the view is deleted. The methods test it first, so a child that
    // outlives its list reports itself invalid instead of touching a deleted widget.
    QPointer<PathListView> view_;
};

// Child 0 of a list: its column header.
class HeaderAccessible : public ListChildAccessible {
public:
    using ListChildAccessible::ListChildAccessible;

    bool isValid() const override { return view_; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override {
        if (!view_ || t != QAccessible::Name) return {};
        // The header's name is the model's heading of column 0.
        return view_->model()->headerData(0, Qt::Horizontal).toString();
    }
    QRect rect() const override {
        if (!view_) return {};
        const QHeaderView* header = view_->header();
        // Screen coordinates: the header's top-left mapped to global, with the header's own size.
        return QRect(header->mapToGlobal(QPoint(0, 0)), header->size());
    }
};

// Child k of a list: entry k, read as its path.
class EntryAccessible : public ListChildAccessible {
public:
    EntryAccessible(PathListView* view, int row) : ListChildAccessible(view), row_(row) {}

    // An item stays valid only while its row is still in the model. For example, the item for row
    // 5 is invalid once the list holds 5 rows.
    bool isValid() const override { return view_ && row_ < view_->model()->rowCount(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        return index().data(Qt::DisplayRole).toString();
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index());
        // Focused only when the list has keyboard focus and this row is the current one.
        state.focused = view_->hasFocus() && view_->currentIndex() == index();
        const QRect shown = view_->visualRect(index());
        // An entry is counted invisible, and offscreen too, when its rectangle does not meet the
        // viewport's visible area, as when it is scrolled away.
        state.invisible = !shown.intersects(view_->viewport()->rect());
        state.offscreen = state.invisible;
        return state;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect shown = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    int row() const { return row_; }

private:
    // Column 0, the only column the children report on.
    QModelIndex index() const { return view_->model()->index(row_, 0); }

    int row_;
};

}  // namespace

PathListAccessible::PathListAccessible(PathListView* view) : QAccessibleWidget(view, QAccessible::List) {
    QAbstractItemModel* model = view->model();
    // The connections use the view as context, so they end when the view is destroyed.
    const auto drop = [this] { dropChildren(); };
    // Entries move up when one before them goes: an item made for row k may be another
    // entry now, so every change of the rows starts afresh.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, drop);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, drop);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, drop);
}

// Deleting the children along with the list leaves none of them registered.
PathListAccessible::~PathListAccessible() { dropChildren(); }

// Makes an interface only for an object whose class name is exactly PathListView's. It returns
// null otherwise, so Qt goes on to other factories.
QAccessibleInterface* PathListAccessible::factory(const QString& className, QObject* object) {
    if (className == QLatin1String(PathListView::staticMetaObject.className()))
        if (auto* view = qobject_cast<PathListView*>(object)) return new PathListAccessible(view);
    return nullptr;
}

PathListView* PathListAccessible::view() const { return static_cast<PathListView*>(widget()); }

void PathListAccessible::dropChildren() {
    // children_ holds registry ids, not pointers. Deleting by id takes each item out of the
    // registry and frees it.
    for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
    children_.clear();
}

// One more than the rows, for the header: for example, 3 rows give children 0 to 3.
int PathListAccessible::childCount() const { return view()->model()->rowCount() + 1; }

QAccessibleInterface* PathListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // A child made before is found again through its registry id.
    if (const auto known = children_.find(index); known != children_.end())
        return QAccessible::accessibleInterface(known->second);
    // Index 0 makes the header, and index k makes the entry for row k-1.
    QAccessibleInterface* made = index == 0 ? static_cast<QAccessibleInterface*>(new HeaderAccessible(view()))
                                            : new EntryAccessible(view(), index - 1);
    // The registry owns the item from here on. Only its id is kept, for dropChildren to delete.
    children_[index] = QAccessible::registerAccessibleInterface(made);
    return made;
}

int PathListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // Any child with the header role counts as child 0, since the list has only one header.
    if (child->role() == QAccessible::ColumnHeader) return 0;
    // The entry for row r is child r+1. Interfaces of any other kind get -1.
    if (const auto* entry = dynamic_cast<const EntryAccessible*>(child)) return entry->row() + 1;
    return -1;
}

QAccessibleInterface* PathListAccessible::childAt(int x, int y) const {
    // The point comes in screen coordinates. A row counts as hit only where it lies inside the
    // visible viewport.
    const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex hit = view()->indexAt(at);
    if (hit.isValid() && view()->viewport()->rect().contains(at)) return child(hit.row() + 1);
    // Outside the rows, only the header area answers, with child 0. Anywhere else gives null.
    const QPoint onHeader = view()->header()->mapFromGlobal(QPoint(x, y));
    return view()->header()->rect().contains(onHeader) ? child(0) : nullptr;
}

void* PathListAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The table interface is served by this same object, with the entries as its cells.
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int PathListAccessible::rowCount() const { return view()->model()->rowCount(); }

// Only column 0 exists, and cell (r, 0) is the same item as child r+1.
QAccessibleInterface* PathListAccessible::cellAt(int row, int column) const {
    return column == 0 && row >= 0 && row < rowCount() ? child(row + 1) : nullptr;
}

QString PathListAccessible::columnDescription(int column) const {
    return column == 0 ? view()->model()->headerData(0, Qt::Horizontal).toString() : QString();
}

QList<int> PathListAccessible::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : view()->selectionModel()->selectedRows()) rows << index.row();
    return rows;
}

QList<QAccessibleInterface*> PathListAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    // The selected cells are the same registered items that child() hands out.
    for (int row : selectedRows()) cells << child(row + 1);
    return cells;
}

bool PathListAccessible::isRowSelected(int row) const {
    return row >= 0 && row < rowCount() && view()->selectionModel()->isRowSelected(row, {});
}

bool PathListAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return false;
    // As a click selects: the one entry, which becomes the current one too.
    view()->select(row + 1);
    return true;
}

bool PathListAccessible::unselectRow(int row) {
    // Unselecting a row that is unselected or out of range changes nothing and reports false.
    if (!isRowSelected(row)) return false;
    view()->selectionModel()->select(view()->model()->index(row, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

QAccessibleInterface* PathListAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    // The header is never the focus child. An entry is, only while the list has focus and a
    // current index.
    return view()->hasFocus() && current.isValid() ? child(current.row() + 1) : nullptr;
}

}  // namespace tally
