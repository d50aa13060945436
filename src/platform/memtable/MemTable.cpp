/*
 * Implements the in-memory dataset on top of a ColumnStore whose rows are addressed by slot
 * numbers. m_rows lists the live slots in table order, and m_visible holds the filtered subset;
 * view() chooses between them, and the cursor m_pos indexes into that choice. Editing copies a row
 * into m_buffer, and setValue() marks m_dirty. post() then either writes the dirty cells back or
 * appends a new slot, and records per-slot change flags. All notifications pass through notify(),
 * which holds them back while frozen. scrolled() reports only real moves of the current slot, and
 * m_epoch is bumped whenever rows are dropped, so older bookmarks stop matching.
 */
#include "MemTable.h"

#include "platform/abi/Exception.h"

#include <algorithm>
#include <limits>

namespace cv {
namespace {

// Marks "no current row": returned by currentSlot() during an insert or on an empty view, and
// passed to loadBuffer() to ask for a blank buffer; m_scrolledSlot starts at the same value.
constexpr std::uint32_t kNoRow = ~0u;

[[noreturn]] void throwNotEditing()
{
    throw Exception(QStringLiteral("数据集不在编辑或插入状态"));
}

// Null matches only null. Options matter only for text fields: without them every type compares
// through compareCells(). With partialKey, a key "ab" matches "abc" but not "xab"; caseInsensitive
// also lets "AB" match "ab".
bool matchesKey(const FieldDef& def, const CellView& cell, const CellData& key,
                MemTable::LocateOptions options)
{
    if (key.null || cell.null)
        return key.null && cell.null;
    const ValueClass cls = valueClass(def.type);
    if (cls != ValueClass::Text || (!options.caseInsensitive && !options.partialKey))
        return compareCells(cls, cell, key.view()) == 0;
    const QString text = QString::fromUtf8(cell.bytes.data(), qsizetype(cell.bytes.size()));
    const QString wanted = QString::fromUtf8(key.bytes);
    const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return options.partialKey ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
}

} // namespace

// ---------------------------------------------------------------- fields

void MemTable::addField(const FieldDef& def)
{
    // Checks run in this order: table closed, non-blank name, storable type, then a name unique
    // without regard to case.
    if (active())
        throw Exception(QStringLiteral("数据表已打开，不能修改其字段"));
    if (def.name.trimmed().isEmpty())
        throw Exception(QStringLiteral("字段必须有名称"));
    if (valueClass(def.type) == ValueClass::None)
        throw Exception(QStringLiteral("字段“%1”的数据类型无法存储").arg(def.name));
    if (fieldIndex(def.name) >= 0)
        throw Exception(QStringLiteral("字段名“%1”重复").arg(def.name));
    m_fields.push_back(def);
    // Each added field rebuilds the storage, so any rows and change records are discarded.
    rebuildStorage();
}

void MemTable::defineFields(const std::vector<FieldDef>& defs)
{
    // If a later definition throws, the fields added before it stay defined.
    clearFields();
    for (const FieldDef& def : defs)
        addField(def);
}

void MemTable::clearFields()
{
    if (active())
        throw Exception(QStringLiteral("数据表已打开，不能修改其字段"));
    m_fields.clear();
    rebuildStorage();
}

// Tells the store which columns hold variable-length data, empties both row lists, bumps the epoch
// so existing bookmarks die, and forgets recorded changes.
void MemTable::rebuildStorage()
{
    std::vector<bool> variable;
    variable.reserve(m_fields.size());
    for (const FieldDef& f : m_fields)
        variable.push_back(isVariableLength(valueClass(f.type)));
    m_store.reset(variable);
    m_rows.clear();
    m_visible.clear();
    ++m_epoch;
    clearChanges();
}

int MemTable::fieldIndex(const QString& name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // The first case-insensitive match wins; addField() keeps names unique in this sense.
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int MemTable::fieldIndexOrThrow(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Exception(QStringLiteral("找不到字段“%1”").arg(name));
    return i;
}

const FieldDef& MemTable::fieldDef(int field) const
{
    return checkedField(field);
}

const FieldDef& MemTable::checkedField(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw Exception(QStringLiteral("字段序号 %1 超出范围").arg(field));
    return m_fields[std::size_t(field)];
}

void MemTable::setReadOnly(const QString& field, bool readOnly)
{
    // Unlike setVisible(), this sends no notification and is allowed while the table is open.
    m_fields[std::size_t(fieldIndexOrThrow(field))].readOnly = readOnly;
}

void MemTable::setVisible(const QString& field, bool visible)
{
    m_fields[std::size_t(fieldIndexOrThrow(field))].visible = visible;
    notify(DataChange::Kind::Reset);
}

void MemTable::makeFieldsWritable()
{
    for (FieldDef& f : m_fields)
        f.readOnly = false;
}

// ---------------------------------------------------------------- lifecycle

void MemTable::checkActive() const
{
    if (!active())
        throw Exception(QStringLiteral("数据集已关闭，不能执行此操作"));
}

void MemTable::open()
{
    if (active())
        return;
    // If the filter cannot bind to the current fields, activate() throws and the table stays
    // Inactive with filtering switched off.
    activate();
    notify(DataChange::Kind::Reset);
    // Forced, because the cursor slot may equal the last one reported and afterScroll must still
    // fire on open.
    scrolled(true);
}

void MemTable::activate()
{
    // The filter is bound before entering Browse, so a missing field or an unfitting literal keeps
    // the table closed.
    if (m_filtered) {
        try {
            bindFilter();
        } catch (...) {
            m_filtered = false;
            throw;
        }
    }
    setState(State::Browse);
    resetCursor();
}

void MemTable::close()
{
    if (!active())
        return;
    // Any edit in progress is discarded with the rows; beforePost does not run.
    dropRows();
    setState(State::Inactive);
    // Runs after the state change, so active() is false and the cursor becomes -1 with eof set.
    resetCursor();
    notify(DataChange::Kind::Reset);
}

void MemTable::emptyTable()
{
    checkActive();
    dropRows();
    // Unlike close(), the table stays open; leaving Edit or Insert this way drops the buffer
    // without posting it.
    setState(State::Browse);
    resetCursor();
    notify(DataChange::Kind::Reset);
    scrolled(true);
}

void MemTable::dropRows()
{
    // The epoch bump below invalidates bookmarks to the released slots.
    m_store.clearRows();
    // Assigning {} would keep the capacity: move empty vectors in instead.
    m_rows = std::vector<std::uint32_t>();
    m_visible = std::vector<std::uint32_t>();
    m_buffer.clear();
    m_modified = false;
    ++m_epoch;
    clearChanges();
}

// ---------------------------------------------------------------- changes

namespace {
// Per-slot bits in m_rowChanges; an inserted row that is later edited carries both bits.
constexpr std::uint8_t kRowChanged = 1;
constexpr std::uint8_t kRowInserted = 2;
} // namespace

void MemTable::clearChanges()
{
    // Moving in an empty vector releases the memory, which clear() would keep.
    m_rowChanges = std::vector<std::uint8_t>();
    m_changedRows = 0;
    m_deletedRows = 0;
}

bool MemTable::rowChanged() const
{
    // Insert state always counts as changed; an inactive table or an empty view counts as
    // unchanged.
    if (!active() || m_pos < 0 || m_state == State::Insert)
        return m_state == State::Insert;
    const std::uint32_t slot = view()[std::size_t(m_pos)];
    // Slots beyond the vector were never posted since the last clear.
    return slot < m_rowChanges.size() && m_rowChanges[slot] != 0;
}

void MemTable::noteRowPosted(std::uint32_t slot, bool inserted)
{
    // Grows lazily to slot+1. A slot is counted once, on its first flag: inserting slot 5 and then
    // editing it sets flags 2 and then 3, but m_changedRows rises only once.
    if (slot >= m_rowChanges.size())
        m_rowChanges.resize(std::size_t(slot) + 1, 0);
    if (m_rowChanges[slot] == 0)
        ++m_changedRows;
    m_rowChanges[slot] |= inserted ? kRowInserted : kRowChanged;
}

// A row inserted since the load and deleted again leaves nothing to send.
void MemTable::noteRowDeleted(std::uint32_t slot)
{
    // A loaded row that was edited (flag 1) and then deleted moves from m_changedRows to
    // m_deletedRows. A loaded row never edited only raises m_deletedRows.
    const std::uint8_t flags = slot < m_rowChanges.size() ? m_rowChanges[slot] : 0;
    if (flags != 0) {
        m_rowChanges[slot] = 0;
        --m_changedRows;
    }
    if (!(flags & kRowInserted))
        ++m_deletedRows;
}

void MemTable::resetCursor()
{
    // bof is always set; eof is set only when there is no row to stand on.
    const bool empty = view().empty() || !active();
    m_pos = empty ? -1 : 0;
    m_bof = true;
    m_eof = empty;
}

// ---------------------------------------------------------------- cursor

int MemTable::recordCount() const
{
    // Counts only the rows in view(), so an unposted insert is never included.
    return active() ? int(view().size()) : 0;
}

int MemTable::recNo() const
{
    if (m_state == State::Insert)
        return m_insertPos + 1;
    return active() ? m_pos + 1 : 0;
}

std::uint32_t MemTable::currentSlot() const
{
    if (m_state == State::Insert || m_pos < 0)
        return kNoRow;
    return view()[std::size_t(m_pos)];
}

void MemTable::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // post() may throw from beforePost; the edit then stays in place and the navigation that
    // called this is abandoned.
    if (m_modified)
        post();
    else
        cancel();
}

void MemTable::setPosition(int pos)
{
    m_pos = pos;
    // Clears both flags; callers that reach an end set the flag themselves afterwards.
    m_bof = false;
    m_eof = false;
}

void MemTable::first()
{
    checkActive();
    checkBrowseMode();
    resetCursor();
    scrolled();
}

void MemTable::last()
{
    checkActive();
    checkBrowseMode();
    const int n = recordCount();
    // On an empty view n is 0, so the position becomes -1 and both bof and eof are set.
    m_pos = n - 1;
    m_bof = n == 0;
    m_eof = true;
    scrolled();
}

void MemTable::next()
{
    checkActive();
    checkBrowseMode();
    if (m_pos + 1 < recordCount())
        setPosition(m_pos + 1);
    else
        m_eof = true;
    scrolled();
}

void MemTable::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_pos > 0)
        setPosition(m_pos - 1);
    else
        m_bof = true;
    scrolled();
}

void MemTable::moveTo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // For example, with 3 rows only 1 to 3 are accepted; moveTo(4) throws.
    if (recNo < 1 || recNo > recordCount())
        throw Exception(QStringLiteral("记录号 %1 超出范围 1..%2").arg(recNo).arg(recordCount()));
    setPosition(recNo - 1);
    scrolled();
}

MemTable::Bookmark MemTable::bookmark() const
{
    const std::uint32_t slot = currentSlot();
    // No row gives a null bookmark (epoch 0); m_epoch starts at 1, so bookmarks made here carry a
    // non-zero epoch.
    return slot == kNoRow ? Bookmark() : Bookmark(slot, m_epoch);
}

int MemTable::positionOf(std::uint32_t slot) const
{
    const auto& rows = view();
    // A linear search through the visible rows.
    const auto it = std::find(rows.begin(), rows.end(), slot);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

bool MemTable::bookmarkValid(const Bookmark& bm) const
{
    // A row that still exists but is hidden by the filter fails, because positionOf() searches
    // view().
    return active() && !bm.isNull() && bm.m_epoch == m_epoch && positionOf(bm.m_slot) >= 0;
}

void MemTable::gotoBookmark(const Bookmark& bm)
{
    checkActive();
    checkBrowseMode();
    if (!bookmarkValid(bm))
        throw Exception(QStringLiteral("找不到记录"));
    setPosition(positionOf(bm.m_slot));
    scrolled();
}

bool MemTable::locate(const QString& fields, const QVariant& values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList list;
    // A single field with a non-list value is wrapped; otherwise, for example "A;B" with
    // QVariantList{1, "x"}, each list item pairs with a name in order.
    if (names.size() == 1 && values.typeId() != QMetaType::QVariantList)
        list = {values};
    else
        list = values.toList();
    if (names.isEmpty() || list.size() != names.size())
        throw Exception(QStringLiteral("定位时每个字段需要一个值（%1 个字段，%2 个值）")
                            .arg(names.size())
                            .arg(list.size()));
    std::vector<int> idx;
    std::vector<CellData> keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        idx.push_back(fieldIndexOrThrow(names[i].trimmed()));
        // Keys are encoded to the field's type before the search, so a value that does not fit
        // throws here rather than failing to match.
        keys.push_back(encodeValue(m_fields[std::size_t(idx.back())], list[i]));
    }
    const auto& rows = view();
    // The search starts at the first visible row each time. When nothing matches, the cursor stays
    // where it was, though checkBrowseMode() may already have posted or cancelled an edit.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        bool all = true;
        for (std::size_t k = 0; k < idx.size() && all; ++k)
            all = matchesKey(m_fields[std::size_t(idx[k])], m_store.cell(rows[r], idx[k]), keys[k],
                             options);
        if (all) {
            setPosition(int(r));
            scrolled();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- values

CellView MemTable::currentCell(int field) const
{
    checkedField(field);
    checkActive();
    // In Edit or Insert state the buffer is read instead of the store; with no current row an
    // empty CellView is returned.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[std::size_t(field)].view();
    if (m_pos < 0)
        return {};
    return m_store.cell(view()[std::size_t(m_pos)], field);
}

QVariant MemTable::value(int field) const
{
    return cellToVariant(checkedField(field).type, currentCell(field));
}

int MemTable::asInteger(int field) const
{
    const qint64 v = asInt64(field);
    // Reads through 64 bits so that values outside int are reported instead of being truncated.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("字段“%2”的值 %1 超出整数范围")
                            .arg(v)
                            .arg(m_fields[std::size_t(field)].name));
    return int(v);
}

qint64 MemTable::asInt64(int field) const
{
    return cellToInt64(checkedField(field), currentCell(field));
}

double MemTable::asFloat(int field) const
{
    return cellToDouble(checkedField(field), currentCell(field));
}

QString MemTable::asString(int field) const
{
    return cellToString(checkedField(field).type, currentCell(field));
}

QDateTime MemTable::asDateTime(int field) const
{
    return cellToDateTime(checkedField(field), currentCell(field));
}

std::optional<std::int64_t> MemTable::asWallClock(int field) const
{
    return cellToWallClock(checkedField(field), currentCell(field));
}

bool MemTable::asBoolean(int field) const
{
    return cellToBoolean(checkedField(field), currentCell(field));
}

QByteArray MemTable::asBytes(int field) const
{
    return cellToBytes(checkedField(field).type, currentCell(field));
}

QVariant MemTable::valueAt(int row, int field) const
{
    const FieldDef& def = checkedField(field);
    checkActive();
    if (row < 0 || row >= recordCount())
        throw Exception(QStringLiteral("行 %1 超出范围").arg(row));
    // In Edit state the cursor's row shows the buffer, so grids display unposted edits. An insert
    // is not in the view, so its values are never reached here.
    if (m_state == State::Edit && row == m_pos)
        return cellToVariant(def.type, m_buffer[std::size_t(field)].view());
    return cellToVariant(def.type, m_store.cell(view()[std::size_t(row)], field));
}

void MemTable::setValue(int field, const QVariant& value)
{
    const FieldDef& def = checkedField(field);
    // The read-only check comes before the state check, so a read-only field throws its own
    // message in any state.
    if (def.readOnly)
        throw Exception(QStringLiteral("字段“%1”不能修改").arg(def.name));
    if (m_state != State::Edit && m_state != State::Insert)
        throwNotEditing();
    m_buffer[std::size_t(field)] = encodeValue(def, value);
    m_dirty[std::size_t(field)] = true;
    m_modified = true;
    // Only edits send RowChanged; the row being inserted has no visible position yet.
    if (m_state == State::Edit)
        notify(DataChange::Kind::RowChanged, m_pos);
}

// ---------------------------------------------------------------- editing

void MemTable::loadBuffer(std::uint32_t slot)
{
    // Resets the buffer to one default cell per field with nothing dirty, which is the starting
    // point for an insert.
    m_buffer.assign(m_fields.size(), CellData{});
    m_dirty.assign(m_fields.size(), false);
    if (slot == kNoRow)
        return;
    for (int f = 0; f < fieldCount(); ++f) {
        const CellView c = m_store.cell(slot, f);
        CellData& d = m_buffer[std::size_t(f)];
        d.null = c.null;
        d.fixed = c.fixed;
        // Copies the bytes so the buffer does not point into store memory that set() or
        // releaseRow() may change.
        d.bytes = QByteArray(c.bytes.data(), qsizetype(c.bytes.size()));
    }
}

void MemTable::edit()
{
    checkActive();
    // Calling edit() again while editing or inserting keeps the current buffer.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_pos < 0) {
        insert();
        return;
    }
    loadBuffer(currentSlot());
    m_modified = false;
    setState(State::Edit);
}

void MemTable::insert()
{
    checkActive();
    checkBrowseMode();
    // Inserts at the current position, or at 0 when the view is empty.
    startInsert(std::max(m_pos, 0));
}

void MemTable::append()
{
    checkActive();
    checkBrowseMode();
    startInsert(recordCount());
}

void MemTable::startInsert(int position)
{
    loadBuffer(kNoRow);
    m_modified = false;
    // cancel() returns here when an insert is abandoned.
    m_posBeforeInsert = m_pos;
    m_insertPos = position;
    m_bof = false;
    m_eof = false;
    setState(State::Insert);
    fire(m_events.afterInsert);
    // Forced: during an insert currentSlot() is kNoRow, which may already be the last slot
    // reported.
    scrolled(true);
}

void MemTable::post()
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // beforePost may throw before anything is written, leaving the state and buffer unchanged.
    fire(m_events.beforePost);
    if (m_state == State::Insert)
        postInsert();
    else
        postEdit();
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    fire(m_events.afterPost);
    scrolled();
}

void MemTable::postInsert()
{
    // Flags the new slot as inserted. It then goes into m_rows before the row now shown at
    // m_insertPos, found by slot because m_insertPos indexes view(). Example: view [7,9] with
    // m_insertPos 1 places the new slot before slot 9, or at the end when m_insertPos equals the
    // view size.
    const std::uint32_t slot = m_store.appendRow(m_buffer);
    noteRowPosted(slot, true);
    const auto& shown = view();
    const auto before = m_insertPos < int(shown.size()) ? std::find(m_rows.begin(), m_rows.end(),
                                                                    shown[std::size_t(m_insertPos)])
                                                        : m_rows.end();
    m_rows.insert(before, slot);
    if (m_filtered && !passesFilter(slot)) {
        // Hidden by the filter: stay on the row that follows it, if any.
        m_pos = std::min(m_insertPos, recordCount() - 1);
        return;
    }
    if (m_filtered)
        m_visible.insert(m_visible.begin() + m_insertPos, slot);
    m_pos = m_insertPos;
    // post()'s scrolled() then finds the slot unchanged and sends neither CurrentChanged nor
    // afterScroll.
    m_scrolledSlot = slot; // the cursor stays on the row it inserted
    notify(DataChange::Kind::RowInserted, m_pos);
}

void MemTable::postEdit()
{
    const std::uint32_t slot = view()[std::size_t(m_pos)];
    for (int f = 0; f < fieldCount(); ++f) {
        // Only assigned fields are written; the change is recorded only when at least one field
        // was assigned.
        if (m_dirty[std::size_t(f)])
            m_store.column(f).set(slot, m_buffer[std::size_t(f)].view());
    }
    if (std::find(m_dirty.begin(), m_dirty.end(), true) != m_dirty.end())
        noteRowPosted(slot, false);
    if (m_filtered && !passesFilter(slot)) {
        // The edited row no longer passes the filter, so it leaves the view; the cursor keeps its
        // index, which now holds the next row, or moves to the new last one.
        m_visible.erase(m_visible.begin() + m_pos);
        notify(DataChange::Kind::RowRemoved, m_pos);
        m_pos = std::min(m_pos, recordCount() - 1);
        return;
    }
    notify(DataChange::Kind::RowChanged, m_pos);
}

void MemTable::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    if (inserting) {
        // Example: an insert into an empty table had m_posBeforeInsert -1, so the cursor returns
        // to -1.
        m_pos = std::min(m_posBeforeInsert, recordCount() - 1);
        scrolled();
    } else {
        // Sent so that grids redraw the stored values in place of the discarded buffer.
        notify(DataChange::Kind::RowChanged, m_pos);
    }
}

void MemTable::deleteRecord()
{
    checkActive();
    if (m_state == State::Insert) {
        // In Insert state only the unposted row is dropped; no stored row is deleted.
        cancel();
        return;
    }
    cancel();
    if (m_pos < 0)
        throw Exception(QStringLiteral("数据集为空，不能执行此操作"));
    const std::uint32_t slot = view()[std::size_t(m_pos)];
    // noteRowDeleted() runs before releaseRow(), and RowRemoved goes out before the cursor moves,
    // so listeners receive the removed position.
    m_rows.erase(std::find(m_rows.begin(), m_rows.end(), slot));
    if (m_filtered)
        m_visible.erase(m_visible.begin() + m_pos);
    noteRowDeleted(slot);
    m_store.releaseRow(slot);
    notify(DataChange::Kind::RowRemoved, m_pos);
    m_pos = std::min(m_pos, recordCount() - 1);
    // bof and eof are both set only when the last remaining row was deleted.
    m_bof = m_pos < 0;
    m_eof = m_pos < 0;
    fire(m_events.afterDelete);
    scrolled();
}

// ---------------------------------------------------------------- filter

bool MemTable::passesFilter(std::uint32_t slot) const
{
    // Reads the stored cells of the slot, not the edit buffer, so callers must write the row
    // before testing it.
    return m_filter.matches([&](int field) { return m_store.cell(slot, field); });
}

void MemTable::bindFilter()
{
    m_filter.bind(m_fields);
}

void MemTable::rebuildView()
{
    m_visible.clear();
    if (!m_filtered) {
        // Unfiltered, view() uses m_rows, so the filtered list's memory is released.
        m_visible.shrink_to_fit();
        return;
    }
    for (std::uint32_t slot : m_rows) {
        if (passesFilter(slot))
            m_visible.push_back(slot);
    }
}

void MemTable::applyFilter()
{
    // Inactive tables only keep the flag; activate() binds the filter on open.
    if (!active())
        return;
    try {
        if (m_filtered)
            bindFilter();
    } catch (...) {
        // Filtering is switched off, and the recursive call shows all rows through the unfiltered
        // path, which cannot fail to bind; only then is the error rethrown.
        m_filtered = false;
        applyFilter();
        throw;
    }
    rebuildView();
    resetCursor();
    notify(DataChange::Kind::Reset);
    scrolled();
}

void MemTable::sortOn(int field, bool descending)
{
    checkActive();
    checkBrowseMode();
    const ValueClass kind = valueClass(checkedField(field).type);
    const std::uint32_t current = currentSlot();
    // Nulls sort before values ascending and after them descending: [null,3,1] becomes [null,1,3],
    // or [3,1,null] when descending. std::stable_sort keeps equal values in their order.
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const CellView x = m_store.cell(a, field);
        const CellView y = m_store.cell(b, field);
        if (x.null || y.null)
            return descending ? (!x.null && y.null) : (x.null && !y.null);
        const int order = compareCells(kind, x, y);
        return descending ? order > 0 : order < 0;
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), before);
    // The filtered view is rebuilt from m_rows so it follows the new order; the cursor then
    // follows its slot.
    rebuildView();
    if (current != kNoRow)
        m_pos = positionOf(current);
    notify(DataChange::Kind::Reset);
    scrolled(true);
}

void MemTable::setFilter(const QString& expression)
{
    // Parsing comes first, so a syntax error leaves the old filter, its text and any edit
    // untouched. Binding errors appear later, from applyFilter() or open().
    FilterExpression parsed = FilterExpression::parse(expression);
    if (active())
        checkBrowseMode();
    m_filter = std::move(parsed);
    m_filterText = expression;
    if (m_filtered)
        applyFilter();
}

void MemTable::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active())
        checkBrowseMode();
    m_filtered = on;
    // On a closed table this only records the flag, because applyFilter() returns early.
    applyFilter();
}

// ---------------------------------------------------------------- notifications

void MemTable::scrolled(bool force)
{
    const std::uint32_t slot = currentSlot();
    // Without force, only a change of the current slot is reported; opening, inserting and sorting
    // force a report.
    if (!force && slot == m_scrolledSlot)
        return;
    m_scrolledSlot = slot;
    // During an insert the reported row is the position where the new row will go.
    notify(DataChange::Kind::CurrentChanged, m_state == State::Insert ? m_insertPos : m_pos);
    fire(m_events.afterScroll);
}

void MemTable::setState(State s)
{
    // Setting the same state again sends nothing.
    if (s == m_state)
        return;
    m_state = s;
    notify(DataChange::Kind::StateChanged, m_pos);
}

void MemTable::fire(const Handler& h)
{
    if (h)
        h(*this);
}

void MemTable::notify(DataChange::Kind kind, int row)
{
    // While frozen, only the fact that something changed is kept; all held-back changes collapse
    // into a single Reset.
    if (m_freeze > 0) {
        m_heldBack = true;
        return;
    }
    const auto listeners = m_listeners; // a listener may remove itself
    for (const auto& [id, listener] : listeners)
        listener(DataChange{kind, row});
}

int MemTable::addChangeListener(ChangeListener listener)
{
    // Ids start at 1 and only grow. Removing an unknown id does nothing.
    m_listeners.emplace_back(m_nextListenerId, std::move(listener));
    return m_nextListenerId++;
}

void MemTable::removeChangeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void MemTable::disableControls()
{
    ++m_freeze;
}

void MemTable::enableControls()
{
    if (m_freeze == 0)
        throw Exception(QStringLiteral("enableControls() without disableControls()"));
    // Only the outermost enableControls() releases the held-back Reset.
    if (--m_freeze == 0 && m_heldBack) {
        m_heldBack = false;
        notify(DataChange::Kind::Reset);
    }
}

std::size_t MemTable::memoryUsage() const
{
    // Capacities rather than sizes are counted, including field name characters and the bytes held
    // by the edit buffer.
    std::size_t total = sizeof(*this) + m_store.memoryUsage() +
                        (m_rows.capacity() + m_visible.capacity()) * sizeof(std::uint32_t) +
                        m_fields.capacity() * sizeof(FieldDef);
    for (const FieldDef& f : m_fields)
        total += std::size_t(f.name.capacity()) * sizeof(QChar);
    for (const CellData& c : m_buffer)
        total += sizeof(CellData) + std::size_t(c.bytes.capacity());
    return total;
}

} // namespace cv
