#include "OdbcDriver.h"

#include "DbError.h"
#include "OdbcRecordSet.h"
#include "SqlText.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <functional>

namespace cv::db {

namespace {

bool connectionIsDead(SQLHANDLE dbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return dbc &&
           SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

// SQLSTATE class 08 is "connection exception".
bool hasConnectionState(SQLHANDLE stmt)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1; stmt; ++record) {
        if (!SQL_SUCCEEDED(
                SQLGetDiagRec(SQL_HANDLE_STMT, stmt, record, state, &native, nullptr, 0, &length)))
            return false;
        if (state[0] == '0' && state[1] == '8')
            return true;
    }
    return false;
}

int errorNumber(SQLHANDLE stmt, SQLHANDLE dbc)
{
    return connectionIsDead(dbc) || hasConnectionState(stmt) ? kConnectionError : kStatementError;
}

// Qt reports a lost connection as an ordinary statement error (its native
// code is the driver's number, not the SQLSTATE), so ask ODBC itself.
int errorNumber(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    if (error.type() == QSqlError::ConnectionError)
        return kConnectionError;
    return errorNumber(odbcHandle(query.result()->handle()), odbcHandle(query.driver()->handle()));
}

// The diagnostic records of a statement as Qt words them: the messages,
// then the SQLSTATEs.
QString diagnosticText(SQLHANDLE stmt)
{
    QString messages, states;
    SQLWCHAR state[6] = {};
    SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1; stmt; ++record) {
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, record, state, &native, message,
                                          SQL_MAX_MESSAGE_LENGTH + 1, &length)))
            break;
        const auto text = reinterpret_cast<const char16_t*>(message);
        const qsizetype size = std::min<qsizetype>(length, SQL_MAX_MESSAGE_LENGTH);
        messages +=
            (messages.isEmpty() ? QString() : QStringLiteral(" ")) + fromUtf16Units(text, size);
        states += (states.isEmpty() ? QString() : QStringLiteral(";")) +
                  fromUtf16Units(reinterpret_cast<const char16_t*>(state), 5);
    }
    if (messages.isEmpty())
        return QStringLiteral("The ODBC driver reported an error without a message.");
    return messages + QStringLiteral(", ") + states;
}

// The SQLite ODBC driver: its SQL_C_CHAR text is UTF-8 regardless of the
// locale (SQLite's own text), and it holds a result whole in memory, so that
// a static cursor costs it nothing.
bool isSqliteDriver(SQLHANDLE dbc)
{
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return false;
    return QByteArrayView(name).contains("sqlite3odbc");
}

// Asked once per connection. A driver that cannot name its DBMS is taken
// for SQL Server, where the module's text always went as it is.
OdbcDialect dialectOf(SQLHANDLE dbc)
{
    char dbms[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &length)))
        return {};
    SQLUSMALLINT identifierCase = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr)))
        identifierCase = 0;
    return {.sqlServer = QByteArrayView(dbms).contains("SQL Server"),
            .lowerCaseNames = identifierCase == SQL_IC_LOWER};
}

// Block fetching wants a way to read a value longer than its bound buffer
// again: positioning within the block where SQLGetData may read there, else
// fetching that row again on its own through a static cursor where that
// cursor is what the driver does anyway (the SQLite driver); elsewhere a
// static cursor may be a server-side one, and rows come one at a time.
OdbcBlockFetch blockFetchOf(SQLHANDLE dbc, SQLUINTEGER getData, bool sqliteDriver)
{
    SQLUSMALLINT setPos = SQL_FALSE;
    if (!SQL_SUCCEEDED(SQLGetFunctions(dbc, SQL_API_SQLSETPOS, &setPos)))
        setPos = SQL_FALSE;
    constexpr SQLUINTEGER kBlockGetData = SQL_GD_BLOCK | SQL_GD_BOUND;
    if (setPos == SQL_TRUE && (getData & kBlockGetData) == kBlockGetData)
        return OdbcBlockFetch::Position;
    SQLUINTEGER scroll = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(dbc, SQL_STATIC_CURSOR_ATTRIBUTES1, &scroll, sizeof scroll, nullptr)))
        scroll = 0;
    return sqliteDriver && (scroll & SQL_CA1_ABSOLUTE) != 0 ? OdbcBlockFetch::Refetch
                                                            : OdbcBlockFetch::None;
}

OdbcSessionTraits traitsOf(SQLHANDLE dbc)
{
    SQLUINTEGER getData = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
        getData = 0;
    const bool sqlite = isSqliteDriver(dbc);
    return {.utf8Chars = sqlite,
            .getDataAnyColumn = (getData & SQL_GD_ANY_COLUMN) != 0,
            .blockFetch = blockFetchOf(dbc, getData, sqlite),
            .dialect = dialectOf(dbc)};
}

QString errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QMetaType metaTypeFor(FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::ShortInt:
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QMetaType::fromType<int>();
    case FieldType::LongWord:
    case FieldType::LargeInt:
        return QMetaType::fromType<qlonglong>();
    case FieldType::Single:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::FmtBCD:
        return QMetaType::fromType<double>();
    case FieldType::Date:
        return QMetaType::fromType<QDate>();
    case FieldType::Time:
        return QMetaType::fromType<QTime>();
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// The value as QODBC should bind it: nulls keep a type (a typed NULL binds
// with the matching SQL type), values convert to the parameter's type.
QVariant odbcValue(const Parameter& p)
{
    const FieldType type = p.type == FieldType::Unknown ? fieldTypeOf(p.value) : p.type;
    const QMetaType target = metaTypeFor(type);
    if (p.value.isNull())
        return QVariant(target);
    QVariant converted = p.value;
    if (converted.metaType() != target && converted.canConvert(target) && converted.convert(target))
        return converted;
    return p.value;
}

// The statement time-out goes on Qt's own statement handle; drivers that do
// not support it answer with an error we can only ignore (the statement then
// runs without limit, as it would on such a driver anyway).
void setQueryTimeout(const QSqlQuery& query, int seconds)
{
    SQLHANDLE stmt = odbcHandle(query.result()->handle());
    if (stmt && seconds >= 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

} // namespace

OdbcSession::OdbcSession(const QString& odbcConnectionString, int timeoutSeconds)
    : m_name(QStringLiteral("cv_db_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        throw Exception(QStringLiteral("The Qt ODBC driver (QODBC) is not installed."),
                        kConnectionError);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(odbcConnectionString);
    if (timeoutSeconds > 0)
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeoutSeconds));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw Exception(errorText(error), kConnectionError);
    }
    m_dbc = odbcHandle(db.driver()->handle());
    m_traits = traitsOf(m_dbc);
    m_buffers.reserve(kKeptBuffers + 1); // giving back allocates nothing
}

OdbcSession::~OdbcSession()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase OdbcSession::database() const
{
    return QSqlDatabase::database(m_name, false);
}

std::unique_ptr<char[]> OdbcSession::borrowBuffer(std::size_t bytes, std::size_t& size)
{
    {
        const std::lock_guard lock(m_buffersLock);
        // The smallest that fits, so that a row buffer does not take the
        // arrays' buffer.
        auto fits = m_buffers.end();
        for (auto b = m_buffers.begin(); b != m_buffers.end(); ++b)
            if (b->size >= bytes && (fits == m_buffers.end() || b->size < fits->size))
                fits = b;
        if (fits != m_buffers.end()) {
            std::unique_ptr<char[]> data = std::move(fits->data);
            size = fits->size;
            m_buffers.erase(fits);
            return data;
        }
    }
    size = bytes;
    return std::make_unique_for_overwrite<char[]>(bytes);
}

void OdbcSession::giveBackBuffer(std::unique_ptr<char[]> buffer, std::size_t size)
{
    if (!buffer || size > kMostKeptBytes)
        return;
    const std::lock_guard lock(m_buffersLock);
    m_buffers.push_back({std::move(buffer), size});
    if (m_buffers.size() > kKeptBuffers) {
        std::ranges::sort(m_buffers, std::greater{}, &Buffer::size);
        m_buffers.pop_back();
    }
}

void throwOdbcError(const QSqlQuery& query, const OdbcDialect& dialect)
{
    throw Exception(serverMessage(errorText(query.lastError()), dialect), errorNumber(query));
}

void throwOdbcDiagnostics(void* stmt, void* dbc)
{
    throw Exception(diagnosticText(stmt), errorNumber(stmt, dbc));
}

void* odbcHandle(const QVariant& handle)
{
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

OdbcDriver::OdbcDriver(const QString& odbcConnectionString, int timeoutSeconds)
    : m_session(std::make_shared<OdbcSession>(odbcConnectionString, timeoutSeconds)),
      m_timeout(timeoutSeconds)
{
}

QSqlQuery OdbcDriver::run(const Statement& statement, bool opensRecords)
{
    QSqlQuery query(m_session->database());
    // A record set that fetches rows again on their own needs a static
    // cursor; everything else reads forward only.
    query.setForwardOnly(!opensRecords ||
                         m_session->traits().blockFetch != OdbcBlockFetch::Refetch);
    const QString text = portableStatement(statement.text, m_session->traits().dialect);
    if (!statement.parameters) {
        // Direct text: sent as it is, Qt does not rewrite it.
        if (!query.exec(text))
            throwOdbcError(query, m_session->traits().dialect);
        return query;
    }
    QStringList order;
    if (!query.prepare(toPositionalMarkers(text, order)))
        throwOdbcError(query, m_session->traits().dialect);
    setQueryTimeout(query, statement.timeout >= 0 ? statement.timeout : m_timeout);
    for (const QString& name : order) {
        const Parameter* p = findParameter(*statement.parameters, name);
        query.addBindValue(p ? odbcValue(*p) : QVariant(QMetaType::fromType<QString>()));
    }
    if (!query.exec())
        throwOdbcError(query, m_session->traits().dialect);
    return query;
}

void OdbcDriver::execute(const Statement& statement)
{
    m_rowsAffected = -1;
    if (statement.readOnly)
        requireReadOnlyQuery(statement.text);
    m_rowsAffected = run(statement, false).numRowsAffected();
}

RecordSetPtr OdbcDriver::open(const Statement& statement)
{
    if (statement.readOnly)
        requireReadOnlyQuery(statement.text);
    QSqlQuery query = run(statement, true);
    // A batch may report row counts before its first result set.
    while (!query.isSelect())
        if (!query.nextResult())
            throw Exception(QStringLiteral("The statement returned no record set."),
                            kStatementError);
    auto records =
        std::make_unique<OdbcRecordSet>(m_session, std::move(query), m_session->traits());
    if (m_session->traits().dialect.lowerCaseNames)
        records->respellColumns(statement.text);
    return records;
}

} // namespace cv::db
