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
///
/// Its entries are also the rows of a one-column table, which is how Qt (before 6.5) lets
/// AT-SPI read and change a list's selection (the Table interface's selected rows).
class PathListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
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

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: one column, a row per entry.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { dropChildren(); }

private:
    void dropChildren();

    mutable std::map<int, QAccessible::Id> children_;
};

}  // namespace tally
