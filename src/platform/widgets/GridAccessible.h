// What assistive technology reads of a DataGrid: the columns a sighted user
// can see, in the order they are shown (the frozen ones first), a header row
// and the rows' cells. Qt's own table interface lists every column of the
// model, hidden ones included, and knows nothing of the frozen view; this one
// reads the cells through whichever view shows them, names a tick-box cell by
// its column and lets it be toggled, and exposes a header glyph as a
// checkable header cell.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPair>

#include <vector>

class QModelIndex;

namespace cv::widgets {

class DataGrid;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(DataGrid* grid);
    ~GridAccessible() override;

    // Lets every DataGrid be read through this interface (once a process).
    static void install();
    // The child index of a cell as this interface counts it, -1 for a
    // hidden column; the grid announces focus and selection with it.
    static int childIndexOf(const DataGrid* grid, const QModelIndex& index);

    DataGrid* grid() const;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The model column of a shown column.
    int modelColumn(int shown) const;
    int shownColumn(int modelColumn) const;
    QAccessibleInterface* headerCell(int shown) const;

private:
    std::vector<int> shownColumns() const;
    int headerRows() const;
    void forgetChildren();

    // Cells by (model row, model column); header cells by (-1, model column).
    mutable QHash<QPair<int, int>, QAccessible::Id> m_children;
};

} // namespace cv::widgets
