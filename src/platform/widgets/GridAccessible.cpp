/*
 * Presents a DataGrid to assistive technology as a table whose columns are the shown ones in
 * header visual order and whose first row, while the header is visible, holds the column headers;
 * a child's index is (row + header rows) × shown columns + shown position. Cells and header cells
 * are leaf interfaces made on demand by cellAt and headerCell, registered with QAccessible and
 * cached in m_children; modelChange and the destructor delete them all. Geometry and visibility
 * are read through cellView, so a frozen column is measured in the frozen view. A factory
 * installed once links the grid's class to this interface.
 */
#include "GridAccessible.h"

#include "DataGrid.h"
#include "HeaderGlyph.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <mutex>

namespace cv::widgets {

namespace {

GridAccessible* tableOf(DataGrid* grid)
{
    // Goes through the installed factories each time; the cast yields null when the grid's
    // interface is not a GridAccessible.
    return grid ? dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid))
                : nullptr;
}

// Where a model column stands among the shown ones; -1 when hidden.
int positionOf(const std::vector<int>& shown, int modelColumn)
{
    // With shown columns {3, 0, 5}, model column 5 gives 2 and model column 1 gives -1.
    const auto it = std::find(shown.begin(), shown.end(), modelColumn);
    return it == shown.end() ? -1 : int(it - shown.begin());
}

QRect globalRect(const QWidget* widget, QRect local)
{
    // An invalid local rect, as visualRect gives for a cell it cannot place, becomes an empty rect
    // instead of a mapped one.
    return local.isValid() ? QRect(widget->mapToGlobal(local.topLeft()), local.size()) : QRect();
}

// What a cell and a header cell share: a leaf of the grid's table, without
// an object of its own, named and never renamed by a screen reader.
class GridPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit GridPart(DataGrid* grid) : m_grid(grid) {}

    // The leaves have no QObject of their own; they are reached through the ids the table
    // registers for them.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    // Looked up through the grid every time; once the grid is gone the QPointer is null and so is
    // the parent.
    QAccessibleInterface* parent() const override { return tableOf(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

protected:
    static QAccessible::State invalidState()
    {
        QAccessible::State s;
        s.invalid = true;
        return s;
    }

    // A QPointer, so a cached leaf that outlives the grid reports itself invalid rather than
    // touching a destroyed widget.
    QPointer<DataGrid> m_grid;
};

// One cell of a shown column.
class GridCell : public GridPart, public QAccessibleTableCellInterface {
public:
    GridCell(DataGrid* grid, const QModelIndex& index) : GridPart(grid), m_index(index) {}

    // The persistent index turns invalid when its row is removed, which ends the cell.
    bool isValid() const override { return m_grid && m_index.isValid(); }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // A frozen column's cell is measured in the frozen view, because the grid's own rect for
        // it lies under the overlay.
        const QTableView* view = m_grid->cellView(m_index.column());
        return globalRect(view->viewport(), view->visualRect(m_index));
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        // A tick box says what it ticks; its state says whether it is ticked.
        if (isCheck())
            return m_grid->model()->headerData(m_index.column(), Qt::Horizontal).toString();
        // A model-supplied accessible text wins; the display text is the fallback.
        const QString own = m_index.data(Qt::AccessibleTextRole).toString();
        return own.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : own;
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        if (!isValid())
            return invalidState();
        QAccessible::State s;
        const Qt::ItemFlags flags = m_index.flags();
        s.focusable = true;
        s.selectable = flags.testFlag(Qt::ItemIsSelectable);
        s.selected = isSelected();
        // Only the grid takes keyboard focus (the frozen view proxies to it), so the grid's focus
        // decides for both views.
        s.focused = m_grid->hasFocus() && m_grid->currentIndex() == QModelIndex(m_index);
        s.disabled = !flags.testFlag(Qt::ItemIsEnabled);
        s.editable = flags.testFlag(Qt::ItemIsEditable);
        // A user-checkable cell is not read-only even when it cannot be edited, since Space
        // toggles it.
        s.readOnly = !s.editable && !flags.testFlag(Qt::ItemIsUserCheckable);
        if (isCheck()) {
            s.checkable = true;
            s.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        // A cell is reported hidden when its rect misses the shown area; with a frozen view 120
        // wide, a scrolling cell drawn at x 0 to 80 counts as hidden.
        s.invisible =
            !shownArea().intersects(m_grid->cellView(m_index.column())->visualRect(m_index));
        s.offscreen = s.invisible;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && m_grid->selectionModel() &&
               m_grid->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        GridAccessible* table = tableOf(m_grid);
        QAccessibleInterface* header = table ? table->headerCell(columnIndex()) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // The position among shown columns, -1 once the column has been hidden.
    int columnIndex() const override
    {
        GridAccessible* table = tableOf(m_grid);
        return table ? table->shownColumn(m_index.column()) : -1;
    }
    // The model row; indexOfChild adds the header row itself.
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return tableOf(m_grid); }

    // QAccessibleActionInterface
    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        // Focusing is always offered; toggling only for a user-checkable cell.
        QStringList names{setFocusAction()};
        if (m_index.flags().testFlag(Qt::ItemIsUserCheckable))
            names << toggleAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // Every action first focuses the grid and makes this cell current, so a toggle acts on the
        // right cell.
        m_grid->setFocus(Qt::OtherFocusReason);
        m_grid->setCurrentIndex(m_index);
        if (name != toggleAction() || !m_index.flags().testFlag(Qt::ItemIsUserCheckable))
            return;
        // As the user's Space does, so the form hears of the tick as always.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Sent synchronously through the grid's key handling, so the same path runs as for a typed
        // Space.
        QCoreApplication::sendEvent(m_grid, &space);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

    // Lets cellAt tell whether a cached cell still points at the place it was cached for after
    // rows moved.
    bool isAt(int row, int column) const
    {
        return m_index.isValid() && m_index.row() == row && m_index.column() == column;
    }

private:
    // Any value under the check-state role makes the cell a tick box.
    bool isCheck() const { return m_index.data(Qt::CheckStateRole).isValid(); }

    // Where the cell's view shows cells; a scrolling cell under the frozen
    // columns is not seen.
    QRect shownArea() const
    {
        const QTableView* view = m_grid->cellView(m_index.column());
        QRect area = view->viewport()->rect();
        const QTableView* frozen = m_grid->frozenView();
        // The frozen view covers the grid's left edge, so its width is cut off the scrolling
        // view's area; the frozen view's own area stays whole.
        if (view != frozen && frozen && frozen->isVisible())
            area.setLeft(frozen->width());
        return area;
    }

    QPersistentModelIndex m_index;
};

// The header of a shown column. A column with a header glyph (tick all)
// reads as a checkable header that the toggle action clicks.
class GridHeaderCell : public GridPart {
public:
    GridHeaderCell(DataGrid* grid, int modelColumn) : GridPart(grid), m_column(modelColumn) {}

    bool isValid() const override
    {
        // Guards against a column index beyond the model's columns after the model changed.
        return m_grid && m_grid->model() && m_column < m_grid->model()->columnCount();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Uses the header of the view showing the column; sectionViewportPosition is the section's
        // x in that header's viewport.
        const QHeaderView* header = m_grid->cellView(m_column)->horizontalHeader();
        const QRect local(header->sectionViewportPosition(m_column), 0,
                          header->sectionSize(m_column), header->height());
        return globalRect(header->viewport(), local);
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QAccessible::State state() const override
    {
        if (!isValid())
            return invalidState();
        QAccessible::State s;
        // Without a shown glyph the header gets a default state: not checkable and not focusable.
        if (const HeaderGlyph* glyph = shownGlyph()) {
            s.checkable = true;
            s.checked = glyph->isChecked();
            s.focusable = true;
            s.disabled = !glyph->isEnabled();
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        const HeaderGlyph* glyph = shownGlyph();
        // A disabled glyph offers no action.
        return glyph && glyph->isEnabled() ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Only the toggle action does anything, and only while a glyph is shown.
        if (HeaderGlyph* glyph = shownGlyph(); glyph && name == toggleAction())
            glyph->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int modelColumn() const { return m_column; }

private:
    HeaderGlyph* shownGlyph() const
    {
        HeaderGlyph* glyph = isValid() ? m_grid->headerGlyph(m_column) : nullptr;
        // A hidden glyph counts as none.
        return glyph && !glyph->isHidden() ? glyph : nullptr;
    }

    int m_column;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // Qt hands the factory each class name up the object's class chain, so classes derived from
    // DataGrid match as well.
    if (className != QLatin1String("cv::widgets::DataGrid"))
        return nullptr;
    return new GridAccessible(static_cast<DataGrid*>(object));
}

} // namespace

GridAccessible::GridAccessible(DataGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // Deletes every registered leaf so none is left pointing at this table.
    forgetChildren();
}

void GridAccessible::install()
{
    static std::once_flag installed;
    // Installing the factory a second time would register it twice.
    std::call_once(installed, [] { QAccessible::installFactory(gridFactory); });
}

int GridAccessible::childIndexOf(const DataGrid* grid, const QModelIndex& index)
{
    auto* table = tableOf(const_cast<DataGrid*>(grid));
    if (!table || !index.isValid())
        return -1;
    const std::vector<int> columns = table->shownColumns();
    const int shown = positionOf(columns, index.column());
    if (shown < 0)
        return -1;
    // With the header shown, 4 shown columns, row 2 at shown position 1: (2 + 1) × 4 + 1 = 13.
    return (index.row() + table->headerRows()) * int(columns.size()) + shown;
}

DataGrid* GridAccessible::grid() const
{
    return static_cast<DataGrid*>(widget());
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

std::vector<int> GridAccessible::shownColumns() const
{
    std::vector<int> shown;
    const QAbstractItemModel* model = grid()->model();
    if (!model)
        return shown;
    const QHeaderView* header = grid()->horizontalHeader();
    // Walks visual positions so moved and frozen columns appear where they are drawn; hidden
    // columns and indices past the model's columns are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < model->columnCount() && !grid()->isColumnHidden(logical))
            shown.push_back(logical);
    }
    return shown;
}

int GridAccessible::modelColumn(int shown) const
{
    const std::vector<int> columns = shownColumns();
    return shown >= 0 && shown < int(columns.size()) ? columns[std::size_t(shown)] : -1;
}

int GridAccessible::shownColumn(int modelColumn) const
{
    return positionOf(shownColumns(), modelColumn);
}

int GridAccessible::headerRows() const
{
    return grid()->horizontalHeader()->isHidden() ? 0 : 1;
}

int GridAccessible::columnCount() const
{
    return int(shownColumns().size());
}

int GridAccessible::rowCount() const
{
    return grid()->model() ? grid()->model()->rowCount() : 0;
}

int GridAccessible::childCount() const
{
    // With 10 rows, a visible header and 4 shown columns: (10 + 1) × 4 = 44 children.
    return (rowCount() + headerRows()) * columnCount();
}

QAccessibleInterface* GridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount())
        return nullptr;
    // With a visible header and 4 columns, index 3 gives row -1 and header cell 3; index 13 gives
    // row 2, column 1.
    const int row = index / columns - headerRows();
    const int column = index % columns;
    return row < 0 ? headerCell(column) : cellAt(row, column);
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || child->parent() != this)
        return -1;
    // Cells expose the table-cell interface; header cells do not and are found by type, their
    // index being their shown position in header row 0.
    if (QAccessibleTableCellInterface* cell =
            const_cast<QAccessibleInterface*>(child)->tableCellInterface())
        return (cell->rowIndex() + headerRows()) * columnCount() + cell->columnIndex();
    const auto* header = dynamic_cast<const GridHeaderCell*>(child);
    return header && headerRows() > 0 ? shownColumn(header->modelColumn()) : -1;
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    // The frozen view comes first because it lies over the grid's left edge, so a point there
    // belongs to it.
    for (const QTableView* view : {grid()->frozenView(), static_cast<QTableView*>(grid())}) {
        if (!view || !view->isVisible())
            continue;
        const QHeaderView* header = view->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            const int logical = header->logicalIndexAt(inHeader);
            // A point past the last section gives logical -1, shown -1, and no header cell.
            return headerCell(shownColumn(logical));
        }
        const QPoint inView = view->viewport()->mapFromGlobal(global);
        if (view->viewport()->rect().contains(inView)) {
            const QModelIndex index = view->indexAt(inView);
            if (index.isValid())
                return cellAt(index.row(), shownColumn(index.column()));
        }
    }
    return nullptr;
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const QModelIndex current = grid()->currentIndex();
    // With the grid unfocused or no current cell, the widget's default focus child is used.
    if (!grid()->hasFocus() || !current.isValid())
        return QAccessibleWidget::focusChild();
    return cellAt(current.row(), shownColumn(current.column()));
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    const int model = modelColumn(column);
    if (model < 0 || row < 0 || row >= rowCount())
        return nullptr;
    const QPair<int, int> key(row, model);
    // A missing key yields a default id, which the check treats as no cached cell.
    if (const QAccessible::Id id = m_children.value(key)) {
        auto* known = dynamic_cast<GridCell*>(QAccessible::accessibleInterface(id));
        // The persistent index follows its row when rows move, so a cached cell can now sit
        // elsewhere; such a cell is deleted and a new one made for this place.
        if (known && known->isAt(row, model))
            return known;
        // Rows moved under a cell nobody announced it to: a new one.
        QAccessible::deleteAccessibleInterface(id);
    }
    auto* cell = new GridCell(grid(), grid()->model()->index(row, model));
    m_children.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* GridAccessible::headerCell(int shown) const
{
    const int model = modelColumn(shown);
    if (model < 0)
        return nullptr;
    const QPair<int, int> key(-1, model);
    // Header cells hold a plain model column that never moves, so a cached one is returned without
    // a check.
    if (const QAccessible::Id id = m_children.value(key))
        return QAccessible::accessibleInterface(id);
    auto* cell = new GridHeaderCell(grid(), model);
    m_children.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QString GridAccessible::columnDescription(int column) const
{
    const int model = modelColumn(column);
    return model < 0 ? QString() : grid()->model()->headerData(model, Qt::Horizontal).toString();
}

QString GridAccessible::rowDescription(int) const
{
    return {};
}

int GridAccessible::selectedCellCount() const
{
    // Selection is by whole rows, so every shown column of a selected row counts.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows()) {
        for (int c = 0; c < columnCount(); ++c)
            cells << cellAt(row, c);
    }
    return cells;
}

int GridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = grid()->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows << index.row();
    }
    // The selection model lists rows in the order they were selected; readers get them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool GridAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = grid()->selectionModel();
    return selection && selection->isRowSelected(row, QModelIndex());
}

bool GridAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // One row at a time, and selecting it makes it the current one, as a click does.
    const int column = modelColumn(0);
    // Uses the first shown column, or model column 0 when none is shown, and reports whether the
    // current row really became `row`.
    grid()->setCurrentIndex(grid()->model()->index(row, column < 0 ? 0 : column));
    return grid()->currentIndex().row() == row;
}

bool GridAccessible::unselectRow(int row)
{
    // Nothing is deselected; success is reported only when the row is already unselected.
    return !isRowSelected(row);
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent*)
{
    // Any model change drops every cached leaf; later queries make new ones.
    forgetChildren();
}

void GridAccessible::forgetChildren()
{
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

} // namespace cv::widgets
