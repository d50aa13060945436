/*
 * Builds the frozen-column overlay of a DataGrid: a borderless table view without scroll bars that
 * copies the grid's scroll, selection and edit settings and passes focus, cursor moves and edits
 * of scrolling columns back to the grid. bind() makes it share the grid's model and selection
 * model, so current cell and selection are one state for both views. Its scrollTo does nothing, so
 * only the grid scrolls. Clicks, double clicks and custom context menus come out as the grid's
 * signals, with menu positions in the grid's viewport coordinates.
 */
#include "FrozenView.h"

#include "DataGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace cv::widgets {

FrozenView::FrozenView(DataGrid& grid) : QTableView(&grid), m_grid(grid)
{
    setObjectName(grid.objectName() + QStringLiteral("Frozen"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(grid.verticalScrollMode());
    setSelectionBehavior(grid.selectionBehavior());
    setSelectionMode(grid.selectionMode());
    setEditTriggers(grid.editTriggers());
    setTabKeyNavigation(false); // Tab from a header glyph on this view leaves the grid
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(&grid);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(this, &QAbstractItemView::doubleClicked, &grid,
            [&grid](const QModelIndex& i) { emit grid.cellDoubleClicked(i.row(), i.column()); });
}

void FrozenView::bind()
{
    // Model first: setModel gives the view a fresh selection model of its own, so the shared one
    // can only be set after it.
    if (model() != m_grid.model())
        setModel(m_grid.model());
    if (selectionModel() != m_grid.selectionModel())
        setSelectionModel(m_grid.selectionModel());
}

void FrozenView::finishEditing(const QModelIndex& index, bool rowChanged)
{
    // Nothing happens unless the cell has a shown editor; with a changed row the close hint
    // SubmitModelCache makes the view call the model's submit().
    if (!index.isValid())
        return;
    QWidget* editor = indexWidget(index);
    if (!editor || !editor->isVisible())
        return;
    commitData(editor);
    closeEditor(editor, rowChanged ? QAbstractItemDelegate::SubmitModelCache
                                   : QAbstractItemDelegate::NoHint);
}

bool FrozenView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // After Tab in a frozen cell's editor the next cell may be a scrolling one.
    if (index.isValid() && !m_grid.isFrozen(index.column()))
        return m_grid.edit(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

QModelIndex FrozenView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    return m_grid.moveCursor(action, modifiers);
}

void FrozenView::scrollTo(const QModelIndex&, ScrollHint)
{
    // The grid scrolls; this view follows its rows.
}

void FrozenView::mousePressEvent(QMouseEvent* event)
{
    // Kept as a persistent index, so removing the pressed row before the release invalidates it
    // and no click is reported.
    m_pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void FrozenView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click counts only when press and release land on the same valid cell, worked out before
    // the base handler runs.
    const bool same = index.isValid() && index == m_pressed;
    QTableView::mouseReleaseEvent(event);
    if (same)
        emit m_grid.cellClicked(index.row(), index.column(), event->button());
}

void FrozenView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_grid.contextMenuPolicy() != Qt::CustomContextMenu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // The global position is mapped into the grid's viewport, so a handler places the menu as it
    // would for a right click on the grid itself.
    emit m_grid.customContextMenuRequested(m_grid.viewport()->mapFromGlobal(event->globalPos()));
}

} // namespace cv::widgets
