/*
 * Shows a MemTable through a MemTableModel in a QTableView and keeps the view's current row and
 * the table's cursor in step both ways; m_pulling and m_pushing stop each direction from echoing
 * the other. Columns are GridColumn objects stored in m_columns, each taking the column count as
 * its index when added. A change to a column refreshes its model definition, layout, delegates and
 * merged-cell spans. Frozen columns are drawn by a second view laid over the left edge that shares
 * the model and selection; editing, commits, spans, widths, row heights and vertical scrolling are
 * forwarded to whichever view holds the cell. Header glyph buttons sit on the header of the view
 * showing their column, and accessibility events are sent for focus, selection and column changes.
 */
#include "DataGrid.h"

#include "ButtonEditDelegate.h"
#include "CheckBoxDelegate.h"
#include "DateEditDelegate.h"
#include "FrozenView.h"
#include "GridAccessible.h"
#include "HeaderGlyph.h"
#include "ImageComboDelegate.h"
#include "LookupComboDelegate.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace cv::widgets {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    GridAccessible::install();
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    // Tab leaves the grid (arrows move between cells); in a cell editor it
    // still moves on to the next cell.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // The filter lets eventFilter turn a mouse release on the header into columnHeaderClicked.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
    QHeaderView* header = horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &DataGrid::placeGlyphs);
    connect(header, &QHeaderView::sectionMoved, this, &DataGrid::placeGlyphs);
    // Moving a section changes the column order a screen reader sees, so clients are told to
    // re-read the table.
    connect(header, &QHeaderView::sectionMoved, this, [this] { announceColumns(); });
    connect(header, &QHeaderView::geometriesChanged, this, &DataGrid::placeGlyphs);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeGlyphs);
}

DataGrid::~DataGrid()
{
    // The second view shares the model and selection; it goes first, and
    // its header no longer reports to this grid while it goes.
    m_glyphs.clear(); // children of the headers, gone with them
    // m_frozen is null before the view is deleted, so isFrozen and the other checks made while it
    // goes see no frozen view.
    FrozenView* frozen = std::exchange(m_frozen, nullptr);
    if (frozen)
        frozen->horizontalHeader()->viewport()->removeEventFilter(this);
    delete frozen;
    // The model's column formatters refer to the columns; let it go first.
    setModel(nullptr);
    delete m_model;
    // QWidget's destructor still moves the header and scroll bar about.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
    disconnect(horizontalScrollBar(), nullptr, this, nullptr);
}

// ---------------------------------------------------------------- binding and columns

void DataGrid::setTable(MemTable& table)
{
    // The old model is deleted only after the new one is set on this view and rebound on the
    // frozen view, so neither view is left holding a deleted model.
    MemTableModel* old = m_model;
    m_model = new MemTableModel(table, this);
    m_model->setColumns(modelColumns());
    setModel(m_model);
    if (m_frozen)
        m_frozen->bind();
    delete old;
    connectModel();
    for (const GridColumn* c : m_columns)
        applyLayout(*c);
    updateSpans();
    syncFrozenColumns();
    // The view starts on the table's current row, or with no current cell when that row is out of
    // range.
    followCursor(m_model->currentRow());
}

void DataGrid::connectModel()
{
    connect(m_model, &MemTableModel::currentRowChanged, this, &DataGrid::followCursor);
    connect(m_model, &MemTableModel::cellEdited, this, &DataGrid::cellEdited);
    connect(m_model, &MemTableModel::editError, this, &DataGrid::dataError);
    // After the view's own handlers, so that spans are set on the new rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::updateSpans);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::updateSpans);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::updateSpans);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::updateSpans);
}

GridColumn* DataGrid::addColumn(const QString& name, const QString& caption, const QString& field)
{
    // The new column's index is the count before it is added, so columns are numbered in the order
    // they are added.
    auto* c = new GridColumn(name, columnCount(), this);
    c->setCaption(caption);
    c->setFieldName(field);
    m_columns.push_back(c);
    connect(c, &GridColumn::settingsChanged, this, [this, c] { applyColumn(*c); });
    // A different editor kind needs a new delegate in each view before the definition and layout
    // are reapplied.
    connect(c, &GridColumn::editorChanged, this, [this, c] {
        installDelegate(*c);
        applyColumn(*c);
    });
    installDelegate(*c);
    // Without a model the column only takes effect when setTable builds one from all columns.
    if (m_model) {
        m_model->setColumns(modelColumns());
        for (const GridColumn* each : m_columns)
            applyLayout(*each);
    }
    return c;
}

GridColumn* DataGrid::column(int index) const
{
    // A negative or too-large index gives nullptr instead of reading past m_columns.
    return index >= 0 && index < columnCount() ? m_columns[std::size_t(index)] : nullptr;
}

GridColumn* DataGrid::column(const QString& name) const
{
    // Names are matched on objectName; with duplicate names the first column added wins.
    for (GridColumn* c : m_columns) {
        if (c->objectName() == name)
            return c;
    }
    return nullptr;
}

GridColumn* DataGrid::columnByCaption(const QString& caption) const
{
    for (GridColumn* c : m_columns) {
        if (c->caption() == caption)
            return c;
    }
    return nullptr;
}

ModelColumn DataGrid::modelColumnOf(const GridColumn& column) const
{
    ModelColumn definition = column.modelColumn();
    // Only columns with a header glyph get the blank icon. The picture key carries the glyph's
    // size, e.g. cv-blank-16x16 for a 16×16 glyph.
    if (const HeaderGlyph* glyph = m_glyphs.value(column.index())) {
        // A blank picture keeps the caption clear of the glyph laid over it.
        const QSize size = glyph->sizeHint();
        definition.headerIcon = QIcon(sharedPicture(
            QStringLiteral("cv-blank-%1x%2").arg(size.width()).arg(size.height()), size));
    }
    return definition;
}

std::vector<ModelColumn> DataGrid::modelColumns() const
{
    std::vector<ModelColumn> out;
    for (const GridColumn* c : m_columns)
        out.push_back(modelColumnOf(*c));
    return out;
}

void DataGrid::applyColumn(GridColumn& column)
{
    if (!m_model)
        return;
    m_model->setColumn(column.index(), modelColumnOf(column));
    applyLayout(column);
    updateSpans();
}

void DataGrid::applyLayout(const GridColumn& column)
{
    // Hidden equal to visible means the view disagrees with the column; for example, a visible
    // column the view hides gives true == true and is shown again. Announcing only on such a
    // change avoids a reset for every settings change.
    if (isColumnHidden(column.index()) == column.isVisible()) {
        setColumnHidden(column.index(), !column.isVisible());
        announceColumns();
    }
    // A width of zero or less leaves the view's current width.
    if (column.width() > 0)
        setColumnWidth(column.index(), column.width());
    syncFrozenColumns();
    placeGlyphs();
}

namespace {

void replaceDelegate(QAbstractItemView& view, int column, QAbstractItemDelegate* delegate)
{
    QAbstractItemDelegate* old = view.itemDelegateForColumn(column);
    view.setItemDelegateForColumn(column, delegate);
    if (old)
        old->deleteLater(); // it may be on the stack of an editor event
}

} // namespace

void DataGrid::installDelegate(GridColumn& column)
{
    replaceDelegate(*this, column.index(), makeDelegate(column));
    if (m_frozen) // each view its own: a view closes the editors its delegates report
        replaceDelegate(*m_frozen, column.index(), makeDelegate(column));
}

GridDelegate* DataGrid::makeDelegate(GridColumn& column)
{
    GridDelegate* delegate = nullptr;
    switch (column.editor()) {
    case GridColumn::Editor::Text:
        delegate = new GridDelegate(*this, column);
        break;
    case GridColumn::Editor::ButtonEdit:
        delegate = new ButtonEditDelegate(*this, column);
        break;
    case GridColumn::Editor::CheckBox:
        delegate = new CheckBoxDelegate(*this, column);
        break;
    case GridColumn::Editor::ImageCombo:
        delegate = new ImageComboDelegate(*this, column);
        break;
    case GridColumn::Editor::LookupCombo:
        delegate = new LookupComboDelegate(*this, column);
        break;
    case GridColumn::Editor::Date:
    case GridColumn::Editor::DateTime:
        delegate =
            new DateEditDelegate(*this, column, column.editor() == GridColumn::Editor::DateTime);
        break;
    }
    return delegate;
}

void DataGrid::setStyles(const GridStyles& styles)
{
    m_styles = styles;
    viewport()->update();
    if (m_frozen)
        m_frozen->viewport()->update();
}

// ---------------------------------------------------------------- cursor

void DataGrid::followCursor(int row)
{
    // While the grid itself moves the table's cursor, the model's report of that move is ignored.
    if (m_pushing)
        return;
    // m_pulling tells currentChanged that this move came from the table and must not be pushed
    // back.
    QScopedValueRollback pulling(m_pulling, true);
    showRow(row);
}

void DataGrid::showRow(int row)
{
    // No model or an out-of-range row, such as -1 on an empty table, clears the current cell.
    if (!m_model || row < 0 || row >= m_model->rowCount()) {
        setCurrentIndex({});
        return;
    }
    // The current column is kept when moving between rows; with no current cell the first visible
    // column is used, and if every column is hidden the -1 becomes column 0.
    const int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const QModelIndex target = m_model->index(row, std::max(col, 0));
    // Setting the same index again is skipped.
    if (target != currentIndex())
        setCurrentIndex(target);
}

int DataGrid::firstVisibleColumn() const
{
    // The first column not hidden in this view; -1 when all are hidden.
    for (int i = 0; i < columnCount(); ++i) {
        if (!isColumnHidden(i))
            return i;
    }
    return -1;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The frozen view hears of the move after the grid: hand its editor in
    // before the table's cursor moves.
    if (m_frozen)
        m_frozen->finishEditing(previous, current.row() != previous.row());
    // Commits an open editor first. QTableView's override would announce the
    // cell by the model's column count, hidden columns included.
    QAbstractItemView::currentChanged(current, previous);
    // Every move, including a column move within a row, is announced before the row check.
    announce(QAccessible::Focus, current);
    // A move within one row leaves the table's cursor where it is.
    if (current.row() == previous.row())
        return;
    // An invalid current cell does not move the table.
    if (!m_pulling && m_model && current.isValid()) {
        {
            QScopedValueRollback pushing(m_pushing, true);
            m_model->setCurrentRow(current.row());
        }
        // The table may have stayed (a refused post) or its rows shifted.
        if (m_model->currentRow() != currentIndex().row()) {
            // followCursor sets the current cell to the table's row; the nested currentChanged,
            // run under m_pulling, emits focusedRecordChanged for that row, so this call returns
            // without emitting.
            followCursor(m_model->currentRow());
            return;
        }
    }
    emit focusedRecordChanged(currentIndex().row());
}

void DataGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Only the first index of each change is announced; an empty selection gives an invalid index,
    // which announce ignores.
    announce(QAccessible::SelectionAdd, selected.indexes().value(0));
    announce(QAccessible::SelectionRemove, deselected.indexes().value(0));
    QAbstractItemView::selectionChanged(selected, deselected);
}

void DataGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Focus is announced after the base handler, on the cell that is current then.
    announce(QAccessible::Focus, currentIndex());
}

void DataGrid::announce(QAccessible::Event what, const QModelIndex& index)
{
    // Nothing is built when no accessibility client is active or the cell is invalid.
    if (!QAccessible::isActive() || !index.isValid())
        return;
    const int child = GridAccessible::childIndexOf(this, index);
    // A negative child index sends no event.
    if (child < 0)
        return;
    QAccessibleEvent event(this, what);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void DataGrid::announceColumns()
{
    if (!QAccessible::isActive())
        return;
    // A model reset tells clients to re-read all rows and columns, which covers columns shown,
    // hidden or moved.
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

// ---------------------------------------------------------------- editing

void DataGrid::cellEdited(const QModelIndex& index, const QVariant& value)
{
    // Handlers of editValueChanged run before an immediate post.
    emit editValueChanged(index.column(), value);
    const GridColumn* c = column(index.column());
    // For an immediate-post column each finished cell edit posts the row at once.
    if (c && c->immediatePost())
        m_model->post();
}

void DataGrid::clickEditorButton(int column)
{
    // beginEdit on the current row runs before buttonClicked reaches its handlers.
    if (m_model)
        m_model->beginEdit(currentIndex().row());
    emit buttonClicked(column);
}

QString DataGrid::editorText() const
{
    // A hidden editor counts as closed; an editor of another type, or none, falls back to the
    // current cell's display text.
    if (m_editor && !m_editor->isHidden()) {
        if (auto* edit = qobject_cast<QLineEdit*>(m_editor))
            return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(m_editor))
            return combo->currentText();
        if (auto* date = qobject_cast<QDateTimeEdit*>(m_editor))
            return date->text();
    }
    return currentIndex().data(Qt::DisplayRole).toString();
}

void DataGrid::refreshEditor()
{
    if (!cellEditor())
        return;
    // The delegate is taken from the view that holds the editor, since each view has its own
    // delegates, and it reloads the editor from the model.
    if (QAbstractItemDelegate* delegate = editorView()->itemDelegateForIndex(currentIndex()))
        delegate->setEditorData(m_editor, currentIndex());
}

bool DataGrid::post()
{
    // The open editor's value is handed to the model first, so it is part of what is posted.
    if (QWidget* editor = cellEditor())
        commitTo(editor);
    return m_model && m_model->post();
}

bool DataGrid::postPending()
{
    if (QWidget* editor = cellEditor()) {
        commitTo(editor);
        if (m_editor == editor) // a handler of the value may have closed it
            closeTo(editor, QAbstractItemDelegate::NoHint);
    }
    // With no model or an inactive table there is nothing to leave, which counts as success.
    if (!m_model || !m_model->table().active())
        return true;
    return m_model->leaveEditState();
}

bool DataGrid::editorModified() const
{
    if (!m_editor || m_editor->isHidden())
        return false;
    // Only a line edit reports modification; other editor types always give false.
    const auto* edit = qobject_cast<const QLineEdit*>(m_editor.data());
    return edit && edit->isModified();
}

void DataGrid::discardEditor()
{
    // RevertModelCache closes the editor without committing its value.
    if (QWidget* editor = cellEditor())
        closeTo(editor, QAbstractItemDelegate::RevertModelCache);
}

// ---------------------------------------------------------------- input

bool DataGrid::appendByKey(const QKeyEvent* event)
{
    // Rows are not added by key while a cell editor is open or when appending is not allowed.
    if (!m_model || !m_appendAllowed || state() == EditingState)
        return false;
    // A provisional row the user has not changed yet counts as pending. For example, Down on the
    // last row appends a row, and a second Down on that untouched row is taken without appending
    // another.
    const bool pending = m_model->provisionalRow() >= 0 && !m_model->table().modified();
    const bool down =
        event->key() == Qt::Key_Down && currentIndex().row() == m_model->rowCount() - 1;
    const bool insert = event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier;
    if (!down && !insert)
        return false;
    if (!pending) // an untouched new row is not followed by another one
        down ? m_model->appendRecord() : m_model->insertRecord();
    return true;
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // keyPressed is emitted for every key before the grid acts on it.
    emit keyPressed(event->key(), event->modifiers());
    if (!appendByKey(event))
        QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    // The pressed cell is kept so the release can tell a click from a drag.
    m_pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Press and release must hit the same valid cell; a drag that ends on another cell or outside
    // the rows emits no cellClicked.
    const bool same = index.isValid() && index == m_pressed;
    QTableView::mouseReleaseEvent(event);
    if (same)
        emit cellClicked(index.row(), index.column(), event->button());
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = horizontalHeader();
    // Both views' header viewports send here; the watched object picks the header whose sections
    // are meant.
    if (m_frozen && watched == m_frozen->horizontalHeader()->viewport())
        header = m_frozen->horizontalHeader();
    if (watched == header->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // logicalIndexAt gives the model column even after sections have moved, and -1 past the
        // last section.
        const int section = header->logicalIndexAt(pos);
        if (section >= 0)
            emit columnHeaderClicked(section, pos);
    }
    return QTableView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- header glyph

void DataGrid::setHeaderGlyph(int column, const QIcon& icon, bool checked)
{
    HeaderGlyph* glyph = m_glyphs.value(column);
    if (!glyph) {
        // The glyph starts on this grid's header viewport; placeGlyphs moves it to the frozen
        // header when its column is frozen.
        glyph = new HeaderGlyph(horizontalHeader()->viewport());
        glyph->setObjectName(QStringLiteral("headerGlyph%1").arg(column));
        // The glyph must be in m_glyphs before applyColumn, since modelColumnOf reserves space for
        // it only when it finds it there.
        m_glyphs.insert(column, glyph);
        connect(glyph, &QAbstractButton::clicked, this, [this, glyph, column] {
            emit columnHeaderClicked(column, glyph->geometry().center());
        });
        if (GridColumn* c = this->column(column))
            applyColumn(*c);
    }
    if (const GridColumn* c = this->column(column))
        glyph->setAccessibleName(c->caption());
    glyph->setIcon(icon);
    glyph->setChecked(checked);
    placeGlyphs();
}

QRect DataGrid::headerGlyphRect(int column) const
{
    const HeaderGlyph* glyph = m_glyphs.value(column);
    return glyph && !glyph->isHidden() ? glyph->geometry() : QRect();
}

bool DataGrid::hitHeaderGlyph(int column, const QPoint& pos) const
{
    return headerGlyphRect(column).contains(pos);
}

void DataGrid::placeGlyphs()
{
    for (auto it = m_glyphs.cbegin(); it != m_glyphs.cend(); ++it) {
        HeaderGlyph* glyph = it.value();
        // A frozen column's glyph lies on the header that stays in view.
        const QHeaderView* header =
            isFrozen(it.key()) ? m_frozen->horizontalHeader() : horizontalHeader();
        // A column that becomes frozen or unfrozen moves its glyph between the two headers.
        if (glyph->parentWidget() != header->viewport())
            glyph->setParent(header->viewport());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int x = header->sectionViewportPosition(it.key());
        // sectionViewportPosition can be negative for a section scrolled off the left as well, so
        // only a hidden section hides the glyph; a scrolled one is placed at negative x and
        // clipped.
        if (x < 0 && header->isSectionHidden(it.key())) {
            glyph->hide();
            continue;
        }
        const QSize size = glyph->sizeHint();
        // The glyph sits at the section's left margin, centred vertically in the header.
        glyph->setGeometry(x + margin, (header->height() - size.height()) / 2, size.width(),
                           size.height());
        glyph->show();
    }
}

void DataGrid::updateGeometries()
{
    // The frozen view and the glyphs are placed after the base class has laid out the header and
    // viewport they follow.
    QTableView::updateGeometries();
    placeFrozen();
    placeGlyphs();
}

// ---------------------------------------------------------------- merged cells

void DataGrid::updateSpans()
{
    if (!m_model)
        return;
    // Both views' spans are cleared first, so rows whose values no longer match are unmerged.
    clearSpans();
    if (m_frozen)
        m_frozen->clearSpans();
    const int rows = m_model->rowCount();
    for (const GridColumn* c : m_columns) {
        if (!c->cellMerging())
            continue;
        const int col = c->index();
        // Runs of equal display text in a merging column become one span. For example, A, A, B
        // spans rows 0 and 1, while row 2 stays alone.
        for (int start = 0; start < rows;) {
            const QString text = m_model->index(start, col).data().toString();
            int end = start + 1;
            while (end < rows && m_model->index(end, col).data().toString() == text)
                ++end;
            if (end - start > 1) {
                setSpan(start, col, end - start, 1);
                if (m_frozen)
                    m_frozen->setSpan(start, col, end - start, 1);
            }
            start = end;
        }
    }
}

// ---------------------------------------------------------------- frozen columns

void DataGrid::setFrozenColumns(const std::vector<int>& columns)
{
    // Indices with no column are dropped and the rest sorted, so the frozen columns keep their
    // logical order.
    m_frozenColumns.clear();
    for (int c : columns) {
        if (column(c))
            m_frozenColumns.push_back(c);
    }
    std::sort(m_frozenColumns.begin(), m_frozenColumns.end());
    // The frozen columns first, in their own order, then the rest in theirs.
    QHeaderView* header = horizontalHeader();
    // Every section is first put back in logical order, then the frozen ones are moved to the
    // front. For example, frozen {3, 1} over five columns gives the visual order 1, 3, 0, 2, 4.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
        header->moveSection(header->visualIndex(m_frozenColumns[i]), int(i));
    // The frozen view is hidden but kept; with no frozen columns isFrozen and frozenView already
    // treat it as absent.
    if (m_frozenColumns.empty()) {
        if (m_frozen)
            m_frozen->hide();
        return;
    }
    if (!m_frozen)
        createFrozenView();
    // scrollTo corrects the horizontal position in pixels, which needs pixel scrolling.
    setHorizontalScrollMode(ScrollPerPixel);
    m_frozen->bind();
    syncFrozenColumns();
    updateSpans();
    m_frozen->show();
    placeFrozen();
    placeGlyphs();
}

void DataGrid::createFrozenView()
{
    m_frozen = new FrozenView(*this);
    // The frozen view gets delegates of its own, as installDelegate does for later changes.
    for (GridColumn* c : m_columns)
        replaceDelegate(*m_frozen, c->index(), makeDelegate(*c));
    m_frozen->horizontalHeader()->viewport()->installEventFilter(this);
    // Widths set on this grid's header are copied to the frozen view, and the overlay is resized
    // to match.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_frozen,
            [this](int logical, int, int size) {
                m_frozen->setColumnWidth(logical, size);
                placeFrozen();
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, m_frozen,
            [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
    // The two scroll bars drive each other; setValue with an unchanged value emits nothing, so the
    // exchange stops.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
}

bool DataGrid::isFrozen(int column) const
{
    // A column counts as frozen only while the frozen view exists and the column is listed.
    return m_frozen && std::find(m_frozenColumns.begin(), m_frozenColumns.end(), column) !=
                           m_frozenColumns.end();
}

QTableView* DataGrid::frozenView() const
{
    // Null when no columns are frozen, even if a hidden frozen view still exists.
    return m_frozenColumns.empty() ? nullptr : m_frozen;
}

QTableView* DataGrid::cellView(int column) const
{
    return isFrozen(column) ? static_cast<QTableView*>(m_frozen) : const_cast<DataGrid*>(this);
}

QWidget* DataGrid::cellEditor() const
{
    return m_editor && !m_editor->isHidden() ? m_editor.data() : nullptr;
}

QAbstractItemView* DataGrid::editorView() const
{
    // An editor inside the frozen viewport belongs to the frozen view; any other open editor
    // belongs to this grid.
    if (m_frozen && m_editor && m_frozen->viewport()->isAncestorOf(m_editor))
        return m_frozen;
    return const_cast<DataGrid*>(this);
}

void DataGrid::commitTo(QWidget* editor)
{
    // The editor is committed through the view that opened it, since that view owns its delegate
    // and editor state.
    if (editorView() == m_frozen)
        m_frozen->commitEditor(editor);
    else
        commitData(editor);
}

void DataGrid::closeTo(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editorView() == m_frozen)
        m_frozen->closeCellEditor(editor, hint);
    else
        closeEditor(editor, hint);
}

int DataGrid::frozenWidth() const
{
    int width = 0;
    // Hidden frozen columns add nothing; two visible frozen columns of 80 and 120 pixels give 200.
    for (int c : m_frozenColumns) {
        if (!isColumnHidden(c))
            width += columnWidth(c);
    }
    return width;
}

void DataGrid::syncFrozenColumns()
{
    if (!m_frozen || m_frozenColumns.empty())
        return;
    for (int i = 0; i < columnCount(); ++i) {
        // The frozen view shows only columns that are frozen and not hidden here, at this grid's
        // widths.
        m_frozen->setColumnHidden(i, !isFrozen(i) || isColumnHidden(i));
        m_frozen->setColumnWidth(i, columnWidth(i));
    }
    QHeaderView* rows = m_frozen->verticalHeader();
    rows->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    rows->setMinimumSectionSize(verticalHeader()->minimumSectionSize());
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Only row heights that differ are copied, so the rows of both views line up.
    for (int row = 0; row < verticalHeader()->count(); ++row) {
        if (rowHeight(row) != m_frozen->rowHeight(row))
            m_frozen->setRowHeight(row, rowHeight(row));
    }
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    // The same edit triggers apply in both views, so a frozen cell opens for editing as a
    // scrolling one does.
    m_frozen->setEditTriggers(editTriggers());
    placeFrozen();
}

void DataGrid::placeFrozen()
{
    if (!m_frozen || m_frozenColumns.empty())
        return;
    const QRect port = viewport()->geometry();
    const QHeaderView* header = horizontalHeader();
    // The overlay starts at the header's top when the header is shown, otherwise at the viewport's
    // top.
    const int top = header->isHidden() ? port.top() : header->geometry().top();
    m_frozen->horizontalHeader()->setVisible(!header->isHidden());
    m_frozen->horizontalHeader()->setFixedHeight(header->height());
    // The overlay is never wider than the viewport: 500 frozen pixels in a 400-pixel viewport give
    // 400. Its height runs from the top down to the viewport's bottom.
    m_frozen->setGeometry(port.left(), top, std::min(frozenWidth(), port.width()),
                          port.bottom() - top + 1);
    // The overlay starts at the grid's vertical position, so its rows match from the first paint.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A frozen cell is edited where it is seen.
    if (index.isValid() && isFrozen(index.column()))
        return m_frozen->edit(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (m_frozenColumns.empty() || !m_frozen || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    // The horizontal position is kept so it can be restored for a frozen cell.
    const int x = bar->value();
    QTableView::scrollTo(index, hint);
    if (isFrozen(index.column())) {
        bar->setValue(x); // only the rows move
        return;
    }
    // A scrolling cell is shown clear of the frozen ones laid over the left.
    const int covered = frozenWidth() - visualRect(index).left();
    if (covered > 0)
        bar->setValue(bar->value() - covered);
}

} // namespace cv::widgets
