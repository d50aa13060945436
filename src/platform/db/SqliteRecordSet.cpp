/*
 * Presents an SQLite statement that has already been stepped once as a RecordSet. The constructor
 * records whether that first step gave a row and builds the field list from the statement. next()
 * steps on until the statement runs out. The cell accessors read the current row directly through
 * sqlite3_column_* calls, so the text and blob views they return point into SQLite's buffers and
 * are only good until the next step.
 */
#include "SqliteRecordSet.h"

#include "SqliteTypes.h"

#include <sqlite3.h>

namespace cv::db {

// m_atEnd and m_empty start out equal. m_empty is not touched again, while next() turns m_atEnd
// true once stepping runs out.
SqliteRecordSet::SqliteRecordSet(sqlite3* db, StatementHandle stmt, bool hasRow)
    : m_db(db), m_stmt(std::move(stmt)), m_atEnd(!hasRow), m_empty(!hasRow)
{
    // describeColumns reads m_atEnd to decide whether a current row exists, so it has to run after
    // the initializers have set it.
    describeColumns();
}

// An expression column on an empty result has no row to inspect, so it is described from
// SQLITE_NULL and the storage-class mapping picks its type.
void SqliteRecordSet::describeColumns()
{
    sqlite3_stmt* s = m_stmt.get();
    const int count = sqlite3_column_count(s);
    m_columns.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, i));
        const char* declared = sqlite3_column_decltype(s, i);
        // Expressions carry no declared type: the first row decides.
        FieldDef def =
            declared ? fieldFromDeclaredType(name, QString::fromUtf8(declared))
                     : FieldDef{name, fieldTypeFromStorage(m_atEnd ? SQLITE_NULL
                                                                   : sqlite3_column_type(s, i))};
        // A computed column has no table behind it and cannot be written
        // back, as ADO reports such fields.
        def.readOnly = sqlite3_column_table_name(s, i) == nullptr;
        m_columns.push_back(def);
    }
}

// Once the statement has run out, further calls do nothing, so stepRow is never called again on a
// finished statement.
void SqliteRecordSet::next()
{
    if (!m_atEnd)
        m_atEnd = !stepRow(m_db, m_stmt.get());
}

namespace {

// Any code outside the four storage classes maps to Null, and that includes SQLITE_NULL.
CellKind kindOf(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return CellKind::Integer;
    case SQLITE_FLOAT:
        return CellKind::Real;
    case SQLITE_TEXT:
        return CellKind::Text;
    case SQLITE_BLOB:
        return CellKind::Blob;
    default:
        return CellKind::Null;
    }
}

// A null pointer, which SQLite gives for a NULL cell, becomes an empty view instead of being
// paired with a length.
std::string_view bytesOf(const void* data, int bytes)
{
    return data ? std::string_view(static_cast<const char*>(data), std::size_t(bytes))
                : std::string_view();
}

} // namespace

// This is the storage class of the current row's value, so the same column can report different
// kinds from row to row.
CellKind SqliteRecordSet::cellKind(int index) const
{
    return kindOf(sqlite3_column_type(m_stmt.get(), index));
}

// The class is final, so the per-cell calls of readCell are direct here.
void SqliteRecordSet::readCells(std::span<const int> columns, std::span<SourceCell> out) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        out[i] = readCell(columns[i]);
}

std::int64_t SqliteRecordSet::intValue(int index) const
{
    return sqlite3_column_int64(m_stmt.get(), index);
}

double SqliteRecordSet::realValue(int index) const
{
    return sqlite3_column_double(m_stmt.get(), index);
}

std::string_view SqliteRecordSet::textValue(int index) const
{
    // The pointer is fetched before the byte count, the order SQLite's API expects, so that the
    // count describes the text that was returned.
    const unsigned char* text = sqlite3_column_text(m_stmt.get(), index);
    return bytesOf(text, sqlite3_column_bytes(m_stmt.get(), index));
}

std::span<const std::uint8_t> SqliteRecordSet::blobValue(int index) const
{
    // The blob pointer is fetched before its byte count, for the same reason as in textValue.
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt.get(), index));
    const int bytes = sqlite3_column_bytes(m_stmt.get(), index);
    return data ? std::span<const std::uint8_t>(data, std::size_t(bytes))
                : std::span<const std::uint8_t>();
}

} // namespace cv::db
