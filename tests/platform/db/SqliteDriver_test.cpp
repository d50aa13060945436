// What only the embedded driver does: T-SQL procedure calls and rollback,
// the XML-to-rows function, shared host handles, declared column types.
#include "DbTestSupport.h"

#include "platform/abi/Exception.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteTypes.h"

#include <corvelian/Interfaces.h>

#include <QFile>

#include <atomic>
#include <thread>

#include <sqlite3.h>

using namespace cv::db;
using cv::FieldType;

namespace {

// Each test gets a new database file in its own temporary directory, opened through the SQLite
// provider's connection string.
class SqliteTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                         m_dir.filePath(QStringLiteral("t.db")));
        m_connection.open();
    }

    // Parameter parsing is on only when values are passed, so SQL without parameters is never
    // scanned for :names. Each pair sets its named parameter before the statement runs.
    void exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        Query q(&m_connection, !params.empty());
        q.setSql(sql);
        for (const auto& [name, value] : params)
            q.parameter(name).setValue(value);
        q.execSql();
    }

    // Same set-up as exec, but the query is opened and every row is collected through readAll.
    Rows select(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        Query q(&m_connection, !params.empty());
        q.setSql(sql);
        for (const auto& [name, value] : params)
            q.parameter(name).setValue(value);
        q.open();
        return readAll(q.records());
    }

    int count(const QString& table)
    {
        return select(QStringLiteral("SELECT count(*) FROM ") + table).at(0).at(0).toInt();
    }

    // Returns the exception that was caught. If nothing is thrown, it records a test failure and
    // returns an exception with an empty message so that the caller's checks still run.
    cv::Exception failure(const QString& sql,
                          const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        try {
            exec(sql, params);
        } catch (const cv::Exception& e) {
            return e;
        }
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return cv::Exception(QString());
    }

    // A procedure that logs the call, stores the document's rows and refuses
    // more than one row only after both writes.
    void createApplyProcedure()
    {
        exec(QStringLiteral("CREATE TABLE calls(operate INTEGER)"));
        exec(QStringLiteral("CREATE TABLE items(code TEXT, note TEXT)"));
        // The body refers to its parameters as :Operate and @xml, while they are declared as @XML
        // and @Operate. The call in ProcedureCallStoresItsWork fills both, so either prefix and
        // any letter case reach the declared parameter. Each Ie element's attrs JSON gives one
        // items row.
        exec(
            QStringLiteral(
                "INSERT INTO cv_procedures VALUES ('CVTestApply', '@XML,@Operate', :body)"),
            {{"body",
              QStringLiteral(
                  "INSERT INTO calls VALUES (:Operate);\n"
                  "INSERT INTO items SELECT json_extract(attrs, '$.VAA07'), "
                  "json_extract(attrs, '$.NOTE') FROM cv_xml_rows(@xml, '/Root/VDZ1/Ie');\n"
                  "SELECT cv_raise('每次只能申请一条') WHERE (SELECT count(*) FROM items) > 1;")}});
    }

    QTemporaryDir m_dir;
    Connection m_connection;
};

// The first Ie element's NOTE uses escaped entities. The second element has no NOTE, so
// json_extract returns NULL for it.
const QString kTwoRows = QStringLiteral(
    "<Root><VDZ1><Ie RecordID=\"1\" VAA07=\"张三\" NOTE=\"a&amp;b &lt;c&gt; &quot;q&quot;\"/>"
    "<Ie RecordID=\"2\" VAA07=\"李四\"/></VDZ1></Root>");
const QString kOneRow = QStringLiteral("<Root><VDZ1><Ie VAA07=\"王五\"/></VDZ1></Root>");

} // namespace

// The cv_procedures table does not exist here, yet the failure is still a statement error that
// names the procedure.
TEST_F(SqliteTest, UnknownProcedureIsAStatementError)
{
    const cv::Exception e = failure(QStringLiteral("EXEC NoSuchProc"));
    EXPECT_EQ(e.code(), kStatementError);
    EXPECT_TRUE(e.message().contains(QStringLiteral("NoSuchProc")));
}

TEST_F(SqliteTest, ProcedureCallStoresItsWork)
{
    // The name column is NOCASE, which lets "cvtestapply" below find CVTestApply.
    exec(QStringLiteral("CREATE TABLE cv_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "params TEXT, body TEXT)"));
    createApplyProcedure();
    // The leading "--UseSlave" line, the keyword execute, the dbo. prefix and the lower-case name
    // are all accepted. Positional arguments bind in declared order: :XML goes to @XML and :op
    // goes to @Operate.
    exec(QStringLiteral("--UseSlave\nexecute dbo.cvtestapply :XML, :op"),
         {{"XML", kOneRow}, {"op", 2}});
    EXPECT_EQ(select(QStringLiteral("SELECT operate FROM calls")), (Rows{{2}}));
    EXPECT_EQ(select(QStringLiteral("SELECT code, note FROM items")),
              (Rows{{QStringLiteral("王五"), QVariant()}}));

    // Named arguments may come in any order. With @XML = NULL, cv_xml_rows yields no rows, so only
    // calls grows.
    exec(QStringLiteral("EXEC CVTestApply @Operate = 3, @XML = NULL"));
    EXPECT_EQ(count(QStringLiteral("calls")), 2);
    // Three arguments for two declared parameters is a statement error.
    EXPECT_EQ(failure(QStringLiteral("EXEC CVTestApply NULL, 1, 2")).code(), kStatementError);
}

TEST_F(SqliteTest, ProcedureFailingHalfwayLeavesNothingBehind)
{
    exec(QStringLiteral("CREATE TABLE cv_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "params TEXT, body TEXT)"));
    createApplyProcedure();
    // kTwoRows stores two items, so cv_raise fires after both writes. The message is exactly the
    // raised text, and both tables are empty afterwards: the whole call is undone.
    const cv::Exception e =
        failure(QStringLiteral("Exec CVTestApply :XML, :op"), {{"XML", kTwoRows}, {"op", 1}});
    EXPECT_EQ(e.code(), kStatementError);
    EXPECT_EQ(e.message(), QStringLiteral("每次只能申请一条"));
    EXPECT_EQ(count(QStringLiteral("calls")), 0);
    EXPECT_EQ(count(QStringLiteral("items")), 0);

    // Inside a caller's transaction only the call is undone; the caller's
    // rollback then ends the rest.
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("INSERT INTO calls VALUES (9)"));
    failure(QStringLiteral("Exec CVTestApply :XML, :op"), {{"XML", kTwoRows}, {"op", 1}});
    // The row 9 written by the caller survives the failed call.
    EXPECT_EQ(select(QStringLiteral("SELECT operate FROM calls")), (Rows{{9}}));
    // Odd spacing and lower case are accepted. The rollback ends the caller's transaction, which
    // takes row 9 with it.
    exec(QStringLiteral("  if @@trancount > 0\n rollback   tran "));
    EXPECT_EQ(count(QStringLiteral("calls")), 0);
    // Without an open transaction it does nothing and does not fail.
    exec(QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRAN"));
    exec(QStringLiteral("INSERT INTO calls VALUES (5)"));
    exec(QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRAN"));
    // Each insert commits on its own outside a transaction, so row 5 stays in place.
    EXPECT_EQ(count(QStringLiteral("calls")), 1);
}

// A statement answering cv_return ends the body when it yields a row, as
// T-SQL's IF … RETURN; what ran before it commits.
TEST_F(SqliteTest, ProcedureReturnsEarlyOnACvReturnRow)
{
    exec(QStringLiteral("CREATE TABLE cv_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "params TEXT, body TEXT)"));
    exec(QStringLiteral("CREATE TABLE calls(step INTEGER)"));
    exec(QStringLiteral("INSERT INTO cv_procedures VALUES ('CVTestOnce', '@Done', :body)"),
         {{"body", QStringLiteral("INSERT INTO calls VALUES (1);\n"
                                  "SELECT 1 AS CV_RETURN WHERE :Done = 1;\n"
                                  "INSERT INTO calls VALUES (2);")}});
    // With Done = 1 the CV_RETURN row exists, so only step 1 is written.
    exec(QStringLiteral("EXEC CVTestOnce 1"));
    EXPECT_EQ(select(QStringLiteral("SELECT step FROM calls")), (Rows{{1}}));
    exec(QStringLiteral("EXEC CVTestOnce 0"));
    // ORDER BY rowid keeps insertion order: the first call's 1, then the second call's 1 and 2.
    EXPECT_EQ(select(QStringLiteral("SELECT step FROM calls ORDER BY rowid")),
              (Rows{{1}, {1}, {2}}));
}

// Two writers on one file: each call waits for the other's write lock on the
// busy time-out instead of failing with "database is locked".
TEST_F(SqliteTest, ConcurrentProcedureCallsWaitForEachOther)
{
    exec(QStringLiteral("CREATE TABLE cv_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "params TEXT, body TEXT)"));
    exec(QStringLiteral("CREATE TABLE saves(n INTEGER)"));
    // Reads before it writes, as the demo procedures do.
    exec(QStringLiteral("INSERT INTO cv_procedures VALUES ('Save', '', "
                        "'SELECT count(*) FROM saves; INSERT INTO saves VALUES (1)')"));
    constexpr int kCalls = 150;
    std::atomic<int> failures{0};
    // Each writer opens its own Connection on the same file, so the two threads compete for the
    // file's write lock rather than sharing one handle. Every exception is counted.
    const auto writer = [&] {
        Connection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                       m_dir.filePath(QStringLiteral("t.db")));
        connection.open();
        for (int i = 0; i < kCalls; ++i) {
            try {
                Query q(&connection, false);
                q.setSql(QStringLiteral("EXEC Save"));
                q.execSql();
            } catch (const cv::Exception&) {
                ++failures;
            }
        }
    };
    std::thread first(writer);
    std::thread second(writer);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    // 300 rows means every one of the 2 × 150 calls wrote its row.
    EXPECT_EQ(count(QStringLiteral("saves")), 2 * kCalls);
}

TEST_F(SqliteTest, ProcedureBodyMustDeclareWhatItUses)
{
    exec(QStringLiteral("CREATE TABLE cv_procedures(name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "params TEXT, body TEXT)"));
    exec(QStringLiteral("CREATE TABLE calls(operate INTEGER)"));
    // The body uses @b, which the parameter list '@a' does not declare.
    exec(QStringLiteral("INSERT INTO cv_procedures VALUES ('P', '@a', "
                        "'INSERT INTO calls VALUES (:a); INSERT INTO calls VALUES (@b)')"));
    const cv::Exception e = failure(QStringLiteral("EXEC P 1"));
    EXPECT_TRUE(e.message().contains(QStringLiteral("@b"))) << e.what();
    // The first insert, which uses the declared :a, leaves nothing behind either.
    EXPECT_EQ(count(QStringLiteral("calls")), 0);
}

TEST_F(SqliteTest, XmlRowsTurnElementsIntoRows)
{
    const Rows rows = select(QStringLiteral("SELECT ord, name, json_extract(attrs, '$.VAA07'), "
                                            "json_extract(attrs, '$.NOTE') "
                                            "FROM cv_xml_rows(:xml, '/Root/VDZ1/Ie')"),
                             {{"xml", kTwoRows}});
    // Each matching element gives one row: ord counts from 1, name is the element name, and attrs
    // holds the attributes as JSON with entities already decoded.
    EXPECT_EQ(rows, (Rows{{1, QStringLiteral("Ie"), QStringLiteral("张三"),
                           QStringLiteral("a&b <c> \"q\"")},
                          {2, QStringLiteral("Ie"), QStringLiteral("李四"), QVariant()}}));

    // A NULL document yields no rows instead of an error.
    EXPECT_TRUE(select(QStringLiteral("SELECT * FROM cv_xml_rows(NULL, '/Root')")).empty());
    const cv::Exception bad = failure(QStringLiteral("SELECT * FROM cv_xml_rows(:xml, '/Root')"),
                                      {{"xml", QStringLiteral("<Root><Ie></Root>")}});
    EXPECT_EQ(bad.code(), kStatementError);
    EXPECT_TRUE(bad.message().contains(QStringLiteral("XML parse error"))) << bad.what();
    // An unclosed predicate in the path is a path error, not a parse error.
    EXPECT_TRUE(failure(QStringLiteral("SELECT * FROM cv_xml_rows('<a/>', '/a[')"))
                    .message()
                    .contains(QStringLiteral("XML path error")));
    // Not well-formed XML, and the first value would win unseen.
    const cv::Exception twice = failure(
        QStringLiteral("SELECT * FROM cv_xml_rows(:xml, '/Root/Ie')"),
        {{"xml", QStringLiteral("<Root><Ie A=\"1\" VAA07=\"1\" B=\"2\" VAA07=\"9\"/></Root>")}});
    // A duplicated attribute is rejected with a message that names both the element and the
    // attribute.
    EXPECT_EQ(twice.message(), QStringLiteral("XML文档的元素Ie含有重复的属性VAA07。"));
}

namespace {

// A host connection object: ref-counted, answering only for ICVConnection.
class FakeHostConnection final : public corvelian::ICVConnection {
public:
    // Keeps the sqlite3 handle without owning it. refs is public so the tests can check that
    // references balance.
    explicit FakeHostConnection(sqlite3* db) : m_db(db) {}

    // Answers only for ICVConnection and ICVUnknown, adding a reference on success. Any other id
    // gets a null object and CV_E_NOINTERFACE.
    corvelian::CvStatus QueryInterface(const corvelian::CvGuid& iid, void** object) override
    {
        if (!(iid == corvelian::ICVConnection::iid() || iid == corvelian::ICVUnknown::iid())) {
            *object = nullptr;
            return corvelian::CV_E_NOINTERFACE;
        }
        AddRef();
        *object = this;
        return corvelian::CV_OK;
    }
    // AddRef and Release only count and never delete, since the object lives on the test's stack.
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    // The comma expression stores version 1 and then returns CV_OK.
    corvelian::CvStatus GetVersion(double* v) override { return *v = 1, corvelian::CV_OK; }
    corvelian::CvStatus GetName(corvelian::CvBStr* s) override { return text(s, u"conn"); }
    corvelian::CvStatus GetLastError(corvelian::CvBStr* s) override { return text(s, u""); }
    corvelian::CvStatus GetDriverName(corvelian::CvBStr* s) override { return text(s, u"SQLite"); }
    corvelian::CvStatus GetConnectionString(corvelian::CvBStr* s) override { return text(s, u""); }
    // Hands out the raw sqlite3 pointer as the native handle.
    corvelian::CvStatus GetNativeHandle(corvelian::CvHandle* h) override
    {
        *h = reinterpret_cast<corvelian::CvHandle>(m_db);
        return corvelian::CV_OK;
    }

    std::uint32_t refs = 1;

private:
    // Returns a newly allocated string of exactly the view's length through CvAllocStringLen.
    static corvelian::CvStatus text(corvelian::CvBStr* out, std::u16string_view value)
    {
        *out = corvelian::CvAllocStringLen(value.data(), std::uint32_t(value.size()));
        return corvelian::CV_OK;
    }
    sqlite3* m_db;
};

// Any other host object.
class FakeHostObject final : public corvelian::ICVUnknown {
public:
    // Refuses every interface. Its reference counts are fixed values because nothing is counted.
    corvelian::CvStatus QueryInterface(const corvelian::CvGuid&, void** object) override
    {
        *object = nullptr;
        return corvelian::CV_E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
};

// Closes the in-memory database when the test's unique_ptr goes away.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

} // namespace

TEST(SqliteAttach, SharesTheHostHandleWithoutClosingIt)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // The test, not the Connection, owns the handle and closes it at the end.
    const std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('host')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    FakeHostConnection host(raw);

    {
        Connection connection;
        connection.attach(&host);
        EXPECT_TRUE(connection.isConnected());
        Query q(&connection);
        q.setSql(QStringLiteral("INSERT INTO t SELECT v || '+module' FROM t"));
        q.execSql();
        // execute returns a record set that the query adopts. Ordering by v puts "host" before
        // "host+module".
        q.attachRecordSet(connection.execute(QStringLiteral("SELECT v FROM t ORDER BY v")));
        EXPECT_EQ(readAll(q.records()),
                  (Rows{{QStringLiteral("host")}, {QStringLiteral("host+module")}}));
        q.close();
        connection.detach();
        EXPECT_FALSE(connection.isConnected());
        // A count back at 1 shows that every reference taken while attached was released.
        EXPECT_EQ(host.refs, 1u);
    }
    // The handle is still the host's and still open.
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
}

TEST(SqliteAttach, RefusesObjectsThatAreNoConnection)
{
    FakeHostObject other;
    Connection connection;
    // A non-connection object and a null pointer must both fail with the same message and code.
    for (corvelian::ICVUnknown* object : {static_cast<corvelian::ICVUnknown*>(&other),
                                          static_cast<corvelian::ICVUnknown*>(nullptr)}) {
        try {
            connection.attach(object);
            ADD_FAILURE() << "attached";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Interface not supported"));
            EXPECT_EQ(e.code(), kNoInterface);
        }
    }
    // Neither failed attach leaves the connection attached.
    EXPECT_FALSE(connection.isAttached());
}

TEST(SqliteConnection, UnusableDatabasesAreConnectionErrors)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that is not a SQLite database.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A path inside a missing directory and the junk file must both fail as connection errors and
    // leave the connection closed.
    for (const QString& path :
         {dir.filePath(QStringLiteral("no/such/dir/x.db")), junk.fileName()}) {
        Connection connection(QStringLiteral("Provider=SQLite;Data Source=") + path);
        try {
            connection.open();
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code(), kConnectionError) << e.what();
        }
        EXPECT_FALSE(connection.isConnected());
    }

    Connection unconfigured;
    Query q(&unconfigured);
    q.setSql(QStringLiteral("SELECT 1"));
    // The lambda returns the thrown code, or 0 if opening succeeds. A connection without a
    // connection string must give kConnectionError.
    EXPECT_EQ(
        [&] {
            try {
                q.open();
            } catch (const cv::Exception& e) {
                return e.code();
            }
            return 0;
        }(),
        kConnectionError);
}

class SqliteLogin : public ::testing::Test {
protected:
    // Reads suser_sname(), the SQL Server function that the SQLite driver answers. The tests call
    // it on connections they never opened themselves, so opening the query connects them.
    static QVariant login(Connection& c)
    {
        Query q(&c, false);
        q.setSql(QStringLiteral("SELECT suser_sname()"));
        q.open();
        return q.records().value(0);
    }

    QTemporaryDir dir;
    // dir is declared before file and so is built first, which file's initializer needs.
    const QString file =
        QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("login.db"));
};

// The login of the connection string is what the database's procedures see
// as the acting user; a shared handle keeps the login of its owner.
TEST_F(SqliteLogin, KnowsItsLoginAsSqlServerDoes)
{
    Connection nobody(file);
    // With no User ID in the connection string, the login is NULL.
    EXPECT_TRUE(login(nobody).isNull());
    Connection approver(file + QStringLiteral(";User ID=1021"));
    EXPECT_EQ(login(approver), QVariant(QStringLiteral("1021")));

    // The attached connection shares approver's handle and so reports approver's login, 1021.
    FakeHostConnection host(reinterpret_cast<sqlite3*>(approver.nativeHandle()));
    Connection attached;
    attached.attach(&host);
    EXPECT_EQ(login(attached), QVariant(QStringLiteral("1021")));
    // nobody still sees NULL, so the login belongs to each connection and not to the file.
    EXPECT_TRUE(login(nobody).isNull()) << "each connection has its own";
}

// Signing in on an open connection switches the login in place (the same
// handle, no second reading of the schema); a closed one takes it at open.
TEST_F(SqliteLogin, SignsInWithoutReconnecting)
{
    Connection open(file);
    open.open();
    const std::uintptr_t handle = open.nativeHandle();
    open.signIn(QStringLiteral("1021"));
    // The same handle after signIn shows that the connection was not reopened.
    EXPECT_EQ(open.nativeHandle(), handle);
    EXPECT_EQ(login(open), QVariant(QStringLiteral("1021")));
    // signIn also rewrites User ID in the connection string.
    EXPECT_EQ(connectionStringValue(open.connectionString(), QStringLiteral("User ID")),
              QStringLiteral("1021"));

    Connection closed(file + QStringLiteral(";User ID=1001"));
    // On a closed connection signIn only replaces 1001 with 1022. The first open then takes 1022.
    closed.signIn(QStringLiteral("1022"));
    EXPECT_FALSE(closed.isConnected());
    EXPECT_EQ(login(closed), QVariant(QStringLiteral("1022")));
}

TEST(SqliteConnection, ReadModeNeitherCreatesNorWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ro.db"));
    Connection missing(QStringLiteral("Provider=SQLite;Mode=Read;Data Source=") + path);
    // In read mode, a missing file makes open fail without the file being created.
    EXPECT_THROW(missing.open(), cv::Exception);
    EXPECT_FALSE(QFile::exists(path));

    Connection writer(QStringLiteral("Provider=SQLite;Data Source=") + path);
    Query create(&writer, false);
    create.setSql(QStringLiteral("CREATE TABLE t(a)"));
    // execSql runs without an explicit open and creates the file through the writing connection.
    create.execSql();
    Connection reader(QStringLiteral("Provider=SQLite;Mode=Read;Data Source=") + path);
    Query insert(&reader, false);
    insert.setSql(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The table now exists, but a read-mode connection still refuses to write to it.
    EXPECT_THROW(insert.execSql(), cv::Exception);
}

TEST(SqliteTypes, DeclaredTypesMapToFieldTypes)
{
    struct Case {
        const char* declared;
        FieldType type;
        int size;
    };
    // Matching ignores case. Size comes from the parentheses, with the scale for DECIMAL (6 from
    // (18, 6)) and the length for strings. MAX turns a string type into a memo. TEXT and VARBINARY
    // get size 0, UNIQUEIDENTIFIER gets 38, and "UNSIGNED BIG INT" becomes LargeInt.
    const Case cases[] = {
        {"INT", FieldType::Integer, 0},
        {"integer", FieldType::Integer, 0},
        {"BIGINT", FieldType::LargeInt, 0},
        {"SMALLINT", FieldType::SmallInt, 0},
        {"TINYINT", FieldType::Byte, 0},
        {"BIT", FieldType::Boolean, 0},
        {"BOOLEAN", FieldType::Boolean, 0},
        {"FLOAT", FieldType::Float, 0},
        {"double precision", FieldType::Float, 0},
        {"MONEY", FieldType::Currency, 0},
        {"DECIMAL(18, 6)", FieldType::BCD, 6},
        {"NUMERIC", FieldType::BCD, 0},
        {"DATE", FieldType::Date, 0},
        {"TIME", FieldType::Time, 0},
        {"DATETIME", FieldType::DateTime, 0},
        {"TIMESTAMP", FieldType::DateTime, 0},
        {"VARCHAR(20)", FieldType::String, 20},
        {"NVARCHAR(50)", FieldType::WideString, 50},
        {"CHAR(2)", FieldType::FixedChar, 2},
        {"VARCHAR(MAX)", FieldType::Memo, 0},
        {"NVARCHAR(max)", FieldType::WideMemo, 0},
        {"TEXT", FieldType::WideString, 0},
        {"BLOB", FieldType::Blob, 0},
        {"VARBINARY(16)", FieldType::Blob, 0},
        {"IMAGE", FieldType::Blob, 0},
        {"UNIQUEIDENTIFIER", FieldType::Guid, 38},
        {"UNSIGNED BIG INT", FieldType::LargeInt, 0},
    };
    for (const Case& c : cases) {
        const cv::FieldDef def =
            fieldFromDeclaredType(QStringLiteral("f"), QString::fromUtf8(c.declared));
        EXPECT_EQ(def.type, c.type) << c.declared;
        EXPECT_EQ(def.size, c.size) << c.declared;
    }
}

TEST_F(SqliteTest, ExpressionColumnsTakeTheirTypeFromTheFirstRow)
{
    Query q(&m_connection, false);
    q.setSql(QStringLiteral("SELECT 1 AS i, 2.5 AS r, 'x' AS s, x'00' AS b, NULL AS n"));
    q.open();
    // Columns without a declared type take their type from the first row's value: integer gives
    // LargeInt, real gives Float, text gives WideString and blob gives Blob. A NULL falls back to
    // WideString.
    const FieldType expected[] = {FieldType::LargeInt, FieldType::Float, FieldType::WideString,
                                  FieldType::Blob, FieldType::WideString};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.records().column(i).type, expected[i]) << i;
}
