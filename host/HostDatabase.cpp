/*
 * Gives the host its database side. HostDatabase owns one db::Connection, opened in the
 * constructor, and runs each statement through a short-lived db::Query. readRows turns the
 * returned records into a QueryResult. install wires a database into HostState, so query tables
 * run their SQL here and modules receive a HostConnectionObject. HostConnectionObject shares the
 * same connection and forwards its three ABI answers to it through call().
 */
#include "HostDatabase.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Query.h"

namespace cv::host {

using namespace corvelian;

// --- HostConnectionObject -------------------------------------------------------------

CvStatus CV_CALL HostConnectionObject::GetDriverName(CvBStr* name)
{
    return call([&] {
        requirePointer(name);
        *name = allocWide(m_connection->driverName());
    });
}

CvStatus CV_CALL HostConnectionObject::GetConnectionString(CvBStr* text)
{
    return call([&] {
        requirePointer(text);
        *text = allocWide(m_connection->connectionString());
    });
}

CvStatus CV_CALL HostConnectionObject::GetNativeHandle(CvHandle* handle)
{
    return call([&] {
        requirePointer(handle);
        *handle = m_connection->nativeHandle();
    });
}

// --- HostDatabase ------------------------------------------------------------------------

HostDatabase::HostDatabase(const QString& connectionString)
    : m_connectionString(connectionString),
      m_connection(std::make_shared<db::Connection>(connectionString))
{
    m_connection->open();
}

void HostDatabase::signIn(const QString& login)
{
    // Only an SQLite target signs in; any other kind of target returns with nothing changed.
    if (db::resolveConnectionString(m_connectionString).kind != db::ConnectionTarget::Kind::Sqlite)
        return;
    m_connection->signIn(login);
    // The string is read back after signing in so that connectionString() answers what the
    // connection now uses.
    m_connectionString = m_connection->connectionString();
}

// Quoted, so that a path holding ';' or '=' names the file it names.
QString HostDatabase::sqliteConnectionString(const QString& path)
{
    // Embedded quotes are doubled, so the path a"b becomes Data Source="a""b".
    return QStringLiteral("Provider=SQLite;Data Source=\"%1\"")
        .arg(QString(path).replace(u'"', QStringLiteral("\"\"")));
}

QueryResult HostDatabase::run(const QString& sql)
{
    db::Query query(m_connection.get(), false);
    query.setSql(sql);
    query.open();
    return readRows(query.records());
}

void HostDatabase::execute(const QString& sql)
{
    db::Query query(m_connection.get(), false);
    query.setSql(sql);
    query.execSql();
}

QueryResult HostDatabase::runReadOnly(const QString& sql)
{
    db::Query query(m_connection.get(), false);
    // Read-only is set before the SQL and open, so the query's read-only handling applies when it
    // runs.
    query.setReadOnly(true);
    query.setSql(sql);
    query.open();
    return readRows(query.records());
}

// Column names come first, so even zero rows (maxRows 0, or an exhausted set) carry the columns.
// For example, maxRows 2 with five rows left yields two rows and leaves the record set on the
// third.
QueryResult readRows(db::RecordSet& records, qsizetype maxRows)
{
    QueryResult result;
    for (int i = 0; i < records.columnCount(); ++i)
        result.columns.push_back(records.column(i).name);
    for (; !records.atEnd() && (maxRows < 0 || qsizetype(result.rows.size()) < maxRows);
         records.next()) {
        std::vector<QVariant> row;
        row.reserve(std::size_t(records.columnCount()));
        for (int i = 0; i < records.columnCount(); ++i)
            row.push_back(records.value(i));
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Each call creates a new object around the same shared connection; the ComPtr holds the reference
// handed back.
ComPtr<ICVUnknown> HostDatabase::connectionObject(FaultInjectorPtr faults)
{
    return ComPtr<ICVUnknown>(
        static_cast<ICVConnection*>(new HostConnectionObject(m_connection, std::move(faults))));
}

void HostDatabase::install(HostState& state, const std::shared_ptr<HostDatabase>& database)
{
    state.config.connectionString = database->connectionString();
    // The lambda captures the shared_ptr by value, so the database stays alive while state holds
    // the runner, even after the caller drops its own pointer.
    state.queryRunner = [database](const QString& sql) { return database->run(sql); };
    state.connectionObject = database->connectionObject(state.faults);
}

} // namespace cv::host
