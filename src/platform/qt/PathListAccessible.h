// What assistive technology (a screen reader, over AT-SPI) is told of one of the lists.
#pragma once

#include <QAccessibleWidget>

#include <map>

namespace tally {

class PathListView;

/// A list, not the tree Qt makes of every QTreeView: its first child is the column
/// header, then one list item per entry, named by its path. So child k is entry k, which is
/// how the view numbers the entries in the focus and selection events it sends. The
/// items are made as a reader asks for them and dropped whenever the entries change.
class PathListAccessible : public QAccessibleWidget {
public:
    explicit PathListAccessible(PathListView* view);
    ~PathListAccessible() override;

    /// The factory Qt asks for every object's interface: answers for PathListView only.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    PathListView* view() const;

private:
    void dropChildren();

    mutable std::map<int, QAccessible::Id> children_;
};

}  // namespace tally
