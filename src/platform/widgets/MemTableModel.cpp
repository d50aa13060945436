/*
 * Adapts a MemTable to Qt's table model. The model keeps its own record count (m_rows) and the
 * model row of a provisional insert row (m_insertRow). It updates them only in step with begin/end
 * notifications. While such a notification is in flight, toTableRow maps model rows to table rows
 * through m_shiftRow and m_shift. Reads go data/value → storedValue → table. Writes go setData →
 * writeCell, which moves the cursor, puts the table in edit state and assigns. Every table call
 * that can throw runs inside guarded(), which turns exceptions into editError.
 */
#include "MemTableModel.h"

#include "platform/abi/Exception.h"
#include "platform/memtable/FieldValue.h"

#include <algorithm>
#include <cmath>

namespace cv::widgets {

using Kind = MemTable::DataChange::Kind;

namespace {
// toTableRow returns this while a removal is being announced. It lies below -1, so it differs from
// the insert row's -1.
constexpr int kGoneRow = -2; // a removed row while its removal is announced
}

MemTableModel::MemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
    // The listener is registered before the first reset, so no change between the two is missed.
    m_listener = m_table.addChangeListener([this](const auto& change) { onTableChange(change); });
    resetFromTable();
}

MemTableModel::~MemTableModel()
{
    // Unregistering stops the table from calling back into a destroyed model.
    m_table.removeChangeListener(m_listener);
}

// ---------------------------------------------------------------- columns

void MemTableModel::setColumns(std::vector<ModelColumn> columns)
{
    // m_fields stays parallel to m_columns. It holds the table field index for each column,
    // resolved once here and again on every table reset.
    beginResetModel();
    m_columns = std::move(columns);
    m_fields.clear();
    for (const ModelColumn& c : m_columns)
        m_fields.push_back(m_table.fieldIndex(c.field));
    endResetModel();
}

void MemTableModel::setColumnsFromFields()
{
    std::vector<ModelColumn> columns;
    for (const FieldDef& def : m_table.fieldDefs()) {
        if (def.visible)
            columns.push_back(ModelColumn::of(def.name, def.name));
    }
    setColumns(std::move(columns));
}

const ModelColumn& MemTableModel::column(int column) const
{
    if (column < 0 || column >= columnCount())
        throw Exception(QStringLiteral("Column %1 out of range").arg(column));
    return m_columns[std::size_t(column)];
}

void MemTableModel::setColumn(int column, ModelColumn definition)
{
    // Throws Exception for an index outside 0..columnCount()-1 before anything is assigned.
    this->column(column); // range check
    m_columns[std::size_t(column)] = std::move(definition);
    m_fields[std::size_t(column)] = m_table.fieldIndex(m_columns[std::size_t(column)].field);
    emit headerDataChanged(Qt::Horizontal, column, column);
    refreshColumn(column);
}

int MemTableModel::columnOfField(const QString& field) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // Field names match regardless of case: "Name" finds a column bound to "NAME".
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void MemTableModel::refreshColumn(int column)
{
    // An empty model has no valid index to name, so no signal is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// ---------------------------------------------------------------- reading

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    // The provisional insert row is counted on top of the table's records: 5 records with an
    // insert pending gives 6 rows.
    return parent.isValid() ? 0 : m_rows + (m_insertRow >= 0 ? 1 : 0);
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int MemTableModel::fieldOf(int column) const
{
    const int field = m_fields[std::size_t(column)];
    // A field index the table no longer has, for example after its field list shrank, reads as
    // missing.
    return field < m_table.fieldCount() ? field : -1;
}

int MemTableModel::toModelRow(int tableRow) const
{
    // Table rows at or after the insert row are shown one lower. With m_insertRow 2, table row 2
    // is model row 3, and table row 1 stays at 1.
    return m_insertRow >= 0 && tableRow >= m_insertRow ? tableRow + 1 : tableRow;
}

int MemTableModel::toTableRow(int modelRow) const
{
    int row = modelRow;
    if (m_insertRow >= 0 && modelRow >= m_insertRow)
        row = modelRow == m_insertRow ? -1 : modelRow - 1;
    if (m_shiftRow < 0 || row < m_shiftRow)
        return row;
    if (m_shift > 0) // being removed
        return row == m_shiftRow ? kGoneRow : row - 1;
    // During an insertion at row 1, model row 1 reads table row 2, so the new record stays hidden
    // until endInsertRows.
    return row + 1; // being inserted
}

QVariant MemTableModel::storedValue(int row, int field) const
{
    // While the table's display is frozen it may hold other rows than the ones
    // announced; those read as empty until the reset that ends the freeze.
    if (field < 0 || !m_table.active())
        return {};
    try {
        const int tableRow = toTableRow(row);
        if (tableRow == kGoneRow)
            return {};
        if (tableRow < 0)
            return m_table.state() == MemTable::State::Insert ? m_table.value(field) : QVariant();
        if (tableRow >= m_table.recordCount())
            return {};
        return m_table.valueAt(tableRow, field);
    } catch (const Exception&) {
        return {};
    }
}

QVariant MemTableModel::value(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return storedValue(index.row(), fieldOf(index.column()));
}

QString MemTableModel::formatValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // 'g' with 15 significant digits prints 2.5 as "2.5" and drops trailing zeros, without
        // group separators.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

static bool sameValue(const QVariant& a, const QVariant& b)
{
    // Null equals only null. Other values compare by their formatted text, so int 1 and double 1.0
    // both give "1" and count as equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return MemTableModel::formatValue(a) == MemTableModel::formatValue(b);
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ModelColumn& c = m_columns[std::size_t(index.column())];
    const QVariant v = value(index);
    switch (role) {
    case Qt::DisplayRole:
        return c.displayText ? c.displayText(v) : formatValue(v);
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (!c.check)
            return {};
        // A null value is always shown unchecked. Otherwise the box is ticked only when the value
        // matches the column's checked value.
        return int(!v.isNull() && sameValue(v, c.check->checked) ? Qt::Checked : Qt::Unchecked);
    case Qt::DecorationRole: {
        const QIcon icon = c.decoration ? c.decoration(v) : QIcon();
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return {};
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    const ModelColumn& c = m_columns[std::size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.caption;
    case Qt::TextAlignmentRole:
        return static_cast<int>(c.headerAlignment);
    case Qt::DecorationRole:
        return c.headerIcon.isNull() ? QVariant() : QVariant(c.headerIcon);
    default:
        return {};
    }
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ModelColumn& c = m_columns[std::size_t(index.column())];
    const int field = fieldOf(index.column());
    if (!c.editable || field < 0 || !m_table.active() || m_table.fieldDef(field).readOnly)
        return base;
    // A check column is ticked with the check box, never edited as text.
    return base | (c.check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

// ---------------------------------------------------------------- cursor and editing

int MemTableModel::currentRow() const
{
    if (!m_table.active())
        return -1;
    // The provisional row is the cursor's row only while the table is still inserting.
    if (m_insertRow >= 0 && m_table.state() == MemTable::State::Insert)
        return m_insertRow;
    // recNo is 1-based. A position outside the announced rows, as during a frozen display, gives
    // -1.
    const int row = m_table.recNo() - 1;
    return row >= 0 && row < m_rows ? toModelRow(row) : -1;
}

bool MemTableModel::guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        // Messages of the platform's own Exception are kept as they are; other std::exception
        // messages are taken from what() as UTF-8.
        emit editError(own ? own->message() : QString::fromUtf8(e.what()));
    }
    // Reached only on failure. The view is told where the cursor really is, since the move it
    // asked for may not have happened.
    emit currentRowChanged(currentRow()); // let the view follow where the cursor stayed
    return false;
}

// Posts or drops the row being edited, as leaving it does, and keeps
// targetRow pointing at the same record when rows shift.
void MemTableModel::finishPendingRow(int& targetRow)
{
    const MemTable::State state = m_table.state();
    if (state != MemTable::State::Edit && state != MemTable::State::Insert)
        return;
    const int before = rowCount();
    const int leaving = currentRow();
    // An unmodified row is cancelled rather than posted. Cancelling an insert removes the
    // provisional row.
    if (m_table.modified())
        m_table.post();
    else
        m_table.cancel();
    // When rows 0..5 shrink to 0..4 because the insert row 2 was dropped, a target of 4 becomes 3.
    // A target at or above the leaving row stays as it is.
    if (rowCount() < before && targetRow > leaving)
        --targetRow;
    // If the table became empty, the target becomes -1.
    targetRow = std::min(targetRow, rowCount() - 1);
}

bool MemTableModel::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // Returning early avoids posting a pending edit when the cursor is not moving.
    if (row == currentRow())
        return true;
    return guarded([&] {
        finishPendingRow(row);
        // A target of -1, or a target the post already landed on, needs no move. moveTo takes the
        // 1-based record number.
        if (row >= 0 && row != currentRow())
            m_table.moveTo(toTableRow(row) + 1);
    });
}

bool MemTableModel::beginEdit(int row)
{
    if (!setCurrentRow(row))
        return false;
    return guarded([&] {
        // Calling edit only from Browse leaves a row already in Edit or Insert state as it is.
        if (m_table.state() == MemTable::State::Browse)
            m_table.edit();
    });
}

bool MemTableModel::post()
{
    return guarded([&] { m_table.post(); });
}

bool MemTableModel::cancel()
{
    return guarded([&] { m_table.cancel(); });
}

bool MemTableModel::leaveEditState()
{
    return guarded([&] { m_table.checkBrowseMode(); });
}

bool MemTableModel::appendRecord()
{
    return guarded([&] { m_table.append(); });
}

bool MemTableModel::insertRecord()
{
    return guarded([&] { m_table.insert(); });
}

bool MemTableModel::acceptsEdit(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    if (role == Qt::CheckStateRole)
        return flags(index).testFlag(Qt::ItemIsUserCheckable);
    return role == Qt::EditRole &&
           (flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) != 0;
}

QVariant MemTableModel::incomingValue(const ModelColumn& column, const QVariant& value,
                                      int role) const
{
    if (role != Qt::CheckStateRole)
        return value;
    // Any int other than Qt::Checked, including PartiallyChecked, writes the unchecked value.
    // acceptsEdit has already ensured that column.check is set.
    const bool ticked = value.toInt() == Qt::Checked;
    return ticked ? column.check->checked : column.check->unchecked;
}

namespace {

// A money field keeps four decimals: a value typed finer would be rounded
// without a word, so it is refused instead.
bool finerThanMoney(const FieldDef& def, const QVariant& value)
{
    if (valueClass(def.type) != ValueClass::Money || value.isNull())
        return false;
    bool ok = false;
    // The value is read through its text, so strings typed into an editor are checked as well.
    // Text that does not parse is left for encoding to judge.
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return false;
    const double scaled = number * double(kMoneyScale);
    // The tolerance is relative to the scaled size, at least 1e-6, so binary rounding of a decimal
    // such as 0.1 is not taken as an extra digit.
    return std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, std::abs(scaled));
}

} // namespace

void MemTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || !m_table.active())
        return;
    // The sort key is the column's field index; ordering is left to the table, whose change
    // notifications update the view.
    guarded([&] { m_table.sortOn(fieldOf(column), order == Qt::DescendingOrder); });
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!acceptsEdit(index, role))
        return false;
    const ModelColumn& c = m_columns[std::size_t(index.column())];
    const QVariant incoming = incomingValue(c, value, role);
    // fieldOf is not -1 here, because flags() made the cell editable only for an existing field.
    if (finerThanMoney(m_table.fieldDef(fieldOf(index.column())), incoming)) {
        emit editError(c.caption + QStringLiteral("最多保留4位小数。"));
        return false;
    }
    return writeCell(index, incoming);
}

bool MemTableModel::writeCell(const QModelIndex& index, const QVariant& value)
{
    int row = index.row();
    const int field = fieldOf(index.column());
    QVariant stored;
    bool changed = false;
    const bool ok = guarded([&] {
        const FieldDef& def = m_table.fieldDef(field);
        // The value is encoded and decoded with the field's type first, so the comparison and the
        // assignment both see what the table would store.
        stored = cellToVariant(def.type, encodeValue(def, value).view());
        // Moving may post another row and shift rows; row is passed by reference and follows the
        // same record.
        if (row != currentRow()) {
            finishPendingRow(row);
            m_table.moveTo(toTableRow(row) + 1);
        }
        // An unchanged value neither starts edit state nor emits cellEdited.
        if (sameValue(storedValue(row, field), stored))
            return;
        if (m_table.state() == MemTable::State::Browse)
            m_table.edit();
        m_table.setValue(field, stored);
        changed = true;
    });
    if (changed) {
        // The signals are sent after guarded() returns and use the row as finishPendingRow left
        // it.
        emitRowChanged(row); // the table is silent about assignments to a new row
        emit cellEdited(this->index(row, index.column()), stored);
    }
    return ok;
}

// ---------------------------------------------------------------- table notifications

void MemTableModel::onTableChange(const MemTable::DataChange& change)
{
    switch (change.kind) {
    case Kind::Reset:
        resetFromTable();
        break;
    case Kind::RowInserted:
        tableRowInserted(change.row);
        break;
    case Kind::RowRemoved:
        tableRowRemoved(change.row);
        break;
    case Kind::RowChanged:
        tableRowChanged(change.row);
        break;
    case Kind::StateChanged:
        tableStateChanged();
        break;
    case Kind::CurrentChanged:
        if (m_insertRow >= 0)
            emitRowChanged(m_insertRow); // defaults set after the insert
        emit currentRowChanged(currentRow());
        break;
    }
}

void MemTableModel::resetFromTable()
{
    beginResetModel();
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_fields[i] = m_table.fieldIndex(m_columns[i].field);
    m_rows = m_table.recordCount();
    // A reset that happens during an insert keeps the provisional row at the cursor's position.
    m_insertRow = m_table.state() == MemTable::State::Insert ? m_table.recNo() - 1 : -1;
    endResetModel();
    emit currentRowChanged(currentRow());
}

void MemTableModel::tableRowInserted(int row)
{
    // The posted record takes the provisional row's place, so the row count is unchanged: m_rows
    // grows by one while the insert row goes away.
    if (m_insertRow == row) {
        // The posted record takes the place of the row that showed it.
        m_insertRow = -1;
        ++m_rows;
        emitRowChanged(row);
        return;
    }
    // The posted record landed somewhere else (for example by sort order): the provisional row is
    // removed first, then the record is inserted at its own row.
    if (m_insertRow >= 0) {
        beginRemoveRows({}, m_insertRow, m_insertRow);
        m_insertRow = -1;
        endRemoveRows();
    }
    m_shiftRow = row;
    m_shift = -1; // hide the new row until it is announced
    beginInsertRows({}, row, row);
    ++m_rows;
    m_shiftRow = -1;
    endInsertRows();
}

void MemTableModel::tableRowRemoved(int row)
{
    const int modelRow = toModelRow(row);
    m_shiftRow = row;
    // m_rows drops only between begin and end, so the view sees the old count until endRemoveRows.
    m_shift = 1; // the row is gone already; those after it moved up
    beginRemoveRows({}, modelRow, modelRow);
    --m_rows;
    m_shiftRow = -1;
    endRemoveRows();
}

void MemTableModel::tableRowChanged(int row)
{
    emitRowChanged(toModelRow(row));
}

void MemTableModel::tableStateChanged()
{
    const bool inserting = m_table.state() == MemTable::State::Insert;
    if (inserting && m_insertRow < 0) {
        // recNo - 1 is clamped into 0..m_rows. On an empty table, recNo 0 gives row 0.
        const int row = std::clamp(m_table.recNo() - 1, 0, m_rows);
        beginInsertRows({}, row, row);
        m_insertRow = row;
        endInsertRows();
    } else if (!inserting && m_insertRow >= 0) {
        // Cancelled, or posted out of the filter's sight.
        beginRemoveRows({}, m_insertRow, m_insertRow);
        m_insertRow = -1;
        endRemoveRows();
    }
}

void MemTableModel::emitRowChanged(int row)
{
    // Out-of-range rows and a model without columns are ignored, so callers may pass -1.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace cv::widgets
