// The module's data module: the connection to the hospital database, an
// optional second connection for statements marked "--UseSlave", and the one
// execution path of every statement with its diagnostics.
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/memtable/MemTable.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvelian {
struct ICVUnknown;
}

namespace cv::data {

// How ExecDataSet runs a query. The defaults are those of a form's save: run
// without records, log the statement before, roll back on error.
struct ExecOptions {
    bool open = false;           // open a record set instead of executing
    int level = 0;               // host log level of the statement entries
    QString remark = {};         // appended to the logged statement
    bool logBefore = true;       // log the statement before it runs
    bool rollbackOnError = true; // roll back an open transaction on failure
    bool direct = false;         // run on the connection itself, not the query's command
};

// How OpenSQLToTable loads a statement's rows into a table.
struct LoadOptions {
    bool keepReadOnly = false; // keep the driver's read-only flags (else every field is writable)
    bool rebuild = true;       // replace structure and rows (else append rows)
    bool direct = false;       // run on the connection itself
    // Adjusts the rebuilt structure before the rows arrive (rebuild only).
    std::function<void(MemTable&)> customize = {};
};

class TCoreDM : public QObject {
    Q_OBJECT
public:
    TCoreDM();
    ~TCoreDM() override;

    db::Connection& ADOConnection1() { return m_connection; }
    db::Connection& SlaveConnection() { return *m_slave; }
    bool HasOwnSlaveConnection() const { return m_ownSlave != nullptr; }
    db::Query& queDataSet1() { return m_queDataSet1; }
    db::Query& queDataSet2() { return m_queDataSet2; }
    db::Query& queCommand() { return m_queCommand; }

    // ADOConnection1 works on the host's connection object from now on.
    void AttachConnection(corvelian::ICVUnknown* connectionObject);
    // The module's own execution handlers on ADOConnection1; removed while the
    // host shares its connection (it logs its own statements).
    void AttachExecutionHandlers();
    void RemoveExecutionHandlers();

    // A new query on ADOConnection1 with its command time-out; the caller owns it.
    std::unique_ptr<db::Query> NewQuery(bool parseParameters) const;
    void RunStatement(db::Query* query, const QString& statement, bool execute);
    void RollbackTransaction();
    void OpenSQLToTable(MemTable& table, const QString& statement, const LoadOptions& options = {});
    QString GetScriptText(int number) const;

    // Puts the query on SlaveConnection when its text holds "--UseSlave" and
    // on ADOConnection1 otherwise; queries on other connections stay put.
    void RouteQuery(db::Query& query, const QString& statement);

    void ADOConnection1WillExecute(const QString& commandText);
    void ADOConnection1ExecuteComplete(const db::DbError* error);

private:
    void DataModuleCreate();
    void AttachSecondConnection();

    db::Connection m_connection;
    db::Query m_queDataSet2;
    db::Query m_queDataSet1;
    db::Query m_queCommand;
    std::unique_ptr<db::Connection> m_ownSlave;
    db::Connection* m_slave = &m_connection;
    bool m_rollingBack = false;
};

// The data module while the module is bound to the host (null otherwise).
TCoreDM* CoreDM();
// The data module; raises "数据模块尚未创建." outside the module's lifetime.
TCoreDM& RequireCoreDM();

// The single place where the module executes or opens a query.
void ExecDataSet(db::Query& query, const ExecOptions& options = {});
QString BuildDebugScript(const db::Query& query);
void LogExecution(const db::Query& query, int level, const QString& remark);
void CopyResult(db::Query& query, MemTable& table, bool keepReadOnly, bool structureOnly);
void AppendRows(db::Query& query, MemTable& table);
void MakeFieldsWritable(MemTable& table);

// Lifecycle callback: stage 0 creates CoreDM once, stage 2 keeps it, any
// other stage frees it.
void CoreDMStage(std::uint8_t stage);

} // namespace cv::data
