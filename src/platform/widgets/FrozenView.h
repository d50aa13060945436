// The columns of a DataGrid that stay in view: a second table view over the
// grid's model and selection, laid over the grid's left edge, showing only
// the frozen columns. Keyboard focus stays with the grid (the grid is this
// view's focus proxy) and the grid moves the cursor over all columns; cells
// of frozen columns are edited here, every other cell in the grid. Clicks
// reach the form as the grid's own signals.
#pragma once

#include <QTableView>

namespace cv::widgets {

class DataGrid;

class FrozenView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenView(DataGrid& grid);
    using QTableView::edit;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Follows the grid's model and selection model.
    void bind();
    // Hands in and closes the editor of `index`, as a view does when its
    // current cell moves away.
    void finishEditing(const QModelIndex& index, bool rowChanged);
    void commitEditor(QWidget* editor) { commitData(editor); }
    void closeCellEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
    {
        closeEditor(editor, hint);
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The grid announces the cells; this view only shows some of them.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QAbstractItemView::selectionChanged(selected, deselected);
    }

private:
    friend class DataGrid;
    DataGrid& m_grid;
    QPersistentModelIndex m_pressed;
};

} // namespace cv::widgets
