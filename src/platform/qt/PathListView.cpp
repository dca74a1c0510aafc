#include "platform/qt/PathListView.h"

#include "platform/qt/PathListAccessible.h"
#include "platform/qt/VirtualKeyCodes.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace tally {

PathListView::PathListView(QWidget* parent) : QTreeView(parent), model_(QString()) {
    static const bool accessible = (QAccessible::installFactory(&PathListAccessible::factory), true);
    (void)accessible;
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // a million rows cost nothing to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    viewport()->setMouseTracking(true);
    // The pointer over the header is over the list as well.
    this->header()->viewport()->setMouseTracking(true);
    this->header()->viewport()->installEventFilter(this);
    setDragEnabled(false);
    connect(header(), &QHeaderView::sectionResized, this, [this](int, int, int size) {
        if (fittingColumn_) return;
        // The user dragged the divider: the column follows the list from this width on.
        columnWidth_ = size;
        viewportAtColumn_ = room();
    });
}

void PathListView::setColumn(const QString& header, int widthPixels) {
    model_.setHeader(header);
    this->header()->resizeSection(0, widthPixels);
}

void PathListView::resizeEvent(QResizeEvent* event) {
    // Called for the viewport's resizes: a scroll bar that comes or goes counts too.
    QTreeView::resizeEvent(event);
    fitColumn();
}

int PathListView::room() const {
    // The viewport's width, known from the view's own before it is first laid out.
    const QScrollBar* bar = verticalScrollBar();
    return contentsRect().width() - (bar && bar->isVisible() ? bar->width() : 0);
}

void PathListView::fitColumn() {
    if (columnWidth_ <= 0) return;
    const int width = std::max(columnWidth_, columnWidth_ + room() - viewportAtColumn_);
    if (header()->sectionSize(0) == width) return;
    fittingColumn_ = true;
    header()->resizeSection(0, width);
    fittingColumn_ = false;
}

void PathListView::enableFileDrops() {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

std::string PathListView::text(int index) const {
    checkListIndex(index, model_.size());
    return model_.text(static_cast<std::size_t>(index - 1));
}

void PathListView::copyText(int index, std::string& into) const {
    checkListIndex(index, model_.size());
    into.assign(model_.view(static_cast<std::size_t>(index - 1)));
}

void PathListView::setText(int index, std::string text) {
    checkListIndex(index, model_.size());
    model_.setText(static_cast<std::size_t>(index - 1), std::move(text));
}

void PathListView::remove(int index) {
    checkListIndex(index, model_.size());
    const bool wasSelected = selectedIndex() == index;
    const QString removed = QString::fromStdString(text(index));
    model_.remove(static_cast<std::size_t>(index - 1));
    // The view would select a neighbour of the removed entry, and the next gesture would
    // remove that one too; a removed selection leaves nothing selected.
    if (wasSelected) selectionModel()->clearSelection();
    // A removal happens without a word on the screen; a screen reader is told what went
    // (Qt 6.4 has no announcement event: a changed description is what readers speak).
    const int left = count();
    setAccessibleDescription(QStringLiteral("Removed %1; %2 %3 left")
                                 .arg(removed)
                                 .arg(left)
                                 .arg(left == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

int PathListView::selectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

int PathListView::focusedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void PathListView::select(int index) {
    checkListIndex(index, model_.size());
    model_.publish();
    const QModelIndex row = model_.index(index - 1);
    // Marking an entry selected does not scroll the list; makeVisible() does that.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    setAutoScroll(autoScrolls);
}

void PathListView::makeVisible(int index) {
    checkListIndex(index, model_.size());
    model_.publish();
    scrollTo(model_.index(index - 1));
}

int PathListView::hitTest(const QPoint& viewportPos) const {
    // A button held over the list keeps its moves coming when the pointer leaves it;
    // out there no entry is hit, even one scrolled out of sight in that direction.
    if (!viewport()->rect().contains(viewportPos)) return 0;
    const QModelIndex hit = indexAt(viewportPos);
    return hit.isValid() ? hit.row() + 1 : 0;
}

std::vector<std::string> PathListView::localFilePaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // A file URL naming another host is no local file here (toLocalFile() would make
        // it "//host/path").
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            continue;
        // The path's bytes straight from the percent-encoding: toLocalFile() decodes them as
        // UTF-8 and would turn a name that is not valid UTF-8 into another one.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (path.isEmpty()) continue;
        paths.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
    }
    return paths;
}

QItemSelectionModel::SelectionFlags PathListView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    // A press on the empty area below the entries keeps the selection: the removal
    // gestures act on the selected entry wherever the pointer is. The second press of a
    // double-click, and its release, select nothing either: the click before it may have
    // removed the entry and moved the next one up under the pointer, and the double-click
    // is to act on what the user clicked, not on that one.
    if (event && (event->type() == QEvent::MouseButtonPress ||
                  event->type() == QEvent::MouseButtonRelease ||
                  event->type() == QEvent::MouseButtonDblClick) &&
        (!index.isValid() || doubleClickUnderWay_))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void PathListView::mousePressEvent(QMouseEvent* event) {
    const int selected = selectedIndex();
    selectedBeforePress_ = selected > 0 ? QPersistentModelIndex(model_.index(selected - 1))
                                        : QPersistentModelIndex();
    pressPending_ = true;
    QTreeView::mousePressEvent(event);
    if (hooks.mouseDown) hooks.mouseDown(hitTest(event->position().toPoint()));
}

void PathListView::mouseMoveEvent(QMouseEvent* event) {
    if (hooks.mouseMove)
        hooks.mouseMove(hitTest(event->position().toPoint()),
                        static_cast<int>(event->globalPosition().y()),
                        event->buttons() != Qt::NoButton);
    else
        QTreeView::mouseMoveEvent(event);
}

bool PathListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport() && event->type() == QEvent::MouseMove && hooks.mouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        hooks.mouseMove(0, static_cast<int>(move->globalPosition().y()),
                        move->buttons() != Qt::NoButton);
    }
    return QTreeView::eventFilter(watched, event);
}

void PathListView::mouseReleaseEvent(QMouseEvent* event) {
    pressPending_ = false;
    QTreeView::mouseReleaseEvent(event);
    if (hooks.mouseUp) hooks.mouseUp();
    if (doubleClickUnderWay_) {
        doubleClickUnderWay_ = false;
        return;
    }
    if (event->button() == Qt::LeftButton && hooks.click) hooks.click();
}

void PathListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (pressPending_) {
        // That press was this double-click's second one: take back what it selected.
        if (selectedBeforePress_.isValid())
            selectionModel()->select(selectedBeforePress_, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        else
            selectionModel()->clearSelection();
    }
    doubleClickUnderWay_ = true;
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && hooks.doubleClick) hooks.doubleClick();
}

void PathListView::keyPressEvent(QKeyEvent* event) {
    if (hooks.keyDown) hooks.keyDown(VirtualKeyCode(event->key()));
    QTreeView::keyPressEvent(event);
}

void PathListView::dragEnterEvent(QDragEnterEvent* event) {
    // The data cannot change during one drag: decided once here, not on every move over a
    // drag of thousands of files.
    dragCarriesFiles_ = hooks.dropFiles && !localFilePaths(event->mimeData()).empty();
    if (dragCarriesFiles_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PathListView::dragMoveEvent(QDragMoveEvent* event) {
    if (dragCarriesFiles_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PathListView::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = localFilePaths(event->mimeData());
    if (!hooks.dropFiles || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Taking in a dropped folder walks its whole tree and yields to the event loop on the
    // way; it runs once the drop has been answered, so that the drag source is not kept
    // waiting for the end of the walk.
    QMetaObject::invokeMethod(
        this,
        [this, paths = std::move(paths)] {
            if (hooks.dropFiles) hooks.dropFiles(paths);
        },
        Qt::QueuedConnection);
}

}  // namespace tally
