/*
 * Keeps a statement's text as lines, its parameter list and its options, and hands them to the
 * connection as a Statement. open() keeps the record set that comes back; execSql() keeps only the
 * count of changed rows. Changing the text or the parsing flag discards the parameter list and
 * rebuilds it, so any values set earlier are lost. Setting the text, open(), execSql() and
 * attachRecordSet() each close the current result first.
 */
#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "SqlText.h"
#include "platform/abi/Exception.h"

namespace cv::db {

// Like an ADO command, a query has a time-out of its own: the connection's
// is not copied (callers that want it set it, as the data module's NewQuery).
Query::Query(Connection* connection, bool parseParameters)
    : m_connection(connection), m_parseParameters(parseParameters)
{
}

Query::~Query() = default;

void Query::setSql(const QString& text)
{
    // Both "\r\n" and a bare "\n" end a line, so "a\r\nb\nc" becomes ["a","b","c"], and sql()
    // returns "a\r\nb\r\nc"; a lone "\r" stays inside its line.
    setSqlLines(text.split(QStringLiteral("\r\n")).join(u'\n').split(u'\n'));
}

void Query::setSqlLines(const QStringList& lines)
{
    close();
    m_lines = lines;
    rebuildParameters();
}

void Query::setParseParameters(bool on)
{
    m_parseParameters = on;
    rebuildParameters();
}

void Query::rebuildParameters()
{
    m_parameters.clear();
    if (!m_parseParameters)
        return;
    // Parameters appear in the order in which they first occur in the text, one per name whatever
    // its case.
    for (const QString& name : parameterNames(sql())) {
        Parameter p;
        p.name = name;
        m_parameters.push_back(std::move(p));
    }
}

Parameter& Query::parameter(QStringView name)
{
    for (Parameter& p : m_parameters)
        if (QStringView(p.name).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
}

Connection& Query::requireConnection() const
{
    if (!m_connection)
        throw Exception(QStringLiteral("The query has no connection."), kConnectionError);
    return *m_connection;
}

void Query::open()
{
    // Closing first means a statement that throws leaves the query closed instead of still showing
    // the previous rows.
    close();
    if (m_options.has(ExecuteOption::NoRecords))
        throw Exception(QStringLiteral("A query set to execute without records cannot be opened."),
                        kStatementError);
    Connection& connection = requireConnection();
    m_records = connection.openStatement(Statement{
        sql(), m_parseParameters ? &m_parameters : nullptr, m_commandTimeout, m_readOnly});
}

void Query::execSql()
{
    close();
    // Reset before the call so that a throwing statement leaves -1 rather than the previous
    // statement's count.
    m_rowsAffected = -1;
    m_rowsAffected = requireConnection().executeStatement(Statement{
        sql(), m_parseParameters ? &m_parameters : nullptr, m_commandTimeout, m_readOnly});
}

RecordSet& Query::records()
{
    if (!m_records)
        throw Exception(QStringLiteral("The query is not open."));
    return *m_records;
}

void Query::attachRecordSet(RecordSetPtr records)
{
    close();
    m_records = std::move(records);
}

} // namespace cv::db
