// Filling a MemTable from a RecordSource or from another MemTable.
#include "MemTable.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cv {
namespace {

// Milliseconds in one day, used to turn a fraction of a Julian day into milliseconds.
constexpr std::int64_t kMsPerDay = 86'400'000;
// Julian day of 1970-01-01 at midnight; Julian days begin at noon, hence the half.
constexpr double kUnixEpochJulianDay = 2'440'587.5;

// Per-field settings gathered once before the row loop, so converting a cell needs no lookup of
// its field's class, type or range.
struct ColumnLoad {
    ValueClass cls;
    FieldType type;
    Column* column;
    IntegerRange range; // of an integer column, looked up once per load
};

std::optional<std::int64_t> roundedInteger(double d)
{
    // Rounds under the current rounding mode, which is ties-to-even by default, so 2.5 gives 2 and
    // 3.5 gives 4.
    d = std::nearbyint(d);
    // The 9.2e18 bound keeps the cast below the int64 limit of about 9.22e18, where converting a
    // double is defined; NaN and infinities also become nullopt.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return std::int64_t(d);
}

std::optional<std::int64_t> cellInteger(const SourceCell& cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return cell.integer;
    case CellKind::Real:
        return roundedInteger(cell.real);
    case CellKind::Text:
        // Text is tried as an integer first so long digit strings keep full precision; only if
        // that fails does text such as "12.6" go through double and round to 13.
        if (auto v = parseInteger(cell.bytes))
            return v;
        if (auto d = parseReal(cell.bytes))
            return roundedInteger(*d);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> cellMoney(const SourceCell& cell)
{
    // Money is held as integer units of 1/10000, so the integer 12 becomes 120000 and the real
    // 1.23456 becomes 12346 after rounding.
    constexpr std::int64_t kScale = 10'000;
    switch (cell.kind) {
    case CellKind::Integer:
        // Any integer beyond max/10000 or min/10000 would overflow int64 once scaled, so it
        // becomes nullopt instead.
        if (cell.integer > std::numeric_limits<std::int64_t>::max() / kScale ||
            cell.integer < std::numeric_limits<std::int64_t>::min() / kScale)
            return std::nullopt;
        return cell.integer * kScale;
    case CellKind::Real:
        return roundedInteger(cell.real * double(kScale));
    case CellKind::Text:
        return parseMoney(cell.bytes);
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> cellMsecs(const SourceCell& cell)
{
    switch (cell.kind) {
    case CellKind::Integer: // Unix seconds
        // Limiting seconds to ±1e12 keeps the product with 1000 well inside int64.
        if (cell.integer > 1'000'000'000'000 || cell.integer < -1'000'000'000'000)
            return std::nullopt;
        return cell.integer * 1000;
    case CellKind::Real: // Julian day
        // Julian day 2440588.0 is noon of 1970-01-01: (2440588.0 − 2440587.5) × 86,400,000 gives
        // 43,200,000 ms.
        return roundedInteger((cell.real - kUnixEpochJulianDay) * double(kMsPerDay));
    case CellKind::Text:
        return parseDateTime(cell.bytes);
    default:
        return std::nullopt;
    }
}

std::optional<double> cellReal(const SourceCell& cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return double(cell.integer);
    case CellKind::Real:
        return cell.real;
    case CellKind::Text:
        return parseReal(cell.bytes);
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> cellBoolean(const SourceCell& cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        // Any nonzero number counts as true; the result is the 0/1 slot value.
        return cell.integer != 0 ? 1 : 0;
    case CellKind::Real:
        return cell.real != 0.0 ? 1 : 0;
    case CellKind::Text:
        if (const auto b = parseBoolean(cell.bytes))
            return *b ? 1 : 0;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Converts a cell of another kind to the fixed-width slot value of the column's class; nullopt
// means the cell is stored as null.
std::optional<std::int64_t> fixedValue(const ColumnLoad& l, const SourceCell& cell)
{
    switch (l.cls) {
    case ValueClass::Integer: {
        const auto v = cellInteger(cell);
        // An integer outside the column's range is not clamped but rejected, so it is stored as
        // null.
        return v && l.range.contains(*v) ? v : std::nullopt;
    }
    case ValueClass::Boolean:
        return cellBoolean(cell);
    case ValueClass::Real: {
        const auto d = cellReal(cell);
        // NaN and infinities are refused before the double is packed into a slot.
        return d && std::isfinite(*d) ? std::optional(doubleToSlot(*d)) : std::nullopt;
    }
    case ValueClass::Money:
        return cellMoney(cell);
    case ValueClass::DateTime:
        return cellMsecs(cell);
    case ValueClass::Date: {
        const auto ms = cellMsecs(cell);
        // Only the floored day is kept, so a pre-1970 time before midnight still stays on its own
        // day.
        return ms ? std::optional(floorToDay(*ms)) : std::nullopt;
    }
    case ValueClass::Time: {
        // Text goes through parseTime so a bare "08:30" is accepted, which cellMsecs would reject;
        // numbers are read as date-times and reduced to their time of day.
        const auto ms = cell.kind == CellKind::Text ? parseTime(cell.bytes) : cellMsecs(cell);
        return ms ? std::optional(timeOfDay(*ms)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Text and bytes; numbers become their decimal text in text fields.
void loadVariable(const ColumnLoad& l, const SourceCell& cell)
{
    // Text and blob bytes go in unchanged whatever the class, so a blob aimed at a Text column is
    // stored as is.
    if (cell.kind == CellKind::Text || cell.kind == CellKind::Blob) {
        l.column->pushBytes(cell.bytes);
        return;
    }
    // 32 characters hold any int64 (at most 20) and the shortest round-trip form of a double.
    char digits[32];
    std::to_chars_result r{};
    if (cell.kind == CellKind::Integer)
        r = std::to_chars(digits, digits + sizeof digits, cell.integer);
    else if (cell.kind == CellKind::Real)
        r = std::to_chars(digits, digits + sizeof digits, cell.real);
    // Only Text columns take the digits; a number aimed at a Bytes column, or a kind that produced
    // no digits and left ptr null, is stored as null.
    if (l.cls == ValueClass::Text && r.ec == std::errc() && r.ptr != nullptr)
        l.column->pushBytes(std::string_view(digits, std::size_t(r.ptr - digits)));
    else
        l.column->pushNull();
}

// Cells that need a conversion, or fail one: kept out of the load's loop.
Q_NEVER_INLINE void convertCell(const ColumnLoad& l, const SourceCell& cell)
{
    // Each path pushes exactly one value, keeping this column in step with the others for the row
    // being built.
    if (isVariableLength(l.cls))
        loadVariable(l, cell);
    else if (const auto v = fixedValue(l, cell))
        l.column->pushFixed(*v);
    else
        l.column->pushNull();
}

// A cell of the column's own kind goes straight in, and that is the common case.
void loadCell(const ColumnLoad& l, const SourceCell& cell)
{
    Column& column = *l.column;
    // A null cell is null in every class, before any conversion is tried.
    if (cell.kind == CellKind::Null) {
        column.pushNull();
        return;
    }
    switch (l.cls) {
    case ValueClass::Integer:
        // An out-of-range integer falls through to convertCell, which rejects it again and pushes
        // null.
        if (cell.kind == CellKind::Integer && l.range.contains(cell.integer))
            return column.pushFixed(cell.integer);
        break;
    case ValueClass::Real:
        if (cell.kind == CellKind::Real && std::isfinite(cell.real))
            return column.pushFixed(doubleToSlot(cell.real));
        break;
    case ValueClass::Text:
    case ValueClass::Bytes:
        if (cell.kind == CellKind::Text || cell.kind == CellKind::Blob)
            return column.pushBytes(cell.bytes);
        break;
    case ValueClass::DateTime:
        // On a failed parse the cell is null at once, since convertCell would reach the same
        // parser through cellMsecs and fail the same way.
        if (cell.kind == CellKind::Text) {
            if (const auto ms = parseDateTime(cell.bytes))
                return column.pushFixed(*ms);
            return column.pushNull();
        }
        break;
    default:
        break;
    }
    // Everything not taken above arrives here: other kinds, other classes, and out-of-range or
    // non-finite values.
    convertCell(l, cell);
}

// Copies a value already in stored form; it relies on both tables having the same field list, so
// the column's layout matches the CellView.
void pushCell(Column& column, const CellView& cell)
{
    if (cell.null)
        column.pushNull();
    else if (column.variableLength())
        column.pushBytes(cell.bytes);
    else
        column.pushFixed(cell.fixed);
}

} // namespace

void MemTable::loadStructure(const RecordSource& source)
{
    close();
    m_fields.clear();
    for (int c = 0; c < source.columnCount(); ++c) {
        const FieldDef def = source.column(c);
        // A field is dropped for a type with no value class, a blank name, or a name fieldIndex
        // already finds, so the table can have fewer fields than the source has columns.
        if (valueClass(def.type) == ValueClass::None || def.name.trimmed().isEmpty() ||
            fieldIndex(def.name) >= 0)
            continue;
        m_fields.push_back(def);
    }
    rebuildStorage();
    notify(DataChange::Kind::Reset);
}

void MemTable::appendRows(RecordSource& source)
{
    if (!active())
        activate(); // finishLoad() announces the table
    checkBrowseMode();
    std::vector<ColumnLoad> loads;
    std::vector<int> sources;
    std::vector<bool> mapped(m_fields.size(), false);
    for (int c = 0; c < source.columnCount(); ++c) {
        // Source columns are matched to fields by name; when two source columns share a name, only
        // the first is loaded.
        const int f = fieldIndex(source.column(c).name);
        if (f < 0 || mapped[std::size_t(f)])
            continue;
        mapped[std::size_t(f)] = true;
        const FieldDef& def = m_fields[std::size_t(f)];
        loads.push_back(
            {valueClass(def.type), def.type, &m_store.column(f), integerRange(def.type)});
        // sources[i] is the source column of loads[i], so readCells fills cells in the same order
        // as loads.
        sources.push_back(c);
    }
    std::vector<Column*> unmapped;
    // Fields with no source column get a null on every row, so each column holds one value per row
    // when the row is committed.
    for (int f = 0; f < fieldCount(); ++f) {
        if (!mapped[std::size_t(f)])
            unmapped.push_back(&m_store.column(f));
    }
    // All or nothing: a list missing its tail would pass for complete.
    const std::uint32_t slotsBefore = m_store.slotCount();
    const std::size_t rowsBefore = m_rows.size();
    std::vector<SourceCell> cells(loads.size());
    try {
        // Reading starts at the source's current row, which for a freshly opened source is its
        // first; next() may throw on a driver error.
        for (; !source.atEnd(); source.next()) {
            source.readCells(sources, cells);
            for (std::size_t i = 0; i < loads.size(); ++i)
                loadCell(loads[i], cells[i]);
            for (Column* column : unmapped)
                column->pushNull();
            // commitPushedRow turns the values pushed to every column into one row, whose slot is
            // recorded in m_rows.
            m_rows.push_back(m_store.commitPushedRow());
        }
    } catch (...) {
        // A throw from the driver or a push drops only the rows this call added; rows from earlier
        // loads stay, and finishLoad still runs so view and cursor match the restored rows before
        // the exception goes on.
        m_store.truncateRows(slotsBefore);
        m_rows.resize(rowsBefore);
        finishLoad();
        throw;
    }
    finishLoad();
}

void MemTable::load(RecordSource& source)
{
    loadStructure(source);
    try {
        appendRows(source);
    } catch (...) {
        // The structure built above is dropped as well, leaving the table closed rather than with
        // fields and no rows.
        close();
        throw;
    }
}

void MemTable::copyFrom(const MemTable& other)
{
    // Copying onto itself would close the source before reading it.
    if (&other == this)
        return;
    close();
    // Same field list as the other table, so field f has the same type in both, as pushCell needs.
    m_fields = other.m_fields;
    rebuildStorage();
    // The copy is active even when the other table is not; it then has fields and no rows.
    activate();
    if (other.active()) {
        // Only the rows the other table's view lists are copied, in that order, not in storage
        // order.
        for (std::uint32_t slot : other.view()) {
            for (int f = 0; f < fieldCount(); ++f)
                pushCell(m_store.column(f), other.m_store.cell(slot, f));
            m_rows.push_back(m_store.commitPushedRow());
        }
    }
    finishLoad();
}

void MemTable::finishLoad()
{
    m_store.releaseSpare(); // what the previous rows left and this load did not reuse
    // The view is rebuilt before the cursor is reset and listeners are notified, so they all see
    // the new rows.
    rebuildView();
    resetCursor();
    notify(DataChange::Kind::Reset);
    scrolled(true);
}

} // namespace cv
