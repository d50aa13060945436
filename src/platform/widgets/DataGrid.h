// A data-aware grid over a MemTable, in the manner of a grid table view: the
// form adds named columns (caption, field, width, editing switch, editor
// kind), binds a table, and hears about focused-record changes, clicks, key
// presses, editor buttons and edited values. The grid's current row and the
// table's cursor follow each other; edits put the table into edit state and
// post when the row is left. Errors of the table while the user edits come
// out as dataError() instead of escaping into Qt's event loop.
//
// The bound table (and the tables of lookup columns) must outlive the grid.
#pragma once

#include "GridColumn.h"
#include "GridStyles.h"
#include "MemTableModel.h"

#include <QAccessible>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <vector>

namespace cv::widgets {

class FrozenView;
class GridDelegate;
class HeaderGlyph;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setTable(MemTable& table);
    MemTable* table() const { return m_model ? &m_model->table() : nullptr; }
    MemTableModel* dataModel() const { return m_model; }

    // `name` becomes the column's objectName.
    GridColumn* addColumn(const QString& name, const QString& caption, const QString& field);
    int columnCount() const { return int(m_columns.size()); }
    GridColumn* column(int index) const;
    GridColumn* column(const QString& name) const;
    GridColumn* columnByCaption(const QString& caption) const;

    const GridStyles& styles() const { return m_styles; }
    void setStyles(const GridStyles& styles);

    // A glyph drawn at the left of a column's header; `checked` is what
    // assistive technology reports for it.
    void setHeaderGlyph(int column, const QIcon& icon, bool checked);
    HeaderGlyph* headerGlyph(int column) const { return m_glyphs.value(column); }
    // In the header's viewport coordinates, as columnHeaderClicked reports them.
    QRect headerGlyphRect(int column) const;
    bool hitHeaderGlyph(int column, const QPoint& pos) const;

    // Columns that stay at the left while the rest scroll, in this order;
    // an empty list lets every column scroll. The grid moves them to the
    // front and lays a second view over them (frozenView()).
    void setFrozenColumns(const std::vector<int>& columns);
    bool isFrozen(int column) const;
    QTableView* frozenView() const;
    // The view that shows the column's cells: the frozen view or the grid.
    QTableView* cellView(int column) const;
    // The open cell editor, wherever the cell is, or null.
    QWidget* cellEditor() const;

    // Down on the last row appends a record and Insert inserts one.
    void setAppendAllowed(bool on) { m_appendAllowed = on; }
    bool appendAllowed() const { return m_appendAllowed; }

    // The text in the open cell editor, or the focused cell's text.
    QString editorText() const;
    // The open cell editor shows the stored value again after code changed
    // the row under it (a pick from a search), so that closing it stores
    // nothing stale.
    void refreshEditor();
    bool post();
    // Hands in the open cell editor's text, closes the editor and posts the
    // row; a new row nobody typed into is dropped. Nothing typed is left in
    // an editor that moving the cursor would hand in later. False when the
    // table refused the row (dataError has told why).
    bool postPending();
    // Closes an open cell editor without handing in its text.
    void discardEditor();
    // The open cell editor holds text the user typed and did not hand in.
    bool editorModified() const;

    // For the column delegates.
    void noteEditor(QWidget* editor) { m_editor = editor; }
    void clickEditorButton(int column);
    using QTableView::edit;
    // Keeps a scrolling cell clear of the frozen columns.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void focusedRecordChanged(int row);
    void cellClicked(int row, int column, Qt::MouseButton button);
    void cellDoubleClicked(int row, int column);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void buttonClicked(int column);
    void editValueChanged(int column, const QVariant& value);
    void columnHeaderClicked(int column, const QPoint& pos);
    void dataError(const QString& message);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FrozenView;
    QAbstractItemView* editorView() const;
    int frozenWidth() const;
    void placeFrozen();
    void syncFrozenColumns();
    ModelColumn modelColumnOf(const GridColumn& column) const;
    std::vector<ModelColumn> modelColumns() const;
    void applyColumn(GridColumn& column);
    void applyLayout(const GridColumn& column);
    void installDelegate(GridColumn& column);
    GridDelegate* makeDelegate(GridColumn& column);
    void createFrozenView();
    void commitTo(QWidget* editor);
    void closeTo(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    void connectModel();
    void followCursor(int row);
    // Tells assistive technology about a cell, numbered as GridAccessible
    // numbers it, and about columns shown, hidden or moved.
    void announce(QAccessible::Event what, const QModelIndex& index);
    void announceColumns();
    void showRow(int row);
    int firstVisibleColumn() const;
    void cellEdited(const QModelIndex& index, const QVariant& value);
    void updateSpans();
    void placeGlyphs();
    bool appendByKey(const QKeyEvent* event);

    MemTableModel* m_model = nullptr;
    std::vector<GridColumn*> m_columns;
    GridStyles m_styles;
    QMap<int, HeaderGlyph*> m_glyphs;
    FrozenView* m_frozen = nullptr;
    std::vector<int> m_frozenColumns;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_pressed;
    bool m_appendAllowed = false;
    bool m_pulling = false; // the view follows the table
    bool m_pushing = false; // the table follows the view
};

} // namespace cv::widgets
