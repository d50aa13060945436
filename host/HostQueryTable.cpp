/*
 * Serves modules a host query table and its fields over an in-memory result. SetSQL only stores
 * the text. Open runs it at once through the state's queryRunner and keeps the whole QueryResult,
 * and Next, GetEof and the field lookups move a row index over it; Close drops the result. Each
 * field request makes a new HostField holding a copy of the current row's value and its column
 * name, so a field keeps its value after Next or Close.
 */
#include "HostQueryTable.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <QDateTime>

namespace cv::host {

using namespace corvelian;

// --- HostField --------------------------------------------------------------------

namespace {
// A null value gives an empty string, dates and date-times use fixed numeric formats, and anything
// else uses QVariant's own text.
QString textOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}
} // namespace

CvStatus CV_CALL HostField::GetAsString(CvBStr* text)
{
    return call([&] {
        requirePointer(text);
        *text = allocWide(textOf(m_value));
    });
}

// A null value succeeds with 0. Otherwise the trimmed text must parse as a whole number within
// int32: " 42 " gives 42, while "4.5" or "3000000000" throw and the call fails.
CvStatus CV_CALL HostField::GetAsInteger(std::int32_t* value)
{
    return call([&] {
        requirePointer(value);
        *value = 0;
        if (m_value.isNull())
            return;
        bool ok = false;
        const qlonglong number = textOf(m_value).trimmed().toLongLong(&ok);
        if (!ok || number < INT32_MIN || number > INT32_MAX)
            throw Exception(
                QStringLiteral("字段%1的值'%2'不是有效的整数.").arg(objectName(), textOf(m_value)));
        *value = std::int32_t(number);
    });
}

// --- HostQueryTable ------------------------------------------------------------------

CvStatus CV_CALL HostQueryTable::SetSQL(const char16_t* text)
{
    // Only stored; the current result stays until the next Open.
    return call([&] { m_sql = fromWideZ(text); });
}

CvStatus CV_CALL HostQueryTable::Open()
{
    return call([&] {
        if (!m_state->queryRunner)
            throw Exception(QStringLiteral("主程序没有数据库连接."));
        // If the runner throws, the previous result, row and open flag are left as they were.
        m_result = m_state->queryRunner(m_sql);
        m_row = 0;
        m_open = true;
    });
}

CvStatus CV_CALL HostQueryTable::Next()
{
    return call([&] {
        // Next on a closed table or at the end succeeds and does nothing. The row index stops at
        // rows.size(), which GetEof reports as the end.
        if (m_open && m_row < m_result.rows.size())
            ++m_row;
    });
}

CvStatus CV_CALL HostQueryTable::Close()
{
    return call([&] {
        m_result = {};
        m_row = 0;
        m_open = false;
    });
}

CvStatus CV_CALL HostQueryTable::GetEof(CvWordBool* eof)
{
    return call([&] {
        requirePointer(eof);
        *eof = (!m_open || m_row >= m_result.rows.size()) ? CV_TRUE : CV_FALSE_BOOL;
    });
}

void HostQueryTable::handOutField(int column, ICVField** field)
{
    // Asking for a field with no current row (closed, empty or past the end) fails the call.
    if (!m_open || m_row >= m_result.rows.size())
        throw Exception(QStringLiteral("数据集没有当前记录."));
    const auto& row = m_result.rows[m_row];
    // A row shorter than the column list yields a null value for the missing column.
    const QVariant value = column < int(row.size()) ? row[std::size_t(column)] : QVariant();
    // The field counts its calls on the table's fault injector.
    auto* object = new HostField(m_result.columns.value(column), value, faults());
    object->AddRef();
    *field = object;
}

CvStatus CV_CALL HostQueryTable::FieldByName(const char16_t* name, ICVField** field)
{
    return call([&] {
        requirePointer(field);
        *field = nullptr;
        const QString wanted = fromWideZ(name);
        qsizetype column = 0;
        // Matching ignores case, and with duplicate names the first column wins.
        while (column < m_result.columns.size() &&
               m_result.columns[column].compare(wanted, Qt::CaseInsensitive) != 0)
            ++column;
        if (column == m_result.columns.size())
            throw Exception(QStringLiteral("Field '%1' not found").arg(wanted));
        handOutField(int(column), field);
    });
}

CvStatus CV_CALL HostQueryTable::GetFieldCount(std::int32_t* count)
{
    return call([&] {
        requirePointer(count);
        *count = std::int32_t(m_result.columns.size());
    });
}

CvStatus CV_CALL HostQueryTable::GetField(std::int32_t index, ICVField** field)
{
    return call([&] {
        requirePointer(field);
        *field = nullptr;
        // A valid index still fails inside handOutField when the table has no current row. After
        // Close the column count is 0, so every index fails here.
        if (index < 0 || index >= m_result.columns.size())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
        handOutField(index, field);
    });
}

} // namespace cv::host
