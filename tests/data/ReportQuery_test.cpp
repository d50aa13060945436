// Script queries through the host package "CV.System": the reference host's
// own package on its script store, and a scripted package where the test
// needs to see the request or choose the answer.
#include "common/CoreDMFixture.h"

#include "data/ReportQuery.h"

#include "host/system/ScriptStore.h"
#include "host/system/SystemPackage.h"
#include "platform/abi/ComObject.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/text/Hex.h"

using namespace cv;
using namespace cv::data;
using namespace corvelian;

namespace {

// Records the request and answers what the test sets.
class ScriptedPackage : public ComObject<ICVExtention> {
public:
    // Each getter answers a fixed value with CV_OK, so the host sees a named, initialised package;
    // the tests only look at what Execute records.
    CvStatus CV_CALL GetVersion(double* v) override { return *v = 1, CV_OK; }
    CvStatus CV_CALL GetName(CvBStr* n) override { return *n = nullptr, CV_OK; }
    CvStatus CV_CALL GetLastError(CvBStr* t) override { return *t = nullptr, CV_OK; }
    CvStatus CV_CALL GetModuleHandle(CvHandle* h) override { return *h = 0, CV_OK; }
    CvStatus CV_CALL GetInitialized(CvWordBool* i) override { return *i = CV_TRUE, CV_OK; }
    CvStatus CV_CALL CreateObject(ICVUnknown**, std::int32_t, const char16_t*,
                                  std::int32_t*) override
    {
        return CV_E_NOTIMPL;
    }
    // The text argument is in and out: the request arrives in it and the scripted answer goes back
    // through the same string, so the request must be read before assignWide overwrites it.
    CvStatus CV_CALL Execute(std::int32_t code, std::int32_t param, CvBStr* text,
                             std::int32_t* result) override
    {
        lastCode = code;
        lastParam = param;
        request = fromWide(*text);
        assignWide(text, answer);
        *result = resultCode;
        return CV_OK;
    }

    int lastCode = 0;
    int lastParam = 0;
    QString request;
    QString answer;
    // Starts at 1, the result that lets the caller load the answer; tests set 0 or 2 to see that
    // nothing is loaded.
    int resultCode = 1;
};

// Builds an answer in the form the report code parses: the statement travels as hex after "$SQL=",
// and any further CRLF-separated lines are name=value parameters.
QString sqlLine(const QString& statement)
{
    return QStringLiteral("$SQL=") + text::textToHex(statement);
}

// Names come back in definition order, so comparing the lists also checks column order.
QStringList fieldNames(const MemTable& table)
{
    QStringList names;
    for (const FieldDef& def : table.fieldDefs())
        names << def.name;
    return names;
}

class ReportQueryTest : public cv::test::CoreDMFixture {
protected:
    // Creates the script tables, points the host's script lookup at this database and installs the
    // reference package, so scripts added with addScript can be run through "CV.System" unless a
    // test replaces it.
    void SetUp() override
    {
        CoreDMFixture::SetUp();
        startCoreDM();
        hostSql(QStringLiteral(
            "CREATE TABLE cv_scripts (id INTEGER PRIMARY KEY, code TEXT UNIQUE, name TEXT NOT "
            "NULL, body TEXT NOT NULL)"));
        hostSql(QStringLiteral(
            "CREATE TABLE cv_script_params (script_id INTEGER NOT NULL, ord INTEGER NOT NULL, "
            "name TEXT NOT NULL, caption TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'text', "
            "default_value TEXT, PRIMARY KEY (script_id, ord))"));
        // The lambda copies the database pointer, and the lookup reads the body of the given
        // script number from cv_scripts.
        host.state().scriptSource = [db = database](int number) {
            return host::scriptBody(*db, number);
        };
        host::SystemPackage::install(host.state(), database);
        // A table with rows and a field no script returns.
        table.defineFields({{QStringLiteral("OLD"), FieldType::Integer}});
        table.open();
        table.append();
        table.setValue(0, 42);
        table.post();
    }

    void addScript(int id, const QString& code, const QString& body)
    {
        db::Query insert(&database->connection(), true);
        // The name column is NOT NULL, so a fixed placeholder fills it.
        insert.setSql(QStringLiteral("INSERT INTO cv_scripts VALUES (:id, :code, 'n', :body)"));
        insert.parameter(u"id").setValue(id);
        insert.parameter(u"code").setValue(code);
        insert.parameter(u"body").setValue(body);
        insert.execSql();
    }

    // Replaces the reference package under the same key, so every later report call reaches this
    // object; the host's map holds the ComPtr, and the reference is only for setting answers and
    // reading what Execute recorded.
    ScriptedPackage& scriptPackage()
    {
        auto* package = new ScriptedPackage;
        host.state().packages.insert(QStringLiteral("CV.System"), ComPtr<ICVExtention>(package));
        return *package;
    }

    // Matches the state SetUp leaves: the single field OLD and one row.
    void expectTableUnchanged() const
    {
        EXPECT_EQ(fieldNames(table), QStringList{QStringLiteral("OLD")});
        EXPECT_EQ(table.recordCount(), 1);
    }

    MemTable table;
};

TEST_F(ReportQueryTest, LoadsAScriptWithChineseTextByteForByteAndRebuildsTheTable)
{
    hostSql(QStringLiteral("CREATE TABLE Drug (id INTEGER, name TEXT)"));
    hostSql(QStringLiteral("INSERT INTO Drug VALUES (1, '阿莫西林'), (2, '布洛芬')"));
    const QString body =
        QStringLiteral("SELECT id AS ID, name AS NAME FROM Drug WHERE name = '阿莫西林'");
    addScript(5, QStringLiteral("CV.Test.1"), body);

    // Opens script 5 with no extra lines and no dialog; the table is rebuilt from the result's
    // columns, so OLD is gone and ID and NAME replace it.
    Report_Query::OpenScriptById(&table, 5, QString(), true);
    EXPECT_EQ(fieldNames(table), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asString(QStringLiteral("NAME")), QStringLiteral("阿莫西林"));

    QString answer;
    // With the second argument true the whole answer comes back, statement still hex-encoded; the
    // test expects the hex run named in its own message.
    Report_Query::FetchScript(5, true, true, QString(), answer);
    EXPECT_TRUE(answer.contains(QStringLiteral("B0A2C4AACEF7C1D6"))) << "code page 936 bytes";
    QString statement;
    // With the second argument false only the decoded statement comes back, and it must equal the
    // stored body exactly.
    Report_Query::FetchScript(5, false, true, QString(), statement);
    EXPECT_EQ(statement, body);
}

TEST_F(ReportQueryTest, RequestCarriesTheNoDialogMarkerInItsPlace)
{
    ScriptedPackage& package = scriptPackage();
    package.resultCode = 0;
    struct Case {
        const char* name;
        std::function<void()> call;
        QString request;
    };
    QString unused;
    // The open path appends the marker after the caller's lines and still adds CRLF when there are
    // none ("" becomes "\r\n##NoDialog=1"); the fetch path puts it first; with the dialog allowed
    // no marker is added.
    const Case cases[] = {
        {"open, no dialog", [&] { Report_Query::OpenScriptById(&table, 7, QString(), true); },
         QStringLiteral("\r\n##NoDialog=1")},
        {"open, no dialog, lines",
         [&] { Report_Query::OpenScriptById(&table, 7, QStringLiteral("A=1"), true); },
         QStringLiteral("A=1\r\n##NoDialog=1")},
        {"open, dialog",
         [&] { Report_Query::OpenScriptById(&table, 7, QStringLiteral("A=1"), false); },
         QStringLiteral("A=1")},
        {"fetch, no dialog", [&] { Report_Query::FetchScript(7, true, true, QString(), unused); },
         QStringLiteral("##NoDialog=1\r\n")},
        {"fetch, no dialog, lines",
         [&] { Report_Query::FetchScript(7, true, true, QStringLiteral("A=1"), unused); },
         QStringLiteral("##NoDialog=1\r\nA=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Every call reaches Execute with code 23 and the script id as the parameter.
        EXPECT_EQ(package.lastCode, 23);
        EXPECT_EQ(package.lastParam, 7);
        EXPECT_EQ(package.request, c.request);
    }
}

TEST_F(ReportQueryTest, AResultOtherThanOneLoadsAndChangesNothing)
{
    ScriptedPackage& package = scriptPackage();
    package.answer = sqlLine(QStringLiteral("SELECT 1 AS X"));
    // Both a lower and a higher result than 1 must be ignored, even though the answer holds a
    // valid statement.
    for (const int code : {0, 2}) {
        SCOPED_TRACE(code);
        package.resultCode = code;
        EXPECT_NO_THROW(Report_Query::OpenScriptById(&table, 7, QString(), true));
        expectTableUnchanged();
        // A sentinel shows that FetchScript leaves its out argument alone when the result is not
        // 1.
        QString result = QStringLiteral("before");
        Report_Query::FetchScript(7, false, true, QString(), result);
        EXPECT_EQ(result, QStringLiteral("before"));
    }
}

TEST_F(ReportQueryTest, ParametersBindAsTextByNameWithTheHostsValueFirst)
{
    ScriptedPackage& package = scriptPackage();
    package.answer = sqlLine(QStringLiteral("SELECT :vaa01 AS A, :dup AS D, :callerOnly AS C, "
                                            ":missing IS NULL AS MissingIsNull, :missing AS M")) +
                     QStringLiteral("\r\nVAA01=7\r\ndup=host\r\nDUP=second\r\nUnused=1");
    // Worked case: :vaa01 matches VAA01 regardless of case; :dup takes "host" because the host's
    // lines come before the caller's and the later DUP=second is ignored; :callerOnly comes from
    // the caller; :missing is bound to an empty string, not NULL, so MissingIsNull is 0; Unused=1
    // names no parameter and raises nothing.
    Report_Query::OpenScriptById(&table, 7, QStringLiteral("dup=caller\r\ncallerOnly=c"), true);
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asString(QStringLiteral("A")), QStringLiteral("7"));
    EXPECT_EQ(table.asString(QStringLiteral("D")), QStringLiteral("host"));
    EXPECT_EQ(table.asString(QStringLiteral("C")), QStringLiteral("c"));
    EXPECT_EQ(table.asInteger(QStringLiteral("MissingIsNull")), 0);
    EXPECT_EQ(table.asString(QStringLiteral("M")), QString());
}

TEST_F(ReportQueryTest, AssignParamsGivesEveryParameterSize8000AndNeverNull)
{
    db::Query query(&CoreDM()->ADOConnection1(), true);
    query.setSql(QStringLiteral("SELECT :a, :b"));
    // Only A has a value; B still gets size 8000 and a non-null value, and AssignParams only
    // binds, leaving the query closed.
    Report_Query::AssignParams(query, text::NameValueList::fromText(QStringLiteral("A=1")), false);
    ASSERT_EQ(query.parameters().size(), 2u);
    for (const db::Parameter& p : query.parameters()) {
        EXPECT_EQ(p.size, 8000);
        EXPECT_FALSE(p.isNull()) << p.name.toStdString();
    }
    EXPECT_EQ(query.parameters()[0].value.toString(), QStringLiteral("1"));
    EXPECT_FALSE(query.isOpen());
}

TEST_F(ReportQueryTest, AFailingScriptIsReportedRolledBackAndLeavesTheTable)
{
    ScriptedPackage& package = scriptPackage();
    struct Case {
        const char* name;
        QString answer;
    };
    // A statement the database rejects and an answer with no $SQL line, which leaves an empty
    // statement, must both throw.
    const Case cases[] = {
        {"statement fails", sqlLine(QStringLiteral("SELECT * FROM Missing"))},
        {"no $SQL line: empty statement", QStringLiteral("A=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.state().log.clear();
        package.answer = c.answer;
        EXPECT_THROW(Report_Query::OpenScriptById(&table, 7, QString(), true), Exception);
        expectTableUnchanged();
        // Exactly one rollback entry per failure, counted on the log cleared at the start of each
        // case.
        EXPECT_EQ(coreLog().filter(QStringLiteral("回滚事物|")).size(), 1);
    }
}

TEST_F(ReportQueryTest, ADamagedStatementLineIsRefusedWithoutRunningAnything)
{
    ScriptedPackage& package = scriptPackage();
    // "DELETE FROM T" followed by a damaged pair: running the front would delete every row.
    package.answer = sqlLine(QStringLiteral("DELETE FROM T")) + QStringLiteral("ZZ");
    host.state().log.clear();
    try {
        Report_Query::OpenScriptById(&table, 7, QString(), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("脚本语句的十六进制文本无效."));
    }
    // An empty log shows the statement never reached the database.
    EXPECT_TRUE(coreLog().isEmpty());
}

TEST_F(ReportQueryTest, MissingDataSetOrPackageIsRefusedBeforeTheDatabase)
{
    const QString noDataSet = QStringLiteral("请指定返回数据集对象。");
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    // The "no package" case must stay last, because it removes "CV.System" from the host for the
    // rest of the test.
    const Case cases[] = {
        {"by id",
         [] { Report_Query::OpenScriptById(static_cast<MemTable*>(nullptr), 1, {}, true); },
         noDataSet},
        {"by code",
         [] {
             Report_Query::OpenScriptByCode(static_cast<MemTable*>(nullptr), QStringLiteral("X"),
                                            {}, true);
         },
         noDataSet},
        {"fill", [] { Report_Query::FillDataSet(static_cast<db::Query*>(nullptr), {}); },
         noDataSet},
        {"no package",
         [this] {
             host.state().packages.remove(QStringLiteral("CV.System"));
             Report_Query::OpenScriptById(&table, 1, {}, true);
         },
         QStringLiteral("程序包CV.System不存在.")},
    };
    host.state().log.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // No log entry and an untouched table show that each refusal happens before any database work.
    EXPECT_TRUE(coreLog().isEmpty());
    expectTableUnchanged();
}

TEST_F(ReportQueryTest, OpenScriptByCodeRunsTheScriptOfThatCode)
{
    addScript(12, QStringLiteral("CV.Clinical.YS.ZLJHTC.000002"),
              QStringLiteral("SELECT 'A1' AS ACE01, '内科' AS ACE02"));
    // An unknown code resolves to script 0, which the script store does not hold, so nothing loads
    // and nothing throws.
    Report_Query::OpenScriptByCode(&table, QStringLiteral("CV.Other"), QString(), false);
    expectTableUnchanged(); // unknown code: ID 0, which the host does not know

    Report_Query::OpenScriptByCode(&table, QStringLiteral("CV.Clinical.YS.ZLJHTC.000002"),
                                   QString(), false);
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asString(QStringLiteral("ACE02")), QStringLiteral("内科"));
}

TEST_F(ReportQueryTest, AQueryIsOpenedWithTheScriptOnItsOwnConnection)
{
    db::Query query(&database->connection(), true);
    // The statement's only parameter is bound from the v=... line that follows the $SQL line.
    Report_Query::FillDataSet(&query, sqlLine(QStringLiteral("SELECT :v AS V")) +
                                          QStringLiteral("\r\nv=值"));
    // FillDataSet keeps the connection the query came with instead of moving it to the module's
    // connection.
    EXPECT_EQ(query.connection(), &database->connection());
    ASSERT_TRUE(query.isOpen());
    EXPECT_EQ(query.records().value(0).toString(), QStringLiteral("值"));
}

} // namespace
