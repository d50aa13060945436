#include "OdbcRecordSet.h"

#include "DbError.h"
#include "OdbcDriver.h"
#include "platform/abi/Exception.h"
#include "platform/memtable/FieldValue.h"

#include <QDate>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#ifndef SQL_SS_TIME2
#define SQL_SS_TIME2 (-154) // SQL Server's time(n)
#endif

namespace cv::db {

namespace {

// How a column's values are fetched: the C type asked of the driver.
enum class Read : std::uint8_t {
    Integer,  // SQL_C_SBIGINT
    Unsigned, // SQL_C_UBIGINT, for unsigned BIGINT
    Real,     // SQL_C_DOUBLE
    Date,     // SQL_C_TYPE_DATE, as text "yyyy-MM-dd"
    Time,     // SQL_C_TYPE_TIME, as text "HH:mm:ss.zzz"
    DateTime, // SQL_C_TYPE_TIMESTAMP, as text "yyyy-MM-dd HH:mm:ss.zzz"
    Utf8Text, // SQL_C_CHAR, where the driver delivers UTF-8
    WideText, // SQL_C_WCHAR, converted to UTF-8
    Binary,   // SQL_C_BINARY
};

bool isFixedSize(Read read)
{
    return read != Read::Utf8Text && read != Read::WideText && read != Read::Binary;
}

// ODBC's SQL type codes, as QODBC reports them in QSqlField::typeID().
FieldType typeFromSqlType(int sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
        return FieldType::Boolean;
    case SQL_TINYINT:
        return FieldType::Byte;
    case SQL_SMALLINT:
        return FieldType::SmallInt;
    case SQL_INTEGER:
        return FieldType::Integer;
    case SQL_BIGINT:
        return FieldType::LargeInt;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldType::Float;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return FieldType::BCD;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return FieldType::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_CHAR:
        return FieldType::FixedChar;
    case SQL_VARCHAR:
        return FieldType::String;
    case SQL_LONGVARCHAR:
        return FieldType::Memo;
    case SQL_WCHAR:
        return FieldType::FixedWideChar;
    case SQL_WVARCHAR:
        return FieldType::WideString;
    case SQL_WLONGVARCHAR:
        return FieldType::WideMemo;
    case SQL_BINARY:
        return FieldType::Bytes;
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldType::Blob;
    case SQL_GUID:
        return FieldType::Guid;
    default:
        return FieldType::Unknown;
    }
}

bool hasSize(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::FixedWideChar:
    case FieldType::Bytes:
        return true;
    default:
        return false;
    }
}

Read readFor(const QSqlField& field, bool utf8Chars)
{
    switch (field.typeID()) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        return Read::Integer;
    case SQL_BIGINT:
        return field.metaType().id() == QMetaType::ULongLong ? Read::Unsigned : Read::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return Read::Real;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return Read::Date;
    case SQL_TIME:
    case SQL_TYPE_TIME:
    case SQL_SS_TIME2:
        return Read::Time;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return Read::DateTime;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
        return utf8Chars ? Read::Utf8Text : Read::WideText;
    default:
        return Read::Binary;
    }
}

SQLSMALLINT boundCType(Read read)
{
    switch (read) {
    case Read::Integer:
        return SQL_C_SBIGINT;
    case Read::Unsigned:
        return SQL_C_UBIGINT;
    case Read::Real:
        return SQL_C_DOUBLE;
    case Read::Date:
        return SQL_C_TYPE_DATE;
    case Read::Time:
        return SQL_C_TYPE_TIME;
    default:
        return SQL_C_TYPE_TIMESTAMP;
    }
}

// Writes `value` as exactly `width` decimal digits.
char* putDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// The texts of dates and times read before as QDate/QTime/QDateTime and
// written with "yyyy-MM-dd", "HH:mm:ss.zzz": an invalid date gives empty
// text, an invalid time of a time stamp gives midnight.
bool validDate(int y, int m, int d)
{
    return y >= 0 && y <= 9999 && QDate::isValid(y, m, d);
}

char* putDate(char* out, int y, int m, int d)
{
    out = putDigits(out, unsigned(y), 4);
    *out++ = '-';
    out = putDigits(out, unsigned(m), 2);
    *out++ = '-';
    return putDigits(out, unsigned(d), 2);
}

char* putTime(char* out, int h, int m, int s, int ms)
{
    if (!QTime::isValid(h, m, s, ms))
        h = m = s = ms = 0;
    out = putDigits(out, unsigned(h), 2);
    *out++ = ':';
    out = putDigits(out, unsigned(m), 2);
    *out++ = ':';
    out = putDigits(out, unsigned(s), 2);
    *out++ = '.';
    return putDigits(out, unsigned(ms), 3);
}

// Truncates towards zero and saturates, as SQLite converts a real to an
// integer; NaN gives 0.
std::int64_t saturatingInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

// Block fetching: at most this many rows per fetch, and about this many bytes
// for all bound arrays together. A text or binary is bound as wide as its
// column is described, up to kWidestBound bytes; a wider or unsized column
// (memo, blob) gets kLongWidth bytes, and longer values are read again whole.
constexpr std::size_t kMostBlockRows = 256;
constexpr std::size_t kBlockBudget = 4 * 1024 * 1024;
constexpr std::size_t kWidestBound = 4096;
constexpr std::size_t kLongWidth = 256;

// The size of the null the driver puts after a text it delivers.
std::size_t terminatorOf(Read read)
{
    return read == Read::Binary ? 0 : read == Read::WideText ? sizeof(SQLWCHAR) : 1;
}

SQLSMALLINT variableCType(Read read)
{
    return read == Read::Binary ? SQL_C_BINARY : read == Read::WideText ? SQL_C_WCHAR : SQL_C_CHAR;
}

// Bytes of one bound element: the C type's own size for fixed-size values
// (column-wise arrays step by it), else the buffer width for a column of
// `chars` characters (or bytes).
std::size_t boundWidth(Read read, int chars)
{
    switch (read) {
    case Read::Integer:
        return sizeof(SQLBIGINT);
    case Read::Unsigned:
        return sizeof(SQLUBIGINT);
    case Read::Real:
        return sizeof(SQLDOUBLE);
    case Read::Date:
        return sizeof(SQL_DATE_STRUCT);
    case Read::Time:
        return sizeof(SQL_TIME_STRUCT);
    case Read::DateTime:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    default:
        break;
    }
    const std::size_t perChar = read == Read::Binary     ? 1
                                : read == Read::WideText ? sizeof(SQLWCHAR)
                                                         : 3; // UTF-8 of the BMP
    const std::size_t width = std::size_t(std::max(chars, 0)) * perChar + terminatorOf(read);
    return chars <= 0 || width > kWidestBound ? kLongWidth : width;
}

bool hasStaticCursor(SQLHSTMT stmt)
{
    SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
    return SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr)) &&
           type == SQL_CURSOR_STATIC;
}

bool setArraySize(SQLHSTMT stmt, std::size_t rows)
{
    return SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0));
}

} // namespace

struct OdbcRecordSet::Cell {
    Read read = Read::Binary;
    bool bound = false;
    CellKind kind = CellKind::Null;
    SQLLEN indicator = SQL_NULL_DATA;
    union {
        SQLBIGINT integer;
        SQLUBIGINT unsignedInteger;
        SQLDOUBLE real;
        SQL_DATE_STRUCT date;
        SQL_TIME_STRUCT time;
        SQL_TIMESTAMP_STRUCT stamp;
    } value{};
    // Text and binary: the bytes of this row, in a bound array or in m_row
    // (inRow, at offset until the row is complete), and the length read
    // before with SQLGetData (for the size of the next first piece).
    const char* bytes = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t lastLength = 0;
    bool inRow = false;
    // Block fetching: the column's array of values and of indicators (in
    // m_block), and the bytes of one element.
    char* block = nullptr;
    SQLLEN* indicators = nullptr;
    std::size_t width = 0;
    // A number asked for as text.
    mutable std::array<char, 32> digits{};
    mutable std::uint8_t digitCount = 0;
};

void OdbcRecordSet::Bytes::reserveRoom(std::size_t bytes)
{
    if (room() >= bytes)
        return;
    const std::size_t capacity = std::max({m_capacity * 2, m_size + bytes, std::size_t(4096)});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size)
        std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_capacity = capacity;
}

void OdbcRecordSet::Bytes::adopt(std::unique_ptr<char[]> data, std::size_t capacity)
{
    m_data = std::move(data);
    m_capacity = capacity;
    m_size = 0;
}

std::unique_ptr<char[]> OdbcRecordSet::Bytes::release(std::size_t& capacity)
{
    capacity = m_capacity;
    m_capacity = m_size = 0;
    return std::move(m_data);
}

void OdbcRecordSet::Bytes::append(std::string_view bytes)
{
    reserveRoom(bytes.size());
    std::memcpy(data() + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
}

OdbcRecordSet::OdbcRecordSet(std::shared_ptr<OdbcSession> session, QSqlQuery query,
                             const OdbcSessionTraits& traits)
    : m_session(std::move(session)), m_query(std::move(query)),
      m_stmt(odbcHandle(m_query.result()->handle()))
{
    const QSqlRecord record = m_query.record();
    std::size_t capacity = 0;
    std::unique_ptr<char[]> row = m_session->borrowBuffer(64 * 1024, capacity);
    m_row.adopt(std::move(row), capacity);
    describeColumns(record);
    if (!planBlocks(record, traits))
        planCells(record, traits);
    fetch();
    m_empty = m_atEnd;
}

// The statement keeps its bindings until QODBC frees it; they are dropped
// first, so that the buffers can serve the session's next record set.
OdbcRecordSet::~OdbcRecordSet()
{
    if (m_block) {
        SQLFreeStmt(m_stmt, SQL_UNBIND);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        m_session->giveBackBuffer(std::move(m_block), m_blockBytes);
    }
    std::size_t capacity = 0;
    std::unique_ptr<char[]> row = m_row.release(capacity);
    m_session->giveBackBuffer(std::move(row), capacity);
}

void OdbcRecordSet::respellColumns(QStringView statement)
{
    for (FieldDef& column : m_columns)
        column.name = spelledAsInStatement(column.name, statement);
}

void OdbcRecordSet::describeColumns(const QSqlRecord& record)
{
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        FieldDef def;
        def.name = field.name();
        def.type = typeFromSqlType(field.typeID());
        if (hasSize(def.type))
            def.size = std::max(0, field.length());
        else if (def.type == FieldType::BCD)
            def.size = std::max(0, field.precision());
        else if (def.type == FieldType::Guid)
            def.size = 38;
        m_columns.push_back(def);
    }
}

// Fixed-size columns are bound so that one SQLFetch fills them. A driver
// that cannot read an unbound column before a bound one with SQLGetData has
// only the fixed-size columns before the first text or binary bound.
void OdbcRecordSet::planCells(const QSqlRecord& record, const OdbcSessionTraits& traits)
{
    if (!m_stmt)
        throw Exception(QStringLiteral("The ODBC statement handle is not available."),
                        kStatementError);
    m_cells.resize(std::size_t(record.count()));
    bool mayBind = true;
    for (int i = 0; i < record.count(); ++i) {
        Cell& c = m_cells[std::size_t(i)];
        c.read = readFor(record.field(i), traits.utf8Chars);
        if (!isFixedSize(c.read)) {
            mayBind = mayBind && traits.getDataAnyColumn;
            continue;
        }
        if (!mayBind)
            continue;
        if (!SQL_SUCCEEDED(SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), boundCType(c.read), &c.value,
                                      sizeof c.value, &c.indicator)))
            throwDiagnostics();
        c.bound = true;
    }
}

// Every column bound to an array, when the driver can fetch blocks and read
// a value again (OdbcBlockFetch) and takes the array size. The first row
// comes alone, so that opening a result reads no more than one row and an
// error in a later row comes with the row that has it; blocks follow.
bool OdbcRecordSet::planBlocks(const QSqlRecord& record, const OdbcSessionTraits& traits)
{
    if (!m_stmt || traits.blockFetch == OdbcBlockFetch::None ||
        (traits.blockFetch == OdbcBlockFetch::Refetch && !hasStaticCursor(m_stmt)))
        return false;
    m_cells.resize(std::size_t(record.count()));
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        Cell& c = m_cells[i];
        c.read = readFor(record.field(int(i)), traits.utf8Chars);
        c.width = boundWidth(c.read, m_columns[i].size);
    }
    const std::size_t rows = blockRowsWanted();
    SQLULEN granted = 0;
    if (rows < 2 ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)),
                                      0)) ||
        !setArraySize(m_stmt, rows) ||
        !SQL_SUCCEEDED(SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) ||
        granted < 2 || granted > rows) {
        setArraySize(m_stmt, 1);
        return false;
    }
    static_assert(sizeof m_fetched == sizeof(SQLULEN));
    static_assert(sizeof(decltype(m_rowStatus)::value_type) == sizeof(SQLUSMALLINT));
    m_blockRows = granted;
    m_rowStatus.resize(m_blockRows);
    if (!setArraySize(m_stmt, 1) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0)))
        throwDiagnostics();
    carveBlock();
    bindBlock();
    m_blockFetch = traits.blockFetch;
    return true;
}

// One buffer for all arrays, each starting on a 16-byte boundary.
void OdbcRecordSet::carveBlock()
{
    constexpr std::size_t kAlign = 16;
    const auto aligned = [](std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
    std::size_t bytes = 0;
    for (const Cell& c : m_cells)
        bytes += aligned(c.width * m_blockRows) + aligned(sizeof(SQLLEN) * m_blockRows);
    m_block = m_session->borrowBuffer(bytes + kAlign, m_blockBytes);
    auto at = reinterpret_cast<std::uintptr_t>(m_block.get());
    at = (at + kAlign - 1) / kAlign * kAlign;
    for (Cell& c : m_cells) {
        c.block = reinterpret_cast<char*>(at);
        at += aligned(c.width * m_blockRows);
        c.indicators = reinterpret_cast<SQLLEN*>(at);
        at += aligned(sizeof(SQLLEN) * m_blockRows);
    }
}

std::size_t OdbcRecordSet::blockRowsWanted() const
{
    std::size_t rowBytes = 0;
    for (const Cell& c : m_cells)
        rowBytes += c.width + sizeof(SQLLEN);
    return std::min(kMostBlockRows, kBlockBudget / std::max<std::size_t>(rowBytes, 1));
}

void OdbcRecordSet::bindBlock()
{
    for (Cell& c : m_cells) {
        const SQLSMALLINT cType = isFixedSize(c.read) ? boundCType(c.read) : variableCType(c.read);
        if (!SQL_SUCCEEDED(
                SQLBindCol(m_stmt, columnNumber(c), cType, c.block, SQLLEN(c.width), c.indicators)))
            throwDiagnostics();
        c.bound = true;
    }
}

void OdbcRecordSet::next()
{
    if (!m_atEnd)
        fetch();
}

void OdbcRecordSet::fetch()
{
    if (m_blockFetch == OdbcBlockFetch::None) {
        fetchRow();
        return;
    }
    if (m_rowInBlock + 1 < m_blockSize) {
        ++m_rowInBlock;
    } else {
        fetchBlock();
        if (m_atEnd)
            return;
    }
    settleBlockRow();
}

// The next block; after a row was fetched again on its own, the block after
// the current one is fetched by its position, with the arrays bound again.
void OdbcRecordSet::fetchBlock()
{
    m_rowsBefore += m_blockSize;
    const bool refetched = m_refetched;
    if (refetched)
        bindBlock();
    if (m_rowsBefore > 0 && m_arraySize != m_blockRows) {
        if (!setArraySize(m_stmt, m_blockRows))
            throwDiagnostics();
        m_arraySize = m_blockRows;
    }
    m_refetched = false;
    m_blockSize = 0;
    m_rowInBlock = 0;
    const SQLRETURN rc = refetched
                             ? SQLFetchScroll(m_stmt, SQL_FETCH_ABSOLUTE, SQLLEN(m_rowsBefore + 1))
                             : SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && m_fetched == 0)) {
        markAtEnd();
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        throwDiagnostics();
    m_blockSize = std::min<std::size_t>(m_fetched, m_arraySize);
    if (rc == SQL_SUCCESS_WITH_INFO)
        checkRowStatus();
}

// A row in error fails the whole block: no row of it is handed on.
void OdbcRecordSet::checkRowStatus()
{
    for (std::size_t r = 0; r < m_blockSize; ++r)
        if (m_rowStatus[r] == SQL_ROW_ERROR)
            throwDiagnostics();
}

void OdbcRecordSet::settleBlockRow()
{
    m_row.clear();
    m_positioned = false;
    const std::size_t r = m_rowInBlock;
    for (Cell& c : m_cells) {
        c.digitCount = 0;
        c.inRow = false;
        c.indicator = c.indicators[r];
        const char* bound = c.block + r * c.width;
        if (isFixedSize(c.read)) {
            std::memcpy(&c.value, bound, c.width);
            settleFixed(c);
        } else {
            settleVariable(c, bound);
        }
    }
    pointIntoRow();
}

// A bound text or binary: in place when it fit, converted when UTF-16, read
// again whole when it did not fit.
void OdbcRecordSet::settleVariable(Cell& c, const char* bound)
{
    if (c.indicator == SQL_NULL_DATA) {
        c.kind = CellKind::Null;
        c.length = 0;
        return;
    }
    if (c.indicator < 0 || std::size_t(c.indicator) + terminatorOf(c.read) > c.width) {
        readAgain(c);
        return;
    }
    if (c.read == Read::WideText) {
        c.kind = CellKind::Text;
        appendUtf8(c, bound, std::size_t(c.indicator));
        return;
    }
    c.kind = c.read == Read::Binary ? CellKind::Blob : CellKind::Text;
    c.bytes = bound;
    c.length = std::size_t(c.indicator);
}

void OdbcRecordSet::readAgain(Cell& c)
{
    positionOnRow();
    if (c.read == Read::WideText) {
        readWideText(c);
        return;
    }
    c.kind = c.read == Read::Binary ? CellKind::Blob : CellKind::Text;
    readChunks(c, variableCType(c.read), m_row, terminatorOf(c.read));
    c.inRow = true;
}

// Makes the current row of the block the one SQLGetData reads: positioned on
// within the block, or fetched again on its own (with nothing bound, so that
// the block stays as it is).
void OdbcRecordSet::positionOnRow()
{
    if (m_positioned)
        return;
    if (m_blockFetch == OdbcBlockFetch::Position) {
        if (!SQL_SUCCEEDED(SQLSetPos(m_stmt, SQLSETPOSIROW(m_rowInBlock + 1), SQL_POSITION,
                                     SQL_LOCK_NO_CHANGE)))
            throwDiagnostics();
    } else {
        if (!m_refetched) {
            if (!SQL_SUCCEEDED(SQLFreeStmt(m_stmt, SQL_UNBIND)) || !setArraySize(m_stmt, 1))
                throwDiagnostics();
            m_arraySize = 1;
            m_refetched = true;
        }
        const SQLRETURN rc =
            SQLFetchScroll(m_stmt, SQL_FETCH_ABSOLUTE, SQLLEN(m_rowsBefore + m_rowInBlock + 1));
        if (rc == SQL_NO_DATA)
            throw Exception(QStringLiteral("A row of the result could not be fetched again."),
                            kStatementError);
        if (!SQL_SUCCEEDED(rc))
            throwDiagnostics();
    }
    m_positioned = true;
}

void OdbcRecordSet::pointIntoRow()
{
    for (Cell& c : m_cells)
        if (c.inRow)
            c.bytes = m_row.data() + c.offset;
}

void OdbcRecordSet::markAtEnd()
{
    m_atEnd = true;
    for (Cell& c : m_cells)
        c.kind = CellKind::Null;
}

void OdbcRecordSet::fetchRow()
{
    m_row.clear();
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA) {
        markAtEnd();
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        throwDiagnostics();
    for (Cell& c : m_cells) {
        c.digitCount = 0;
        c.inRow = false;
        if (isFixedSize(c.read)) {
            if (!c.bound)
                readFixed(c);
            settleFixed(c);
        } else if (c.read == Read::WideText) {
            readWideText(c);
        } else {
            c.kind = c.read == Read::Binary ? CellKind::Blob : CellKind::Text;
            readChunks(c, variableCType(c.read), m_row, terminatorOf(c.read));
            c.inRow = true;
        }
    }
    pointIntoRow();
}

// A fixed-size column the driver would not let us bind.
void OdbcRecordSet::readFixed(Cell& c)
{
    if (!SQL_SUCCEEDED(SQLGetData(m_stmt, columnNumber(c), boundCType(c.read), &c.value,
                                  sizeof c.value, &c.indicator)))
        throwDiagnostics();
}

// The cell form of a fixed-size value: numbers as they are, dates and times
// as text.
void OdbcRecordSet::settleFixed(Cell& c)
{
    if (c.indicator == SQL_NULL_DATA) {
        c.kind = CellKind::Null;
        return;
    }
    char text[32];
    char* end = text;
    switch (c.read) {
    case Read::Integer:
        c.kind = CellKind::Integer;
        return;
    case Read::Unsigned:
        // Beyond int64 the digits go on as text: numeric fields refuse them,
        // text fields keep them whole.
        if (c.value.unsignedInteger <= SQLUBIGINT(std::numeric_limits<std::int64_t>::max())) {
            c.kind = CellKind::Integer;
            c.value.integer = SQLBIGINT(c.value.unsignedInteger);
            return;
        }
        end = std::to_chars(text, text + sizeof text, c.value.unsignedInteger).ptr;
        break;
    case Read::Real:
        c.kind = CellKind::Real;
        return;
    case Read::Date: {
        const SQL_DATE_STRUCT& d = c.value.date;
        if (validDate(d.year, d.month, d.day))
            end = putDate(text, d.year, d.month, d.day);
        break;
    }
    case Read::Time: {
        const SQL_TIME_STRUCT& t = c.value.time;
        if (QTime::isValid(t.hour, t.minute, t.second))
            end = putTime(text, t.hour, t.minute, t.second, 0);
        break;
    }
    default: {
        const SQL_TIMESTAMP_STRUCT& s = c.value.stamp;
        if (validDate(s.year, s.month, s.day)) {
            end = putDate(text, s.year, s.month, s.day);
            *end++ = ' ';
            end = putTime(end, s.hour, s.minute, s.second, int(s.fraction / 1'000'000));
        }
        break;
    }
    }
    c.kind = CellKind::Text;
    c.offset = m_row.size();
    c.length = std::size_t(end - text);
    c.inRow = true;
    m_row.append(std::string_view(text, c.length));
}

unsigned short OdbcRecordSet::columnNumber(const Cell& c) const
{
    return static_cast<unsigned short>(&c - m_cells.data() + 1);
}

// Reads the whole value of an unbound column in as many SQLGetData calls as
// it needs, appending to `into`; `terminator` is the size of the null the
// driver adds after each piece (1 for SQL_C_CHAR, 2 for SQL_C_WCHAR, 0 for
// binary). Sets kind to Null for NULL.
//
// The first piece asked for is about as long as the column's previous value:
// drivers may fill the whole buffer (strncpy pads), so offering all the room
// there is would cost more than the copy itself.
void OdbcRecordSet::readChunks(Cell& c, short cType, Bytes& into, std::size_t terminator)
{
    constexpr std::size_t kLargestFirstPiece = 64 * 1024;
    const SQLUSMALLINT column = columnNumber(c);
    c.offset = into.size();
    std::size_t want =
        std::clamp<std::size_t>(c.lastLength + terminator + 16, 256, kLargestFirstPiece);
    for (;;) {
        into.reserveRoom(want);
        std::size_t room = std::min({into.room(), want, std::size_t(1) << 30});
        room -= terminator > 1 ? room % terminator : 0; // whole UTF-16 units
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_stmt, column, cType, into.data() + into.size(), SQLLEN(room), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwDiagnostics();
        if (indicator == SQL_NULL_DATA) {
            c.kind = CellKind::Null;
            c.length = 0;
            return;
        }
        const std::size_t piece = room - terminator;
        if (indicator != SQL_NO_TOTAL && std::size_t(indicator) <= piece) {
            into.grow(std::size_t(indicator)); // the rest of the value
            break;
        }
        // Truncated: the buffer is full; the indicator tells what remains
        // (before this piece) when the driver knows it.
        into.grow(piece);
        want = indicator == SQL_NO_TOTAL ? room * 2 : std::size_t(indicator) - piece + terminator;
    }
    c.length = into.size() - c.offset;
    c.lastLength = c.length;
}

void OdbcRecordSet::readWideText(Cell& c)
{
    m_wide.clear();
    c.kind = CellKind::Text;
    readChunks(c, SQL_C_WCHAR, m_wide, sizeof(SQLWCHAR));
    if (c.kind == CellKind::Null)
        return;
    appendUtf8(c, m_wide.data(), m_wide.size());
}

// UTF-16 text of `bytes` bytes, as UTF-8 at the end of m_row.
void OdbcRecordSet::appendUtf8(Cell& c, const char* utf16, std::size_t bytes)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    const QStringView text(reinterpret_cast<const char16_t*>(utf16),
                           qsizetype(bytes / sizeof(char16_t)));
    c.offset = m_row.size();
    c.inRow = true;
    m_row.reserveRoom(std::size_t(m_toUtf8.requiredSpace(text.size())));
    char* end = m_toUtf8.appendToBuffer(m_row.data() + m_row.size(), text);
    c.length = std::size_t(end - (m_row.data() + m_row.size()));
    m_row.grow(c.length);
}

void OdbcRecordSet::throwDiagnostics() const
{
    throwOdbcDiagnostics(m_stmt, m_session->connectionHandle());
}

const OdbcRecordSet::Cell& OdbcRecordSet::cell(int index) const
{
    return m_cells.at(std::size_t(index));
}

CellKind OdbcRecordSet::cellKind(int index) const
{
    return cell(index).kind;
}

std::int64_t OdbcRecordSet::intValue(int index) const
{
    const Cell& c = cell(index);
    switch (c.kind) {
    case CellKind::Integer:
        return c.value.integer;
    case CellKind::Real:
        return saturatingInteger(c.value.real);
    case CellKind::Text: {
        const std::string_view text = textValue(index);
        if (const auto v = parseInteger(text))
            return *v;
        const auto d = parseReal(text);
        return d ? saturatingInteger(*d) : 0;
    }
    default:
        return 0;
    }
}

double OdbcRecordSet::realValue(int index) const
{
    const Cell& c = cell(index);
    switch (c.kind) {
    case CellKind::Integer:
        return double(c.value.integer);
    case CellKind::Real:
        return c.value.real;
    case CellKind::Text:
        return parseReal(textValue(index)).value_or(0.0);
    default:
        return 0;
    }
}

std::string_view OdbcRecordSet::textValue(int index) const
{
    const Cell& c = cell(index);
    switch (c.kind) {
    case CellKind::Text:
    case CellKind::Blob:
        return std::string_view(c.bytes, c.length);
    case CellKind::Integer:
    case CellKind::Real:
        if (c.digitCount == 0) {
            const auto r = c.kind == CellKind::Integer
                               ? std::to_chars(c.digits.data(), c.digits.data() + c.digits.size(),
                                               c.value.integer)
                               : std::to_chars(c.digits.data(), c.digits.data() + c.digits.size(),
                                               c.value.real, std::chars_format::general, 17);
            c.digitCount = std::uint8_t(r.ptr - c.digits.data());
        }
        return std::string_view(c.digits.data(), c.digitCount);
    default:
        return {};
    }
}

// What readCell gives, straight from the settled cells: every cell is in
// its delivered form already.
void OdbcRecordSet::readCells(std::span<const int> columns, std::span<SourceCell> out) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Cell& c = cell(columns[i]);
        SourceCell& o = out[i];
        o = SourceCell{};
        o.kind = c.kind;
        switch (c.kind) {
        case CellKind::Integer:
            o.integer = c.value.integer;
            break;
        case CellKind::Real:
            o.real = c.value.real;
            break;
        case CellKind::Text:
        case CellKind::Blob:
            o.bytes = std::string_view(c.bytes, c.length);
            break;
        case CellKind::Null:
            break;
        }
    }
}

std::span<const std::uint8_t> OdbcRecordSet::blobValue(int index) const
{
    const std::string_view bytes = textValue(index);
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace cv::db
