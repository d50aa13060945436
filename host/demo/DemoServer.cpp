/*
 * Copies the demo onto a PostgreSQL server. The SQLite demo is first built in a temporary folder.
 * Its schema text is translated to the server's types, with the SQLite triggers stripped. Inside
 * one server transaction, writeServerDemo drops the earlier demo tables, creates the schema,
 * copies every table's rows except the procedure store, and moves identity sequences past the
 * copied keys. It then runs the server's function, constraint, procedure and grant files and makes
 * a login role per demo user. Any failure rolls the server back and is reported with a common
 * prefix.
 */
#include "DemoServer.h"

#include "DemoDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace cv::host {

namespace {

// Tables whose rows stay behind: the SQLite procedures' bodies mean nothing
// to the server, whose procedures are functions of its own.
bool copiesRows(const QString& table)
{
    // The comparison ignores case because schemaTables returns names as they are spelled in the
    // schema.
    return table.compare(QLatin1String("cv_procedures"), Qt::CaseInsensitive) != 0;
}

const QStringList& serverFiles()
{
    // These files run in this order, after the rows are copied. grants.sql must come before
    // createLogins, which grants the cv_users role that file creates.
    static const QStringList files = {
        QStringLiteral("server/functions.sql"),
        QStringLiteral("server/constraints.sql"),
        QStringLiteral("server/procedures/CVDoctorMedicationApply.sql"),
        QStringLiteral("server/procedures/CVOperationApproval.sql"),
        QStringLiteral("server/procedures/CvDocMedApply_VFK1_Edit.sql"),
        QStringLiteral("server/grants.sql"),
    };
    return files;
}

void run(db::Connection& connection, const QString& text)
{
    db::Query query(&connection, false);
    query.setSql(text);
    query.execSql();
}

db::RecordSet& open(db::Query& query, const QString& text)
{
    query.setSql(text);
    query.open();
    return query.records();
}

// The demo's tables and nothing else may be in the way. (Names are read as
// text: the PostgreSQL driver leaks a little describing information_schema's
// own name type.)
void dropEarlierDemo(db::Connection& server, const QStringList& tables)
{
    db::Query query(&server, false);
    db::RecordSet& existing =
        open(query, QStringLiteral("SELECT CAST(table_name AS text) FROM information_schema.tables "
                                   "WHERE table_schema = current_schema() ORDER BY table_name"));
    // Every table of the current schema must be one the demo schema creates; a single other table
    // aborts the call before anything is dropped.
    QStringList foreign;
    for (; !existing.atEnd(); existing.next()) {
        const QString name = existing.value(0).toString();
        if (!tables.contains(name, Qt::CaseInsensitive))
            foreign << name;
    }
    if (!foreign.isEmpty())
        throw Exception(
            QStringLiteral("数据库中有不属于演示数据库的表（%1），不能在其中创建演示数据库。")
                .arg(foreign.join(QStringLiteral("、"))));
    // Drops run in reverse creation order with CASCADE, so a table created after one it references
    // is dropped first.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        run(server, QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(*it));
}

void copyRows(db::Connection& from, db::Connection& to, const QString& table)
{
    db::Query select(&from, false);
    // The column list comes from the SQLite result, so both sides must name the same columns. For
    // three columns the statement reads INSERT INTO t (a, b, c) VALUES (:p0, :p1, :p2).
    db::RecordSet& rows = open(select, QStringLiteral("SELECT * FROM %1").arg(table));
    QStringList columns, markers;
    for (int i = 0; i < rows.columnCount(); ++i) {
        columns << rows.column(i).name;
        markers << QStringLiteral(":p%1").arg(i);
    }
    db::Query insert(&to);
    insert.setSql(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
    for (; !rows.atEnd(); rows.next()) {
        for (int i = 0; i < rows.columnCount(); ++i) {
            db::Parameter& p = insert.parameter(QStringLiteral("p%1").arg(i));
            // Each parameter takes the SQLite column's type as well as its value, both set again
            // for every row before execSql.
            p.type = rows.column(i).type;
            p.value = rows.value(i);
        }
        insert.execSql();
    }
}

// Identity columns continue after the copied keys.
void continueIdentities(db::Connection& server)
{
    db::Query query(&server, false);
    db::RecordSet& identities = open(
        query, QStringLiteral("SELECT CAST(table_name AS text), CAST(column_name AS text) "
                              "FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
    // The statements are gathered first and run afterwards, so the catalogue result is read to its
    // end before the connection runs anything else.
    QStringList statements;
    for (; !identities.atEnd(); identities.next()) {
        const QString table = identities.value(0).toString();
        const QString column = identities.value(1).toString();
        // setval with false makes the given value the next one handed out: with keys up to 12 the
        // next insert gets 13, and an empty table starts at 1.
        statements << QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                     "coalesce(max(%2), 0) + 1, false) FROM %1")
                          .arg(table, column);
    }
    for (const QString& statement : statements) {
        db::Query step(&server, false);
        open(step, statement);
    }
}

// A role per demo user, member of cv_users (created by grants.sql).
void createLogins(db::Connection& server)
{
    // Each role is named by the employee id, such as "1001". The role is created only when
    // missing, but the grant runs every time, so a rebuild still succeeds where roles remain from
    // an earlier demo.
    for (const DemoUser& user : demoUsers())
        run(server, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                                   "rolname = '%1') THEN CREATE ROLE \"%1\" LOGIN; END IF; "
                                   "GRANT cv_users TO \"%1\"; END $$")
                        .arg(user.employeeId));
}

void writeServerDemo(db::Connection& local, db::Connection& server)
{
    // The schema is translated from the compiled-in SQLite text rather than read back from the
    // built file.
    const QString schema = serverSchema(demoResourceText(QStringLiteral("sql/schema.sql")));
    const QStringList tables = schemaTables(schema);
    // PostgreSQL's DDL is transactional, so a failure also restores the dropped tables.
    run(server, QStringLiteral("BEGIN"));
    try {
        dropEarlierDemo(server, tables);
        run(server, schema);
        // Tables are copied in the order the schema creates them.
        for (const QString& table : tables)
            if (copiesRows(table))
                copyRows(local, server, table);
        continueIdentities(server);
        for (const QString& file : serverFiles())
            run(server, demoResourceText(file));
        createLogins(server);
        run(server, QStringLiteral("COMMIT"));
    } catch (const Exception&) {
        try {
            run(server, QStringLiteral("ROLLBACK"));
        } catch (const Exception&) {
            // The first error says what went wrong; an unusable connection
            // rolls the transaction back by itself.
        }
        // The original exception is rethrown after the rollback attempt.
        throw;
    }
}

} // namespace

QString serverSchema(const QString& sqliteSchema)
{
    // The replacements run in order over the whole text. The patterns are case-sensitive, so only
    // upper-case keywords are translated: "NAME NVARCHAR(40) COLLATE NOCASE" becomes "NAME
    // VARCHAR(40)".
    static const std::pair<QRegularExpression, QString> differences[] = {
        {QRegularExpression(QStringLiteral(R"(\bINTEGER\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)")),
         QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {QRegularExpression(QStringLiteral(R"(\bDATETIME\b)")), QStringLiteral("TIMESTAMP(0)")},
        {QRegularExpression(QStringLiteral(R"(\bNVARCHAR\()")), QStringLiteral("VARCHAR(")},
        {QRegularExpression(QStringLiteral(R"(\bMONEY\b)")), QStringLiteral("NUMERIC(19, 4)")},
        {QRegularExpression(QStringLiteral(R"(\s+COLLATE\s+NOCASE\b)")), QString()},
        // SQLite's triggers; the server's own are in server/constraints.sql.
        {QRegularExpression(QStringLiteral(R"(\bCREATE\s+TRIGGER\b.*?\bEND\s*;[ \t]*\n?)"),
                            QRegularExpression::DotMatchesEverythingOption),
         QString()},
    };
    QString schema = sqliteSchema;
    for (const auto& [pattern, replacement] : differences)
        schema.replace(pattern, replacement);
    return schema;
}

QStringList schemaTables(const QString& schema)
{
    // Returns names in the order of their CREATE TABLE, matched regardless of case; only bare
    // word-character names are captured.
    static const QRegularExpression table(QStringLiteral(R"(\bCREATE\s+TABLE\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = table.globalMatch(schema); it.hasNext();)
        tables << it.next().captured(1);
    return tables;
}

void buildServerDemo(const QString& connectionString)
{
    try {
        // The folder and the SQLite file are deleted when the scope ends. local is declared after
        // dir, so it is closed before the folder goes.
        QTemporaryDir dir;
        if (!dir.isValid())
            throw Exception(QStringLiteral("无法创建临时文件夹：%1").arg(dir.errorString()));
        const QString path = dir.filePath(QStringLiteral("demo.db"));
        // Building the SQLite demo runs its constraint triggers, so the copied rows have already
        // passed those checks.
        buildDemoDatabase(path);
        db::Connection local(QStringLiteral("Provider=SQLite;Data Source=") + path +
                             QStringLiteral(";Mode=Read"));
        local.open();
        db::Connection server(connectionString);
        server.open();
        writeServerDemo(local, server);
    } catch (const Exception& e) {
        // Every error from building, opening or copying gets the same prefix and keeps its code.
        throw Exception(QStringLiteral("在数据库服务器上创建演示数据库失败：%1").arg(e.message()),
                        e.code());
    }
}

} // namespace cv::host
