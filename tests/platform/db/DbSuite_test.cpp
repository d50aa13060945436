// Behaviour every driver shows, run once per driver.
#include "DbTestSupport.h"

#include "platform/abi/Exception.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QRegularExpression>

#include <optional>

using namespace cv::db;
using cv::FieldType;

namespace {

// Repeats a phrase of Chinese text with punctuation, '&' and angle brackets until it reaches at
// least 9000 characters, more than the 8000 the insert below declares as the parameter size.
QString longChineseText()
{
    QString text;
    while (text.size() < 9000)
        text += QStringLiteral("医生用药申请管理，围手术期审批；处方审核 & <ok> ");
    return text;
}

// Returns the cv::Exception that f throws, so the test can inspect its code and message. If
// nothing is thrown, it records a failure and returns an exception with an empty message so the
// test can continue; other exception types propagate.
template <class F> cv::Exception thrownBy(F&& f)
{
    try {
        f();
    } catch (const cv::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no cv::Exception thrown";
    return cv::Exception(QString());
}

} // namespace

TEST_P(DbTest, NamedParametersBindByNameIncludingRepeats)
{
    exec(createTable(QStringLiteral("t(id INTEGER, name VARCHAR(20))")));
    Query insert(m_connection.get());
    // The parameters are listed in a different order from the columns and set by name on each
    // pass, so binding must follow names, not positions.
    insert.setSql(QStringLiteral("INSERT INTO t(name, id) VALUES (:name, :id)"));
    for (const auto& [id, name] :
         {std::pair{1, "一"}, std::pair{101, "百零一"}, std::pair{7, "七"}}) {
        insert.parameter(u"ID").setValue(id); // names compare without case
        insert.parameter(u"name").setValue(QString::fromUtf8(name));
        insert.execSql();
    }

    Query q(m_connection.get());
    // ':id' occurs twice, while ':commented' sits in a line comment and ':literal' in a quoted
    // string, so exactly one parameter is found and setting it once fills both places.
    q.setSql(QStringLiteral("SELECT name FROM t\r\n"
                            "WHERE id = :id OR id = :id + 100 -- :commented is not one\r\n"
                            "  AND name <> ':literal' ORDER BY id"));
    ASSERT_EQ(q.parameters().size(), 1u);
    q.parameter(u"id").setValue(1);
    q.open();
    // With :id = 1, rows 1 and 101 (1 + 100) match and row 7 does not.
    EXPECT_EQ(readAll(q.records()), (Rows{{QStringLiteral("一")}, {QStringLiteral("百零一")}}));
}

TEST_P(DbTest, NullParametersStoreNullAndReadBackAsNull)
{
    exec(createTable(QStringLiteral("t(id INTEGER, n INTEGER, s VARCHAR(20), d DATE)")));
    Query insert(m_connection.get());
    insert.setSql(QStringLiteral("INSERT INTO t VALUES (1, :n, :s, :d)"));
    // Each parameter is given a type but no value, and it must still be bound as a typed null
    // rather than left out.
    insert.parameter(u"n").type = FieldType::Integer;
    insert.parameter(u"s").type = FieldType::String;
    insert.parameter(u"d").type = FieldType::Date;
    insert.execSql(); // every value still null

    Query q(m_connection.get());
    // The WHERE clause finds the row only if all three columns hold NULL, and cellKind then checks
    // that they read back as null rather than as zero or empty.
    q.setSql(QStringLiteral("SELECT n, s, d FROM t WHERE n IS NULL AND s IS NULL AND d IS NULL"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q.records().cellKind(i), cv::CellKind::Null) << i;
}

TEST_P(DbTest, LongChineseTextRoundTrips)
{
    exec(createTable(QStringLiteral("t(id INTEGER, body TEXT)")));
    const QString text = longChineseText();
    Query insert(m_connection.get());
    insert.setSql(QStringLiteral("INSERT INTO t VALUES (1, :body)"));
    // The declared size is below the text's length, yet the whole text must be stored.
    insert.parameter(u"body").size = 8000;
    insert.parameter(u"body").setValue(text);
    insert.execSql();

    Query q(m_connection.get());
    // The long text is bound a second time as a comparison parameter. textValue yields UTF-8 bytes
    // that must decode back to the same string.
    q.setSql(QStringLiteral("SELECT body FROM t WHERE body = :body"));
    q.parameter(u"body").setValue(text);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    const std::string_view utf8 = q.records().textValue(0);
    EXPECT_EQ(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), text);
}

TEST_P(DbTest, ColumnsCarryTypesAndValues)
{
    exec(createTable(QStringLiteral("t(i INTEGER, b BIGINT, s VARCHAR(20), r DOUBLE PRECISION, "
                                    "d DATE, x %1)")
                         .arg(blobType())));
    Query insert(m_connection.get());
    insert.setSql(QStringLiteral("INSERT INTO t VALUES (:i, :b, :s, :r, :d, :x)"));
    insert.parameter(u"i").setValue(42);
    insert.parameter(u"b").setValue(Q_INT64_C(9000000000));
    insert.parameter(u"s").setValue(QStringLiteral("张三"));
    insert.parameter(u"r").setValue(1.5);
    insert.parameter(u"d").setValue(QDate(2024, 3, 5));
    insert.parameter(u"x").setValue(QByteArray("\x00\xff", 2));
    insert.execSql();

    Query q(m_connection.get(), false);
    q.setSql(QStringLiteral("SELECT i, b, s, r, d, x FROM t"));
    q.open();
    RecordSet& rs = q.records();
    ASSERT_EQ(rs.columnCount(), 6);
    EXPECT_EQ(rs.column(0).type, FieldType::Integer);
    EXPECT_EQ(rs.column(1).type, FieldType::LargeInt);
    // A VARCHAR may come back as a narrow or a wide string depending on the driver, but its
    // declared size and name must survive either way.
    EXPECT_TRUE(rs.column(2).type == FieldType::String ||
                rs.column(2).type == FieldType::WideString);
    EXPECT_EQ(rs.column(2).size, 20);
    EXPECT_EQ(rs.column(2).name, QStringLiteral("s"));
    EXPECT_EQ(rs.column(3).type, FieldType::Float);
    EXPECT_EQ(rs.column(4).type, FieldType::Date);
    // SQLite's ODBC driver reports BLOB as fixed binary.
    EXPECT_TRUE(rs.column(5).type == FieldType::Blob || rs.column(5).type == FieldType::Bytes);

    EXPECT_EQ(rs.intValue(0), 42);
    EXPECT_EQ(rs.intValue(1), Q_INT64_C(9000000000));
    EXPECT_EQ(rs.value(2).toString(), QStringLiteral("张三"));
    EXPECT_DOUBLE_EQ(rs.realValue(3), 1.5);
    // Only the date prefix is compared, so any time part after it is allowed.
    EXPECT_TRUE(rs.value(4).toString().startsWith(QStringLiteral("2024-03-05")));
    const auto blob = rs.blobValue(5);
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()),
              (std::vector<std::uint8_t>{0x00, 0xff}));
    // After the single row, next reaches the end.
    rs.next();
    EXPECT_TRUE(rs.atEnd());
    EXPECT_FALSE(q.isEmpty()); // it had a row
}

// A floating-point value read as an integer is cut towards zero and, beyond the 64-bit
// range, held at its end (as SQLite does), never converted out of range.
TEST_P(DbTest, FloatsBeyondTheIntegerRangeReadAsTheRangesEnds)
{
    exec(createTable(QStringLiteral("t(id INTEGER, r DOUBLE PRECISION)")));
    // 1e300 and -1e300 must read as INT64_MAX and INT64_MIN, and -2.75 must read as -2, not -3.
    exec(QStringLiteral("INSERT INTO t VALUES (1, 1e300), (2, -1e300), (3, -2.75)"));
    Query q(m_connection.get(), false);
    q.setSql(QStringLiteral("SELECT r FROM t ORDER BY id"));
    q.open();
    RecordSet& rs = q.records();
    for (std::int64_t expected : {INT64_MAX, INT64_MIN, std::int64_t(-2)}) {
        ASSERT_FALSE(rs.atEnd());
        EXPECT_EQ(rs.intValue(0), expected);
        rs.next();
    }
}

TEST_P(DbTest, StatementErrorsCarryTheStatementNumberAndKeepTheConnection)
{
    // The primary key makes a second insert of id 1 a constraint violation. The loop covers a
    // missing table, a duplicate key and a syntax error, each expected as kStatementError.
    exec(createTable(QStringLiteral("t(id INTEGER PRIMARY KEY)")));
    exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    for (const char* sql :
         {"INSERT INTO missing_table VALUES (1)", "INSERT INTO t VALUES (1)", "SELEC nonsense"}) {
        SCOPED_TRACE(sql);
        const cv::Exception e = thrownBy([&] { exec(QString::fromUtf8(sql)); });
        EXPECT_EQ(e.code(), kStatementError);
        EXPECT_FALSE(e.message().isEmpty());
    }
    const cv::Exception missing =
        thrownBy([&] { exec(QStringLiteral("INSERT INTO missing_table VALUES (1)")); });
    // The missing table's name must appear in the message, so the driver's text is passed on. The
    // connection stays up and still holds the one row inserted before.
    EXPECT_TRUE(missing.message().contains(QStringLiteral("missing_table"))) << missing.what();
    EXPECT_TRUE(m_connection->isConnected());
    EXPECT_EQ(select(QStringLiteral("SELECT count(*) FROM t")).at(0).at(0).toInt(), 1);
}

// The second row overflows while the rows are read (SQLite) or while the
// statement runs (PostgreSQL): a statement error either way, which does not
// cost the connection.
TEST_P(DbTest, ErrorsWhileReadingRowsAreStatementErrors)
{
    // The first row yields 1. The second takes abs of the smallest 64-bit value, written as
    // -9223372036854775807 - 1 because the positive literal would itself overflow, and that result
    // has no 64-bit value.
    const cv::Exception e = thrownBy([&] {
        select(QStringLiteral("SELECT abs(x) FROM (SELECT 1 AS x UNION ALL "
                              "SELECT -9223372036854775807 - 1) t"));
    });
    EXPECT_EQ(e.code(), kStatementError) << e.what();
    EXPECT_FALSE(e.message().isEmpty());
    EXPECT_TRUE(m_connection->isConnected());
    EXPECT_EQ(select(QStringLiteral("SELECT 1")).at(0).at(0).toInt(), 1);
}

TEST_P(DbTest, NotificationsSurroundEveryCommandAndReportItsError)
{
    std::vector<QString> events;
    std::optional<DbError> lastError;
    // The handlers append to events, so the order and count of calls can be checked below.
    m_connection->setWillExecute([&](const QString& text) { events.push_back("will:" + text); });
    m_connection->setExecuteComplete([&](const DbError* error) {
        events.push_back(error ? QStringLiteral("failed") : QStringLiteral("done"));
        if (error)
            lastError = *error;
    });

    exec(createTable(QStringLiteral("t(id INTEGER)")));
    const cv::Exception e = thrownBy([&] { exec(QStringLiteral("SELECT * FROM nowhere")); });

    // Two commands give four events: the CREATE announced and then done, and the failing SELECT
    // announced with its exact text and then failed.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("will:CREATE")));
    EXPECT_EQ(events[1], QStringLiteral("done"));
    EXPECT_EQ(events[2], QStringLiteral("will:SELECT * FROM nowhere"));
    EXPECT_EQ(events[3], QStringLiteral("failed"));
    ASSERT_TRUE(lastError);
    EXPECT_EQ(lastError->number, kStatementError);
    // The handler receives the same description the exception carries, plus a non-empty source.
    EXPECT_EQ(lastError->description, e.message());
    EXPECT_FALSE(lastError->source.isEmpty());

    // Removed handlers are not called any more.
    m_connection->setWillExecute({});
    m_connection->setExecuteComplete({});
    exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(events.size(), 4u);
}

TEST_P(DbTest, AHandlerMayCloseTheConnectionAndTheNextCommandReconnects)
{
    // What the data module does on a lost connection, here on any error.
    m_connection->setExecuteComplete([&](const DbError* error) {
        if (error)
            m_connection->close();
    });
    // Closing the connection inside the handler must not swallow the exception. Afterwards
    // isConnected is false, and the next select must reopen the connection by itself.
    EXPECT_THROW(exec(QStringLiteral("SELECT * FROM nowhere")), cv::Exception);
    EXPECT_FALSE(m_connection->isConnected());
    EXPECT_EQ(select(QStringLiteral("SELECT 1")).at(0).at(0).toInt(), 1);
}

TEST_P(DbTest, OpenRefusesStatementsWithoutRows)
{
    exec(createTable(QStringLiteral("t(id INTEGER)")));
    Query q(m_connection.get());
    q.setSql(QStringLiteral("INSERT INTO t VALUES (1)"));
    // open needs a statement that returns rows; an INSERT is refused with kStatementError and the
    // query stays closed.
    EXPECT_EQ(thrownBy([&] { q.open(); }).code(), kStatementError);
    EXPECT_FALSE(q.isOpen());

    q.setSql(QStringLiteral("SELECT id FROM t"));
    ExecuteOptions options;
    // With NoRecords set, open refuses even a SELECT; clearing the options lets it open again.
    options.set(ExecuteOption::NoRecords);
    q.setExecuteOptions(options);
    EXPECT_THROW(q.open(), cv::Exception);
    q.setExecuteOptions({});
    q.open();
    EXPECT_TRUE(q.isOpen());
}

TEST_P(DbTest, DirectResultsAttachToAQueryWithoutParameterBinding)
{
    exec(createTable(QStringLiteral("t(id INTEGER, tag VARCHAR(20))")));
    exec(QStringLiteral("INSERT INTO t VALUES (1, 'a:b')"));
    Query q(m_connection.get());
    // execute runs the text directly on the connection, so ':b' inside the literal is never
    // treated as a parameter. attachRecordSet gives that result to the query, which then counts as
    // open.
    q.attachRecordSet(m_connection->execute(QStringLiteral("SELECT tag FROM t WHERE tag = 'a:b'")));
    ASSERT_TRUE(q.isOpen());
    EXPECT_EQ(readAll(q.records()), (Rows{{QStringLiteral("a:b")}}));

    // Attaching a second result replaces the first; a result with no rows leaves the query empty
    // and already at its end.
    q.attachRecordSet(m_connection->execute(QStringLiteral("SELECT tag FROM t WHERE id = 2")));
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.records().atEnd());
}

// Every DbTest runs once per listed backend, and backendName names each instance.
INSTANTIATE_TEST_SUITE_P(Drivers, DbTest,
                         testing::Values(Backend::Sqlite, Backend::OdbcSqlite,
                                         Backend::OdbcPostgres),
                         backendName);

// Losing the server is something only a client/server database can show.
class ServerDbTest : public DbTest {};

TEST_P(ServerDbTest, LostConnectionIsAConnectionErrorAndTheNextCommandReconnects)
{
    // A second connection built from the same string terminates this session's server process by
    // its pid.
    Connection killer(m_connection->connectionString());
    const QString pid = select(QStringLiteral("SELECT pg_backend_pid()")).at(0).at(0).toString();
    killer.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));

    const cv::Exception e = thrownBy([&] { select(QStringLiteral("SELECT 1")); });
    // The dead session must report kConnectionError, not kStatementError, so a caller can tell a
    // lost server from a bad statement.
    EXPECT_EQ(e.code(), kConnectionError) << e.what();

    // What the data module does on that number: close; the next command reconnects.
    m_connection->close();
    EXPECT_EQ(select(QStringLiteral("SELECT 1")).at(0).at(0).toInt(), 1);
}

TEST_P(ServerDbTest, UnreachableServerIsAConnectionError)
{
    QString text = m_connection->connectionString();
    // Port 1 replaces the real port so that open fails with kConnectionError and the connection
    // stays closed.
    text.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    Connection unreachable(text);
    EXPECT_EQ(thrownBy([&] { unreachable.open(); }).code(), kConnectionError);
    EXPECT_FALSE(unreachable.isConnected());
}

// The module's T-SQL on a server that is not SQL Server: the procedure call
// and the conditional rollback in their portable forms, result columns
// spelled as the statement spells them.
TEST_P(ServerDbTest, ModuleStatementsReachAServerThatIsNotSqlServer)
{
    exec(QStringLiteral("CREATE TEMP TABLE saved(doc TEXT, n INT)"));
    // For a negative n the function raises an error whose message is built from n, so the second
    // call's expected text is known exactly.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION cv_dialect_save(doc TEXT, n INT) RETURNS void "
                        "LANGUAGE plpgsql AS $$ BEGIN "
                        "IF n < 0 THEN RAISE EXCEPTION '保存失败：%', n; END IF; "
                        "INSERT INTO saved VALUES (doc, n); END $$"));
    Query call(m_connection.get());
    // The T-SQL Exec form with named parameters must reach this server as a call it accepts, with
    // :XML and :N bound by name.
    call.setSql(QStringLiteral("Exec dbo.cv_dialect_save :XML, :N"));
    call.parameter(u"XML").setValue(QStringLiteral("<Root><Ie a=\"甲\"/></Root>"));
    call.parameter(u"N").setValue(1);
    call.execSql();
    call.parameter(u"N").setValue(-2);
    const cv::Exception refused = thrownBy([&] { call.execSql(); });
    EXPECT_EQ(refused.code(), kStatementError);
    // The message is the server's raised text alone, with the driver's wrapping removed.
    EXPECT_EQ(refused.message(), QStringLiteral("保存失败：-2"));

    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("INSERT INTO saved VALUES ('undone', 2)"));
    // The first statement rolls back the open transaction, undoing the 'undone' row.
    exec(QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRAN"));
    exec(QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRAN")); // none open: nothing to do

    Query q(m_connection.get(), false);
    // PostgreSQL folds unquoted names to lower case, yet the columns must come back spelled
    // SavedDoc and N. Only the row from the successful call remains.
    q.setSql(QStringLiteral("SELECT doc AS SavedDoc, N FROM saved"));
    q.open();
    EXPECT_EQ(q.records().column(0).name, QStringLiteral("SavedDoc"));
    EXPECT_EQ(q.records().column(1).name, QStringLiteral("N"));
    EXPECT_EQ(readAll(q.records()), (Rows{{QStringLiteral("<Root><Ie a=\"甲\"/></Root>"), 1}}));
    exec(QStringLiteral("DROP FUNCTION cv_dialect_save"));
}

// Only the PostgreSQL ODBC backend runs these server tests.
INSTANTIATE_TEST_SUITE_P(Drivers, ServerDbTest, testing::Values(Backend::OdbcPostgres),
                         backendName);

// Statements people write into the host's stores (report sections, searches)
// run read-only: one statement that reads, or nothing runs at all.
TEST_P(DbTest, ReadOnlyQueriesRunOneReadingStatementOnly)
{
    exec(createTable(QStringLiteral("t(id INTEGER)")));
    exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    for (const QString& sql :
         {QStringLiteral("DELETE FROM t"), QStringLiteral("SELECT 1; DELETE FROM t"),
          QStringLiteral("SELECT 1 AS one;\nDROP TABLE t")}) {
        SCOPED_TRACE(sql.toStdString());
        Query q(m_connection.get(), false);
        // Each statement either writes or hides a write after a read. With read-only set, both
        // open and execSql must refuse it before anything runs, as the unchanged count shows.
        q.setReadOnly(true);
        q.setSql(sql);
        EXPECT_EQ(thrownBy([&] { q.open(); }).code(), kStatementError);
        EXPECT_EQ(thrownBy([&] { q.execSql(); }).code(), kStatementError);
    }
    EXPECT_EQ(select(QStringLiteral("SELECT count(*) FROM t")).at(0).at(0).toInt(), 1);

    Query reading(m_connection.get());
    reading.setReadOnly(true);
    // A leading comment and a trailing semicolon do not count as another statement, so this single
    // read runs and binds its parameter.
    reading.setSql(QStringLiteral("-- how many\nSELECT count(*) FROM t WHERE id = :id;"));
    reading.parameter(u"id").setValue(1);
    reading.open();
    EXPECT_EQ(reading.records().value(0).toInt(), 1);
}
