/*
 * A process-wide data module that owns the main database connection and, with a system library of
 * version 3.0 or later, an optional second connection, and through which the module's statements
 * run. ExecDataSet is the shared path: it routes a query to the second connection when its text
 * carries "--UseSlave", logs a debug script, runs the statement as open, exec or direct, and
 * restores the query's connection and options afterwards. When a statement fails with
 * rollbackOnError set, it logs the script and rolls back any open transaction. The connection's
 * handlers log each statement and, on a connection error, close the connection and report the loss
 * to the host. While a rollback runs, m_rollingBack switches statement logging to the quiet form.
 * CoreDMStage creates the module at the start stage and destroys it at any stage other than start
 * or closing.
 */
#include "TCoreDM.h"

#include "platform/abi/StageSingleton.h"

#include "shell/TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/text/FormatSettings.h"
#include "platform/widgets/WaitCursor.h"

#include <corvelian/Interfaces.h>

#include <QScopedValueRollback>
#include <corvelian/Protocol.h>

namespace cv::data {

using shell::CvApp;

namespace {

// The one data module of the process; CoreDM answers null before StageStart and after teardown.
StageSingleton<TCoreDM> g_coreDM;

const QString kSource = QStringLiteral("CoreDm");
// A statement containing this text goes to the second connection; being an SQL line comment, it
// does not change what the server runs.
const QString kSlaveMarker = QStringLiteral("--UseSlave");
// Rolls back only when a transaction is open, so it is harmless when there is none.
const QString kRollbackStatement = QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRAN");

// Without an application instance the entry is dropped.
void writeLog(int level, const QString& title, const QString& text)
{
    if (auto* app = shell::TCvApplication::instance())
        app->WriteLog(level, kSource, title, text);
}

// On a failure path: neither the clean-up after it nor the database's error
// text may be lost to a host that refuses the log entry.
void writeLogQuietly(int level, const QString& title, const QString& text) noexcept
{
    if (auto* app = shell::TCvApplication::instance())
        app->WriteLogQuietly(level, kSource, title, text);
}

// Restores a query's connection (and its execute options, when asked)
// however the statement ends.
class QueryStateGuard {
public:
    // Pass restoreOptions false when the caller resets the execute options itself, as RunStatement
    // does.
    explicit QueryStateGuard(db::Query& query, bool restoreOptions = true)
        : m_query(query), m_connection(query.connection()), m_options(query.executeOptions()),
          m_restoreOptions(restoreOptions)
    {
    }
    // Runs on every exit, including an exception from the statement, so routing never outlives the
    // call.
    ~QueryStateGuard()
    {
        if (m_restoreOptions)
            m_query.setExecuteOptions(m_options);
        m_query.setConnection(m_connection);
    }
    QueryStateGuard(const QueryStateGuard&) = delete;
    QueryStateGuard& operator=(const QueryStateGuard&) = delete;

private:
    db::Query& m_query;
    db::Connection* m_connection;
    db::ExecuteOptions m_options;
    bool m_restoreOptions;
};

// Changes only the NoRecords flag and keeps every other execute option.
void setNoRecords(db::Query& query, bool on)
{
    db::ExecuteOptions options = query.executeOptions();
    options.set(db::ExecuteOption::NoRecords, on);
    query.setExecuteOptions(options);
}

// Runs the text on the connection itself rather than through the query. A result without columns
// is refused, so this path serves only statements that return rows; the query is then closed and
// takes the record set.
void runDirect(db::Query& query)
{
    db::Connection* connection = query.connection();
    if (!connection)
        throw Exception(QStringLiteral("Connection object is not set."));
    db::RecordSetPtr records = connection->execute(query.sql());
    if (!records || records->columnCount() == 0)
        throw Exception(QStringLiteral("Operation is not allowed when the object is closed."));
    query.close();
    query.attachRecordSet(std::move(records));
}

// direct wins over open; open clears NoRecords and exec sets it.
void runStatement(db::Query& query, bool open, bool direct)
{
    if (direct) {
        runDirect(query);
    } else if (open) {
        setNoRecords(query, false);
        query.open();
    } else {
        setNoRecords(query, true);
        query.execSql();
    }
}

enum class DebugKind { Text, Integer, Numeric, DateTime, None };

// Unknown counts as text; any type not listed gets DebugKind::None.
DebugKind debugKindOf(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::WideString:
    case FieldType::WideMemo:
        return DebugKind::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
        return DebugKind::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return DebugKind::Numeric;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return DebugKind::DateTime;
    default:
        return DebugKind::None;
    }
}

// DebugKind::None gives no declaration.
QString declarationOf(const QString& variable, DebugKind kind)
{
    switch (kind) {
    case DebugKind::Text:
        return QStringLiteral("DECLARE ") + variable + QStringLiteral(" VARCHAR(8000)\r\n");
    case DebugKind::Integer:
        return QStringLiteral("DECLARE ") + variable + QStringLiteral(" Int\r\n");
    case DebugKind::Numeric:
        return QStringLiteral("DECLARE ") + variable + QStringLiteral(" numeric(18, 6)\r\n");
    case DebugKind::DateTime:
        return QStringLiteral("DECLARE ") + variable + QStringLiteral(" Datetime\r\n");
    case DebugKind::None:
        break;
    }
    return {};
}

// An invalid or null value becomes NULL. Integers and numerics go unquoted and every other kind
// goes through quotedStr; for example, Integer 42 gives "SET @Debug_Id =42".
QString assignmentOf(const QString& variable, const db::Parameter& parameter)
{
    const QString prefix = QStringLiteral("SET ") + variable;
    if (!parameter.value.isValid() || parameter.value.isNull())
        return prefix + QStringLiteral(" = NULL\r\n");
    const QString value = text::variantToText(parameter.value);
    const DebugKind kind = debugKindOf(parameter.type);
    if (kind == DebugKind::Integer || kind == DebugKind::Numeric)
        return prefix + QStringLiteral(" =") + value + QStringLiteral("\r\n");
    return prefix + QStringLiteral(" = ") + text::quotedStr(value) + QStringLiteral("\r\n");
}

} // namespace

TCoreDM* CoreDM()
{
    return g_coreDM.get();
}

// For callers that cannot work without the module; throws instead of answering null.
TCoreDM& RequireCoreDM()
{
    TCoreDM* dm = CoreDM();
    if (!dm)
        throw Exception(QStringLiteral("数据模块尚未创建."));
    return *dm;
}

// --- TCoreDM ------------------------------------------------------------------------

TCoreDM::TCoreDM()
    : m_queDataSet2(&m_connection, false), m_queDataSet1(&m_connection, false),
      m_queCommand(&m_connection, false)
{
    // The handlers are attached first, so the connection logs from its first statement on.
    setObjectName(QStringLiteral("CoreDM"));
    AttachExecutionHandlers();
    DataModuleCreate();
}

TCoreDM::~TCoreDM() = default;

// The second connection is skipped without an application or a bound library. The 1e-9 tolerance
// lets a version stored as 2.9999999999 count as 3.0.
void TCoreDM::DataModuleCreate()
{
    // A second connection comes only from system libraries of version 3.0 on.
    auto* app = shell::TCvApplication::instance();
    if (!app || !app->LibraryBound())
        return;
    double version = 0;
    checkHost(app->SystemLibrary()->GetVersion(&version), app->SystemLibrary());
    if (version + 1e-9 >= 3.0)
        AttachSecondConnection();
}

// When ICVLibrary3 is missing or gives no connection, m_slave stays unchanged. Otherwise
// m_ownSlave owns the wrapper and m_slave points to it.
void TCoreDM::AttachSecondConnection()
{
    auto library3 = queryInterface<corvelian::ICVLibrary3>(shell::CvApp().SystemLibrary());
    if (!library3)
        return;
    ComPtr<corvelian::ICVUnknown> second;
    checkHost(library3->GetSecondConnection(second.put()), library3.get());
    if (!second)
        return;
    m_ownSlave = std::make_unique<db::Connection>();
    m_ownSlave->attach(second.get());
    m_slave = m_ownSlave.get();
}

// Wraps the host's connection object in the main connection.
void TCoreDM::AttachConnection(corvelian::ICVUnknown* connectionObject)
{
    m_connection.attach(connectionObject);
}

void TCoreDM::AttachExecutionHandlers()
{
    m_connection.setWillExecute([this](const QString& text) { ADOConnection1WillExecute(text); });
    m_connection.setExecuteComplete(
        [this](const db::DbError* error) { ADOConnection1ExecuteComplete(error); });
}

// Clears both callbacks.
void TCoreDM::RemoveExecutionHandlers()
{
    m_connection.setWillExecute({});
    m_connection.setExecuteComplete({});
}

// The logged text stops at the first NUL, so "SELECT 1" followed by NUL and more characters logs
// as "SELECT 1".
void TCoreDM::ADOConnection1WillExecute(const QString& commandText)
{
    const qsizetype nul = commandText.indexOf(QChar(u'\0'));
    const QString text = nul < 0 ? commandText : commandText.left(nul);
    // The rollback after a failure runs whatever the host log answers.
    if (m_rollingBack)
        writeLogQuietly(corvelian::LogStatement, QStringLiteral("SQL执行"), text);
    else
        writeLog(corvelian::LogStatement, QStringLiteral("SQL执行"), text);
}

// A null error means success. The report is always logged quietly. A connection error while still
// connected closes the connection and tells a bound host. If that report fails, the failure is
// only logged, so the statement's own error still propagates.
void TCoreDM::ADOConnection1ExecuteComplete(const db::DbError* error)
{
    if (!error)
        return;
    const QString report = QStringLiteral("错误ID:") + QString::number(error->number) +
                           QStringLiteral("\r\n来源:") + error->source +
                           QStringLiteral("\r\n描述:") + error->description;
    writeLogQuietly(corvelian::LogFailure, QStringLiteral("SQL执行失败"), report);
    if (m_connection.isConnected() && error->number == db::kConnectionError) {
        m_connection.close();
        if (auto* app = shell::TCvApplication::instance(); app && app->HostBound()) {
            try {
                app->ReportConnectionLost();
            } catch (...) {
                // The statement's own error reaches the user; this one the log.
                writeLogQuietly(corvelian::LogFailure, QStringLiteral("SQL执行失败"),
                                ErrorText(std::current_exception()));
            }
        }
    }
}

// The caller owns the query; it is bound to the main connection and takes that connection's
// command timeout.
std::unique_ptr<db::Query> TCoreDM::NewQuery(bool parseParameters) const
{
    auto query =
        std::make_unique<db::Query>(const_cast<db::Connection*>(&m_connection), parseParameters);
    query->setCommandTimeout(m_connection.commandTimeout());
    return query;
}

// Queries on any other connection are left alone; the marker alone chooses between the main and
// second connection.
void TCoreDM::RouteQuery(db::Query& query, const QString& statement)
{
    if (query.connection() != &m_connection && query.connection() != m_slave)
        return;
    query.setConnection(statement.contains(kSlaveMarker) ? m_slave : &m_connection);
}

// A null query runs the statement on a temporary query through ExecDataSet, and execute does not
// apply there. A given query is closed and its old text cleared before it is routed. The statement
// is logged at level 0 without a remark. Unlike ExecDataSet, a failure here triggers no rollback.
void TCoreDM::RunStatement(db::Query* query, const QString& statement, bool execute)
{
    if (!query) {
        std::unique_ptr<db::Query> own = NewQuery(false);
        own->setSql(statement);
        ExecDataSet(*own);
        return;
    }
    // Restores only the connection; this function resets NoRecords itself.
    QueryStateGuard guard(*query, false);
    query->close();
    query->setSql(QString());
    RouteQuery(*query, statement);
    query->setSql(statement);
    LogExecution(*query, 0, QString());
    if (execute) {
        setNoRecords(*query, true);
        query->execSql();
        setNoRecords(*query, false);
    } else {
        setNoRecords(*query, false);
        query->open();
    }
}

// m_rollingBack makes WillExecute log quietly. rollbackOnError false keeps a failing rollback from
// calling itself again. QScopedValueRollback restores the flag even when the rollback throws.
void TCoreDM::RollbackTransaction()
{
    std::unique_ptr<db::Query> query = NewQuery(false);
    query->setSql(kRollbackStatement);
    const QScopedValueRollback rollingBack(m_rollingBack, true);
    ExecDataSet(
        *query,
        {.remark = QStringLiteral("取消事务"), .logBefore = false, .rollbackOnError = false});
}

// With rebuild, the table is closed and its fields cleared, then it is filled in one of two ways.
// keepReadOnly, or no customize callback, copies the whole result. Otherwise only the structure is
// copied, customize runs on the closed table, and the rows are appended after it opens. Without
// rebuild, rows are appended to the existing table only when the result has any. A failure here
// triggers no rollback.
void TCoreDM::OpenSQLToTable(MemTable& table, const QString& statement, const LoadOptions& options)
{
    const widgets::WaitCursorScope busy;
    std::unique_ptr<db::Query> query = NewQuery(false);
    query->setSql(statement);
    ExecDataSet(*query, {.open = true, .rollbackOnError = false, .direct = options.direct});
    if (options.rebuild) {
        table.close();
        table.clearFields();
        if (!options.customize || options.keepReadOnly) {
            CopyResult(*query, table, options.keepReadOnly, false);
        } else {
            CopyResult(*query, table, false, true);
            options.customize(table);
            table.open();
            AppendRows(*query, table);
        }
    } else if (!query->isEmpty()) {
        AppendRows(*query, table);
    }
}

// Empty without an application instance.
QString TCoreDM::GetScriptText(int number) const
{
    auto* app = shell::TCvApplication::instance();
    return app ? app->GetScript(number) : QString();
}

// --- free operations ------------------------------------------------------------------

void ExecDataSet(db::Query& query, const ExecOptions& options)
{
    // The order is route, log, run. Without a data module nothing is routed and nothing is rolled
    // back. On any exception with rollbackOnError set, the script is logged quietly, the
    // transaction is rolled back, and the original exception is rethrown.
    const widgets::WaitCursorScope busy;
    TCoreDM* dm = CoreDM();
    QueryStateGuard guard(query);
    if (dm)
        dm->RouteQuery(query, query.sql());
    if (options.logBefore)
        LogExecution(query, options.level, options.remark);
    try {
        runStatement(query, options.open, options.direct);
    } catch (...) {
        if (options.rollbackOnError) {
            writeLogQuietly(options.level, QStringLiteral("回滚事物"),
                            BuildDebugScript(query) + QStringLiteral("\r\n备注:") + options.remark);
            if (dm)
                dm->RollbackTransaction();
        }
        throw;
    }
}

// Lines are joined with CRLF. With parameter parsing, each ":name" becomes "@Debug_name", declared
// and assigned above the statement. For example, "WHERE ID=:Id" with Integer Id 5 gives "DECLARE
// @Debug_Id Int", then "SET @Debug_Id =5", then "WHERE ID=@Debug_Id".
QString BuildDebugScript(const db::Query& query)
{
    QString statement;
    for (const QString& line : query.sqlLines())
        statement += line + QStringLiteral("\r\n");
    const QString header = QStringLiteral("--脚本:\r\n");
    if (!query.parseParameters())
        return header + statement;
    QString declarations;
    QString assignments;
    for (const db::Parameter& parameter : query.parameters()) {
        const QString variable = QStringLiteral("@Debug_") + parameter.name;
        statement.replace(QLatin1Char(':') + parameter.name, variable, Qt::CaseSensitive);
        declarations += declarationOf(variable, debugKindOf(parameter.type));
        assignments += assignmentOf(variable, parameter);
    }
    return header + declarations + assignments + statement;
}

void LogExecution(const db::Query& query, int level, const QString& remark)
{
    writeLog(level, QStringLiteral("执行详情"),
             BuildDebugScript(query) + QStringLiteral("\r\n备注:") + remark);
}

// structureOnly loads the fields without closing the table. Otherwise the table is closed and
// refilled. The fields become writable unless keepReadOnly is set.
void CopyResult(db::Query& query, MemTable& table, bool keepReadOnly, bool structureOnly)
{
    if (structureOnly) {
        table.loadStructure(query.records());
    } else {
        table.close();
        table.load(query.records());
    }
    if (!keepReadOnly)
        MakeFieldsWritable(table);
}

void AppendRows(db::Query& query, MemTable& table)
{
    table.appendRows(query.records());
}

void MakeFieldsWritable(MemTable& table)
{
    table.makeFieldsWritable();
}

// The start stage creates the module once and closing keeps it; any other stage destroys it.
void CoreDMStage(std::uint8_t stage)
{
    if (stage == shell::StageStart) {
        if (!g_coreDM)
            g_coreDM = std::make_unique<TCoreDM>();
        return;
    }
    if (stage == shell::StageClosing)
        return;
    g_coreDM.reset();
}

} // namespace cv::data
