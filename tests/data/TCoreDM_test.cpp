/*
 * Exercises the core data module that the fixture starts: its stage lifecycle, how RunStatement,
 * OpenSQLToTable and ExecDataSet log, roll back and report a failure, how debug scripts restate
 * parameter values, and how statements ending in "--UseSlave" are routed to a second connection
 * and handed back afterwards. The tests observe the module through the host's log entries, fault
 * rules that can refuse or merely watch host operations, and direct queries on the host's SQLite
 * database or a second one. Most tests call startCoreDM first; the rollback-failure test instead
 * starts the host with the primary connection left unconfigured.
 */
#include "common/CoreDMFixture.h"

#include "platform/abi/Exception.h"
#include "platform/db/DbError.h"
#include "platform/widgets/WaitCursor.h"

#include <QGuiApplication>

#include <optional>

using namespace cv;
using namespace cv::data;

namespace {

class CoreDMTest : public cv::test::CoreDMFixture {};

// startCoreDM has already run the start stage, so a second start must keep the same module;
// closing keeps it too, and only stop clears the global.
TEST_F(CoreDMTest, StageZeroTwiceCreatesOneDataModule)
{
    TCoreDM& dm = startCoreDM();
    CoreDMStage(shell::StageStart);
    EXPECT_EQ(CoreDM(), &dm);
    CoreDMStage(shell::StageClosing);
    EXPECT_EQ(CoreDM(), &dm);
    CoreDMStage(shell::StageStop);
    EXPECT_EQ(CoreDM(), nullptr);
}

TEST_F(CoreDMTest, AFailingStatementIsLoggedThenRolledBackAndItsErrorReachesTheCaller)
{
    TCoreDM& dm = startCoreDM();
    try {
        // The statement goes to a table that does not exist, so SQLite rejects it and the error
        // code is kStatementError.
        dm.RunStatement(nullptr, QStringLiteral("INSERT INTO Missing VALUES (1)"), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), db::kStatementError);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: Missing"))) << e.what();
    }
    const auto& entries = host.log().entries();
    // Five entries in order: execution detail, the SQL, the failure, the rollback detail and the
    // rollback statement.
    ASSERT_EQ(entries.size(), 5u);
    struct Expected {
        int level;
        const char* title;
        const char* textStart;
    };
    const Expected expected[] = {
        {0, "执行详情", "--脚本:\r\nINSERT INTO Missing VALUES (1)\r\n\r\n备注:"},
        {4, "SQL执行", "INSERT INTO Missing VALUES (1)"},
        {5, "SQL执行失败", "错误ID:-2147217900\r\n来源:SQLite\r\n描述:"},
        {0, "回滚事物", "--脚本:\r\nINSERT INTO Missing VALUES (1)\r\n\r\n备注:"},
        {4, "SQL执行", "IF @@TRANCOUNT>0 ROLLBACK TRAN"},
    };
    // Only text prefixes are compared, because the remark and the error description that follow
    // are not fixed.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].source, QStringLiteral("CoreDm")) << i;
        EXPECT_EQ(entries[i].level, expected[i].level) << i;
        EXPECT_EQ(entries[i].title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_TRUE(entries[i].text.startsWith(QString::fromUtf8(expected[i].textStart)))
            << i << ": " << entries[i].text.toStdString();
    }
}

TEST_F(CoreDMTest, AnOpenTransactionIsRolledBackAfterAFailure)
{
    TCoreDM& dm = startCoreDM();
    hostSql(QStringLiteral("CREATE TABLE T (A INT)"));
    // BEGIN opens a transaction on the module's own connection, so the next insert stays
    // uncommitted until it is committed or rolled back.
    dm.RunStatement(nullptr, QStringLiteral("BEGIN"), true);
    dm.RunStatement(nullptr, QStringLiteral("INSERT INTO T VALUES (1)"), true);
    // Two values for the single column make the statement fail and trigger the rollback.
    EXPECT_THROW(dm.RunStatement(nullptr, QStringLiteral("INSERT INTO T VALUES ('x', 2)"), true),
                 Exception);
    // Seen from the module's own connection: the row is gone, no transaction is open.
    MemTable table;
    dm.OpenSQLToTable(table, QStringLiteral("SELECT * FROM T"));
    EXPECT_EQ(table.recordCount(), 0);
    // SQLite refuses BEGIN inside an open transaction, so a successful BEGIN proves the failure
    // left none open; the rollback afterwards only cleans up.
    EXPECT_NO_THROW(dm.RunStatement(nullptr, QStringLiteral("BEGIN"), true));
    dm.RollbackTransaction();
}

// A host that stops taking log entries once a statement has failed: the
// rollback still runs and the caller reads the database's error.
TEST_F(CoreDMTest, ARefusedLogOnTheFailurePathNeitherSkipsTheRollbackNorHidesTheError)
{
    TCoreDM& dm = startCoreDM();
    hostSql(QStringLiteral("CREATE TABLE T (A INT)"));
    dm.RunStatement(nullptr, QStringLiteral("BEGIN"), true);
    dm.RunStatement(nullptr, QStringLiteral("INSERT INTO T VALUES (1)"), true);
    bool failed = false;
    // Returning true refuses the operation; once the failure entry has been seen the flag latches,
    // so every later WriteLog is refused, including the rollback's entries.
    host.state().faults->setRule([&failed](const QString& operation, const QString& title) {
        failed = failed || title == QStringLiteral("SQL执行失败");
        return failed && operation == QStringLiteral("WriteLog");
    });
    try {
        dm.RunStatement(nullptr, QStringLiteral("INSERT INTO T VALUES ('x', 2)"), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), db::kStatementError);
        EXPECT_TRUE(e.message().contains(QStringLiteral("values were supplied"))) << e.what();
    }
    EXPECT_TRUE(failed);
    host.state().faults->setRule(nullptr);
    // Read through the host's database rather than the module, so the check does not depend on the
    // module's own state.
    EXPECT_TRUE(database->run(QStringLiteral("SELECT * FROM T")).rows.empty());
    EXPECT_NO_THROW(dm.RunStatement(nullptr, QStringLiteral("BEGIN"), true)); // none left open
    dm.RollbackTransaction();
}

TEST_F(CoreDMTest, StatementsShowTheModulesWaitCursorWhileTheyRun)
{
    TCoreDM& dm = startCoreDM();
    widgets::InstallWaitCursor(QCursor(Qt::BusyCursor));
    std::optional<Qt::CursorShape> during;
    // The rule only watches: at the SQL entry it records the override cursor and returns false, so
    // nothing is refused.
    host.state().faults->setRule([&during](const QString&, const QString& title) {
        if (title == QStringLiteral("SQL执行") && QGuiApplication::overrideCursor())
            during = QGuiApplication::overrideCursor()->shape();
        return false;
    });
    MemTable table;
    dm.OpenSQLToTable(table, QStringLiteral("SELECT 1 AS A"));
    widgets::ResetWaitCursor();
    EXPECT_EQ(during, Qt::BusyCursor);
    // After the reset no override cursor may remain, so the module must have removed its cursor
    // once the statement finished.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CoreDMTest, QueriesCarryTheConnectionsTimeOutOnlyThroughNewQuery)
{
    TCoreDM& dm = startCoreDM();
    dm.ADOConnection1().setCommandTimeout(7);
    // NewQuery copies the connection's timeout into the query; a query built directly on the
    // connection keeps the default of 30.
    EXPECT_EQ(dm.NewQuery(false)->commandTimeout(), 7);
    // What a script query is: a plain query on the connection.
    EXPECT_EQ(db::Query(&dm.ADOConnection1(), true).commandTimeout(), 30);
}

TEST_F(CoreDMTest, AProcedureThatFailsHalfwayLeavesNothing)
{
    TCoreDM& dm = startCoreDM();
    hostSql(QStringLiteral("CREATE TABLE T (A TEXT)"));
    hostSql(QStringLiteral("CREATE TABLE IF NOT EXISTS cv_procedures(name TEXT PRIMARY KEY "
                           "COLLATE NOCASE, params TEXT, body TEXT)"));
    // The stored body inserts the parameter and then raises, so the insert has already run when
    // the error comes.
    hostSql(QStringLiteral("INSERT INTO cv_procedures VALUES ('SaveT', '@XML', "
                           "'INSERT INTO T VALUES (:XML); SELECT cv_raise(''申请已审批'');')"));
    auto query = dm.NewQuery(true);
    query->setSql(QStringLiteral("Exec SaveT :XML"));
    query->parameter(u"XML").setValue(QStringLiteral("<Root/>"));
    try {
        ExecDataSet(*query);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("申请已审批"))) << e.what();
    }
    // The table is empty, so the insert made before the raise was rolled back along with the rest
    // of the procedure.
    EXPECT_TRUE(database->run(QStringLiteral("SELECT * FROM T")).rows.empty());
    // The rollback entry carries the debug script, which restates the XML parameter's value.
    EXPECT_TRUE(coreLog()
                    .filter(QStringLiteral("回滚事物|"))
                    .first()
                    .contains(QStringLiteral("SET @Debug_XML = '<Root/>'")));
}

TEST_F(CoreDMTest, BuildDebugScriptRestatesParameters)
{
    struct Case {
        const char* name;
        const char* sql;
        bool parse;
        FieldType type;
        QVariant value;
        const char* expected;
    };
    // String values double their quotes, integer and float values follow "=" with no space, NULL
    // is written out, a boolean gets no DECLARE, and with parsing off ':x' stays literal text.
    const Case cases[] = {
        {"string", "Exec CVDoctorMedicationApply :XML", true, FieldType::String,
         QStringLiteral("<Root a=\"it's\"/>"),
         "--脚本:\r\nDECLARE @Debug_XML VARCHAR(8000)\r\nSET @Debug_XML = '<Root a=\"it''s\"/>'"
         "\r\nExec CVDoctorMedicationApply @Debug_XML\r\n"},
        {"integer", "Exec P :operate", true, FieldType::Integer, QVariant(1),
         "--脚本:\r\nDECLARE @Debug_operate Int\r\nSET @Debug_operate =1\r\nExec P "
         "@Debug_operate\r\n"},
        {"null integer", "Exec P :n", true, FieldType::Integer, QVariant(),
         "--脚本:\r\nDECLARE @Debug_n Int\r\nSET @Debug_n = NULL\r\nExec P @Debug_n\r\n"},
        {"boolean", "Exec P :b", true, FieldType::Boolean, QVariant(true),
         "--脚本:\r\nSET @Debug_b = 'True'\r\nExec P @Debug_b\r\n"},
        {"float", "Exec P :f", true, FieldType::Float, QVariant(2.5),
         "--脚本:\r\nDECLARE @Debug_f numeric(18, 6)\r\nSET @Debug_f =2.5\r\nExec P @Debug_f\r\n"},
        {"no parsing", "select ':x'", false, FieldType::Unknown, QVariant(),
         "--脚本:\r\nselect ':x'\r\n"},
        {"parsing without parameters", "select 1", true, FieldType::Unknown, QVariant(),
         "--脚本:\r\nselect 1\r\n"},
    };
    TCoreDM& dm = startCoreDM();
    for (const Case& c : cases) {
        auto query = dm.NewQuery(c.parse);
        query->setSql(QString::fromUtf8(c.sql));
        // Only the first parameter is set; the cases without parameters keep the statement text
        // unchanged.
        if (!query->parameters().empty()) {
            query->parameters()[0].type = c.type;
            query->parameters()[0].value = c.value;
        }
        EXPECT_EQ(BuildDebugScript(*query), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST_F(CoreDMTest, OpenSQLToTableRebuildsOrAppends)
{
    TCoreDM& dm = startCoreDM();
    hostSql(QStringLiteral("CREATE TABLE Drug (BBY01 INT, BBY05 VARCHAR(40))"));
    hostSql(QStringLiteral("INSERT INTO Drug VALUES (1, '阿莫西林'), (2, '头孢克肟')"));

    MemTable table;
    // keepReadOnly keeps the computed column's read-only flag; the default call below clears it.
    dm.OpenSQLToTable(table, QStringLiteral("SELECT BBY01, BBY05, BBY01 * 2 AS Twice FROM Drug"),
                      {.keepReadOnly = true});
    ASSERT_EQ(table.fieldCount(), 3);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_TRUE(table.fieldDef(2).readOnly); // a computed column, kept read-only
    table.first();
    EXPECT_EQ(table.asString(QStringLiteral("BBY05")), QStringLiteral("阿莫西林"));

    dm.OpenSQLToTable(table, QStringLiteral("SELECT BBY01, BBY05, BBY01 * 2 AS Twice FROM Drug"));
    EXPECT_FALSE(table.fieldDef(2).readOnly);

    // Rebuild off appends rows and keeps the structure; an empty result changes nothing.
    dm.OpenSQLToTable(table, QStringLiteral("SELECT 3, '布洛芬', 6"), {.rebuild = false});
    EXPECT_EQ(table.recordCount(), 3);
    dm.OpenSQLToTable(table, QStringLiteral("SELECT * FROM Drug WHERE 0"), {.rebuild = false});
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(table.fieldCount(), 3);

    // Rebuild on with an empty result: the result's columns and no rows.
    dm.OpenSQLToTable(table, QStringLiteral("SELECT BBY05 FROM Drug WHERE 0"));
    EXPECT_EQ(table.fieldCount(), 1);
    EXPECT_EQ(table.recordCount(), 0);
}

TEST_F(CoreDMTest, OpenSQLToTableWithACustomizeStepAddsFieldsBeforeTheRows)
{
    TCoreDM& dm = startCoreDM();
    MemTable table;
    // The customize step runs after the result's fields are defined and before rows are added, so
    // every row carries FCheck, left null.
    dm.OpenSQLToTable(table, QStringLiteral("SELECT 1 AS A UNION ALL SELECT 2"),
                      {.customize = [](MemTable& t) {
                          t.addField(FieldDef{QStringLiteral("FCheck"), FieldType::Integer});
                      }});
    EXPECT_EQ(table.fieldCount(), 2);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_TRUE(table.isNull(QStringLiteral("FCheck")));
}

TEST_F(CoreDMTest, MissingScriptsFailAtTheStoreAndStatementsAreNeverSniffed)
{
    TCoreDM& dm = startCoreDM();
    try {
        // An unknown script number throws from the script store with the number in the message.
        dm.GetScriptText(987654);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("脚本[987654]不存在."));
    }
    // A statement that merely mentions such words is a statement.
    MemTable table;
    // The text inside the statement's string literals must not be read as an error, and the row
    // must load normally.
    dm.OpenSQLToTable(table, QStringLiteral("SELECT '药品不存在' AS Note, '为空' AS Empty"));
    table.first();
    EXPECT_EQ(table.asString(QStringLiteral("Note")), QStringLiteral("药品不存在"));
}

TEST_F(CoreDMTest, MarkedStatementsRunOnTheSecondConnectionWhenTheHostHasOne)
{
    host::HostDatabase second(
        host::HostDatabase::sqliteConnectionString(dir.filePath(QStringLiteral("second.db"))));
    for (auto* connection : {&database->connection(), &second.connection()}) {
        db::Query q(connection, false);
        q.setSql(QStringLiteral("CREATE TABLE Marker (Name TEXT)"));
        q.execSql();
    }
    hostSql(QStringLiteral("INSERT INTO Marker VALUES ('primary')"));
    {
        db::Query q(&second.connection(), false);
        q.setSql(QStringLiteral("INSERT INTO Marker VALUES ('second')"));
        q.execSql();
    }
    struct Case {
        const char* name;
        double libraryVersion;
        bool offerSecond;
        const char* expected;
    };
    // Routing needs both a library version of at least 3.0 and a second connection offered by the
    // host; otherwise the marked statement reads the primary.
    const Case cases[] = {
        {"version 3.0 with a second connection", 3.0, true, "second"},
        {"version 2.9", 2.9, true, "primary"},
        {"no second connection", 3.0, false, "primary"},
    };
    for (const Case& c : cases) {
        // The application is recreated for each case so the module reads the new version and
        // connection setting when it starts.
        shell::TCvApplication::destroyInstance();
        shell::TCvApplication::createInstance();
        host.config().libraryVersion = c.libraryVersion;
        host.state().secondConnection =
            c.offerSecond ? second.connectionObject() : ComPtr<corvelian::ICVUnknown>();
        TCoreDM& dm = startCoreDM();
        MemTable table;
        dm.OpenSQLToTable(table, QStringLiteral("SELECT Name FROM Marker --UseSlave"));
        EXPECT_EQ(table.asString(0), QString::fromUtf8(c.expected)) << c.name;
        // An unmarked statement always reads the primary, whichever case is set.
        dm.OpenSQLToTable(table, QStringLiteral("SELECT Name FROM Marker"));
        EXPECT_EQ(table.asString(0), QStringLiteral("primary")) << c.name;
    }
}

TEST_F(CoreDMTest, TheQueryGetsItsConnectionBackAfterRouting)
{
    host::HostDatabase second(
        host::HostDatabase::sqliteConnectionString(dir.filePath(QStringLiteral("second.db"))));
    host.state().secondConnection = second.connectionObject();
    TCoreDM& dm = startCoreDM();
    ASSERT_TRUE(dm.HasOwnSlaveConnection());

    auto query = dm.NewQuery(false);
    query->setSql(QStringLiteral("SELECT 1 --UseSlave"));
    // The routed query must point at the module's connection again after it runs, and also after
    // it fails.
    ExecDataSet(*query, {.open = true, .logBefore = false, .rollbackOnError = false});
    EXPECT_EQ(query->connection(), &dm.ADOConnection1());
    query->setSql(QStringLiteral("SELECT * FROM Nothing --UseSlave"));
    EXPECT_THROW(ExecDataSet(*query, {.open = true, .logBefore = false, .rollbackOnError = false}),
                 Exception);
    EXPECT_EQ(query->connection(), &dm.ADOConnection1());

    // A query on a third connection is never rerouted.
    db::Connection third(
        host::HostDatabase::sqliteConnectionString(dir.filePath(QStringLiteral("third.db"))));
    db::Query own(&third, false);
    own.setSql(QStringLiteral("CREATE TABLE OnlyHere (A INT) --UseSlave"));
    // The table is created on the third connection itself; the later SELECT finds it only because
    // the marker did not reroute the query.
    ExecDataSet(own, {.logBefore = false, .rollbackOnError = false});
    EXPECT_EQ(own.connection(), &third);
    own.setSql(QStringLiteral("SELECT * FROM OnlyHere --UseSlave"));
    EXPECT_NO_THROW(ExecDataSet(own, {.open = true, .logBefore = false, .rollbackOnError = false}));
}

TEST_F(CoreDMTest, AFailingRollbackReplacesTheError)
{
    host::HostDatabase second(
        host::HostDatabase::sqliteConnectionString(dir.filePath(QStringLiteral("second.db"))));
    host.state().secondConnection = second.connectionObject();
    // The module is created through the lifecycle callback but not configured, so its primary
    // connection is never set up.
    app().RegisterLifecycleCallback(CoreDMStage);
    startHost();
    TCoreDM& dm = *CoreDM(); // primary connection never configured
    auto query = dm.NewQuery(false);
    // The marked statement runs on the second connection and fails there; the rollback that
    // follows goes to the unconfigured primary.
    query->setSql(QStringLiteral("DELETE FROM Nothing --UseSlave"));
    try {
        ExecDataSet(*query, {.remark = QStringLiteral("删除")});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The connection error from the failed rollback is what reaches the caller, not the
        // statement error.
        EXPECT_EQ(e.code(), db::kConnectionError) << e.what();
    }
}

TEST_F(CoreDMTest, OnlyALostConnectionClosesIt)
{
    TCoreDM& dm = startCoreDM();
    const db::DbError statement{db::kStatementError, QStringLiteral("SQLite"),
                                QStringLiteral("constraint failed")};
    // A statement error leaves the connection open and posts no progress notice.
    dm.ADOConnection1ExecuteComplete(&statement);
    EXPECT_TRUE(dm.ADOConnection1().isConnected());
    EXPECT_TRUE(host.state().progress.empty());

    const db::DbError lost{db::kConnectionError, QStringLiteral("ODBC"),
                           QStringLiteral("连接已断开")};
    // A lost connection closes it, posts one progress notice of kind 4 and logs the failure with
    // the error's source and text.
    dm.ADOConnection1ExecuteComplete(&lost);
    EXPECT_FALSE(dm.ADOConnection1().isConnected());
    ASSERT_EQ(host.state().progress.size(), 1u);
    EXPECT_EQ(host.state().progress[0].kind, 4);
    EXPECT_EQ(coreLog().last(),
              QStringLiteral("SQL执行失败|错误ID:-2147467259\r\n来源:ODBC\r\n描述:连接已断开"));

    // A null error adds no log entry, so the count stays at two.
    dm.ADOConnection1ExecuteComplete(nullptr);
    EXPECT_EQ(coreLog().size(), 2);
}

TEST_F(CoreDMTest, AttachConnectionSharesTheHostConnectionOrRefusesOtherObjects)
{
    TCoreDM& dm = startCoreDM();
    hostSql(QStringLiteral("CREATE TABLE Shared (A INT)"));
    hostSql(QStringLiteral("INSERT INTO Shared VALUES (42)"));
    // Attaching the host's connection object lets the module read the tables the host created.
    dm.AttachConnection(database->connectionObject().get());
    MemTable table;
    dm.OpenSQLToTable(table, QStringLiteral("SELECT A FROM Shared"));
    EXPECT_EQ(table.asInteger(0), 42);

    auto notAConnection = host.application();
    try {
        // An object that is not a connection is refused, and the message is passed through from
        // the interface query.
        dm.AttachConnection(notAConnection.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interface not supported"));
    }
}

} // namespace
