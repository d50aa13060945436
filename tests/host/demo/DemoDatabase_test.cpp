// The demo database as the host and the module use it: templates fetched by
// number and filled with the host's Format, scripts run by code with their
// declared parameters, the search definitions, and the three save procedures.
#include "host/demo/DemoDatabase.h"
#include "host/demo/DemoServer.h"

#include "common/ServerDemo.h"
#include "platform/db/ConnectionString.h"

#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

using cv::text::FormatArg;

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << text.toStdString();
}
// These PrintTo overloads sit in the namespace QString and QVariant live in, so gtest's lookup
// finds them and prints values as text. A null QVariant prints as NULL, so it cannot be mistaken
// for an empty string.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << (value.isNull() ? std::string("NULL") : value.toString().toStdString());
}
QT_END_NAMESPACE

namespace {

using Params = std::vector<std::pair<QString, QVariant>>;

// A result set copied out of a query: the column names in order, and each row's values already
// passed through comparable().
struct Rows {
    QStringList columns;
    std::vector<QVariantList> rows;

    bool empty() const { return rows.empty(); }
    // Looks a cell up by column name; the name must match the returned column exactly, case
    // included.
    QVariant at(std::size_t row, const QString& column) const
    {
        return rows.at(row).at(columns.indexOf(column));
    }
    // One column's values in row order, used for contains() and count() checks.
    QVariantList column(const QString& name) const
    {
        QVariantList values;
        for (std::size_t i = 0; i < rows.size(); ++i)
            values.append(at(i, name));
        return values;
    }
};

// Today's local date moved by `offset` days, as yyyy-MM-dd. For example, -3 gives the date three
// days ago and 0 gives today.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// A text argument for the host's Format, passed through quotedStr first. The tests rely on this so
// that a value such as O'Brien runs as one literal and simply finds nothing.
FormatArg text(const QString& value)
{
    return FormatArg::ansiString(cv::text::quotedStr(value));
}

// A number argument for Format, inserted unquoted.
FormatArg number(int value)
{
    return FormatArg::integer(value);
}

// The value a script parameter's dialog starts with: 'today', 'today-N' or a literal.
QVariant defaultValue(const QVariant& stored)
{
    // 'today' gives day(0) and 'today-3' gives day(-3). 'today-x' reads as 0 days, so it gives
    // today. Any other default, including an empty one, passes through as text.
    const QString value = stored.toString();
    if (value == QStringLiteral("today"))
        return day(0);
    if (value.startsWith(QStringLiteral("today-")))
        return day(-value.mid(6).toInt());
    return value;
}

enum class Backend { Sqlite, Postgres };

// Suffixes each instantiated test with Sqlite or Postgres, so a failure names its backend.
std::string backendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// One suite, two databases: the SQLite demo and its server edition
// (PostgreSQL through ODBC), each fresh for every test.
class DemoDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    // Every test gets its own database. On Postgres that is a fresh server database; on SQLite it
    // is a demo file newly built in this test's temp folder. Either way the test starts signed in
    // as 1001.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (GetParam() == Backend::Postgres) {
            cv::test::ServerDemo& demo = cv::test::ServerDemo::shared();
            // A missing server skips the Postgres run, so the suite still passes on SQLite alone.
            // A server that is present but reports a problem fails the test instead.
            if (demo.missing())
                GTEST_SKIP() << demo.problem();
            ASSERT_EQ(demo.problem(), "");
            m_server = demo.freshDatabase();
        } else {
            cv::host::buildDemoDatabase(m_dir.filePath(QStringLiteral("demo.db")));
        }
        signIn(1001);
    }

    // The connection is closed before its database is dropped, because PostgreSQL will not drop a
    // database while a session is still connected to it.
    void TearDown() override
    {
        m_db.reset();
        if (!m_server.isEmpty())
            cv::test::ServerDemo::shared().dropDatabase(m_server);
    }

    bool onServer() const { return GetParam() == Backend::Postgres; }

    // Connects as `employee`: the login the procedures act for (0: none).
    void signIn(int employee)
    {
        QString text;
        if (onServer()) {
            // On the server the employee id is the database login itself (Uid). Employee 0
            // connects as the plain cv login, which the 'no login' refusal then names.
            text = cv::db::withConnectionStringValue(m_server, QStringLiteral("Uid"),
                                                     employee ? QString::number(employee)
                                                              : QStringLiteral("cv"));
        } else {
            // On SQLite the employee goes in as User ID. With 0 it is left out, and the procedures
            // report that nobody is signed in.
            text = QStringLiteral("Provider=SQLite;Data Source=") +
                   m_dir.filePath(QStringLiteral("demo.db"));
            if (employee)
                text += QStringLiteral(";User ID=%1").arg(employee);
        }
        // Replacing m_db discards the previous connection, so each signIn acts as a fresh login.
        m_db = std::make_unique<cv::db::Connection>(text);
        m_db->open();
    }

    // Binds each named parameter, opens the query, and copies every row with comparable() applied.
    // Assertions then see the same values whichever backend answered.
    Rows select(const QString& sql, const Params& params = {})
    {
        cv::db::Query query(m_db.get());
        query.setSql(sql);
        for (const auto& [name, value] : params)
            query.parameter(name).setValue(value);
        query.open();
        Rows result;
        cv::db::RecordSet& records = query.records();
        for (int i = 0; i < records.columnCount(); ++i)
            result.columns.append(records.column(i).name);
        for (; !records.atEnd(); records.next()) {
            QVariantList row;
            for (int i = 0; i < records.columnCount(); ++i)
                row.append(comparable(records.value(i)));
            result.rows.push_back(row);
        }
        return result;
    }

    // Times as the SQLite demo hands them out, so that one expectation fits
    // both databases.
    static QVariant comparable(const QVariant& value)
    {
        // A QDateTime becomes text to whole seconds, the form the SQLite demo returns.
        if (value.metaType() == QMetaType::fromType<QDateTime>())
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Compiled once for every call.
        static const QRegularExpression serverTime(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.000$)"));
        // Server times that come back as text end in ".000" and lose those four characters. For
        // example, "2024-03-13 08:00:00.000" becomes "2024-03-13 08:00:00".
        if (value.metaType() == QMetaType::fromType<QString>() &&
            serverTime.match(value.toString()).hasMatch())
            return value.toString().chopped(4);
        return value;
    }

    // The first column of the first row, or a null QVariant when no row comes back. For example,
    // max() over no rows or a lookup of an id that does not exist.
    QVariant scalar(const QString& sql, const Params& params = {})
    {
        const Rows rows = select(sql, params);
        return rows.empty() ? QVariant() : rows.rows.front().front();
    }

    // Runs the statement without reading results. A refusal escapes as cv::Exception, which call()
    // turns into its message.
    void execute(const QString& sql, const Params& params = {})
    {
        cv::db::Query query(m_db.get());
        query.setSql(sql);
        for (const auto& [name, value] : params)
            query.parameter(name).setValue(value);
        query.execSql();
    }

    // A host script by number, filled the way the forms fill it.
    QString script(int number, std::initializer_list<FormatArg> args)
    {
        // Fetches the script body by id, then fills its placeholders in order through Format. A
        // missing script is reported, and the empty body still goes on to be formatted.
        const QVariant body =
            scalar(QStringLiteral("SELECT body FROM cv_scripts WHERE id = :id"), {{"id", number}});
        EXPECT_FALSE(body.isNull()) << "script " << number;
        return cv::text::format(body.toString(), args);
    }

    // Every row of the tables, to show that a refused call wrote nothing.
    QString dump(const QStringList& tables)
    {
        // Each table's rows are ordered by the first column, with values joined by '|' and NULL
        // spelled out. Two dumps differ exactly when some row was added, removed or changed, which
        // is how refused calls are shown to write nothing.
        QString out;
        for (const QString& table : tables) {
            const Rows rows = select(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            out += table + u'\n';
            for (const QVariantList& row : rows.rows) {
                for (const QVariant& v : row)
                    out += (v.isNull() ? QStringLiteral("NULL") : v.toString()) + u'|';
                out += u'\n';
            }
        }
        return out;
    }

    // The row as a form loaded it (every column that is not null, RowVersion
    // included) with `changes` applied; an empty value leaves the attribute out.
    QString loadedRow(const QString& table, const QString& key, const QVariant& id,
                      const std::vector<std::pair<QString, QString>>& changes = {})
    {
        // Builds one <Ie .../> with an attribute for each non-null column of the stored row,
        // RowVersion included.
        const Rows rows =
            select(QStringLiteral("SELECT * FROM %1 WHERE %2 = :id").arg(table, key), {{"id", id}});
        EXPECT_FALSE(rows.empty()) << table.toStdString() << " " << id.toString().toStdString();
        std::vector<std::pair<QString, QString>> attributes;
        // The !rows.empty() guard makes a missing row give a bare <Ie/> instead of throwing.
        for (qsizetype i = 0; !rows.empty() && i < rows.columns.size(); ++i)
            if (!rows.rows.front().at(i).isNull())
                attributes.emplace_back(spelled(rows.columns.at(i)),
                                        rows.rows.front().at(i).toString());
        // Each change first removes the loaded attribute and then appends the new value at the
        // end. For example, VDZ17="0" plus the change {VDZ17, 1} ends as VDZ17="1"; a change to ""
        // just drops the attribute.
        for (const auto& [name, value] : changes) {
            std::erase_if(attributes, [&](const auto& a) { return a.first == name; });
            if (!value.isEmpty())
                attributes.emplace_back(name, value);
        }
        // Values are HTML-escaped, so quotes, & and < in remarks stay inside their attribute.
        QString out = QStringLiteral("<Ie");
        for (const auto& [name, value] : attributes)
            out += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
        return out + QStringLiteral("/>");
    }

    // A column of the form tables as the schema spells it: "SELECT *" on the
    // server answers the names the statement does not spell in lower case.
    static QString spelled(const QString& column)
    {
        // The server may return these column names in lower case. RowVersion keeps its mixed case
        // and every other name is upper-cased, matching the attribute names the documents use.
        return column.compare(QStringLiteral("RowVersion"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("RowVersion")
                   : column.toUpper();
    }

    QString application(const QVariant& id,
                        const std::vector<std::pair<QString, QString>>& changes = {})
    {
        // A stored medication application keyed by VDZ01, as the form loaded it, with `changes`
        // applied.
        return loadedRow(QStringLiteral("VDZ1"), QStringLiteral("VDZ01"), id, changes);
    }

    QString version(const QString& table, const QString& key, const QVariant& id)
    {
        // The stored RowVersion as text. It is empty when no row has that key, and loadedNow
        // relies on that to leave new rows alone.
        return scalar(QStringLiteral("SELECT RowVersion FROM %1 WHERE %2 = :id").arg(table, key),
                      {{"id", id}})
            .toString();
    }

    // The procedure call as the module sends it; the error text, empty on success.
    QString call(const QString& statement, const Params& params)
    {
        // Only cv::Exception is turned into a message. Any other exception still escapes and fails
        // the test.
        try {
            execute(statement, params);
        } catch (const cv::Exception& e) {
            return e.message();
        }
        return {};
    }

    QString saveApplications(const QString& rows)
    {
        // Wraps the rows in Root/VDZ1. They are not passed through loadedNow, because rows from
        // application() already carry the RowVersion they were loaded with.
        return call(QStringLiteral("Exec CVDoctorMedicationApply :XML"),
                    {{"XML", QStringLiteral("<Root><VDZ1>%1</VDZ1></Root>").arg(rows)}});
    }

    // The document as a form that just loaded its rows sends it: each row
    // that names a stored one (`key`, or CBM01 for the latest audit record)
    // and carries no RowVersion gets the stored version.
    QString loadedNow(const QString& xml, const QString& table, const QString& key)
    {
        // Matches each opening <Ie ...> tag. The text between tags is copied unchanged, and only
        // the tags are rewritten.
        static const QRegularExpression row(QStringLiteral("<Ie\\b[^>]*>"));
        QString out;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& m : row.globalMatch(xml)) {
            out += xml.mid(done, m.capturedStart() - done);
            done = m.capturedEnd();
            QString element = m.captured();
            // Reads an attribute only when its value is all digits. Otherwise, or when the
            // attribute is absent, it gives an empty string.
            const auto value = [&](const QString& name) {
                const QRegularExpressionMatch v =
                    QRegularExpression(QStringLiteral("\\s%1=\"(\\d+)\"").arg(name)).match(element);
                return v.hasMatch() ? v.captured(1) : QString();
            };
            // For an audit row with no VFK01 but a CBM01, the prescription's latest audit record
            // supplies the key. For example, CBM01="1" looks up max(VFK01) among the records of
            // prescription 1.
            QVariant id = value(key);
            if (id.toString().isEmpty() && table == QStringLiteral("VFK1") &&
                !value(QStringLiteral("CBM01")).isEmpty())
                id = scalar(QStringLiteral("SELECT max(VFK01) FROM VFK1 WHERE CBM01 = :c"),
                            {{"c", value(QStringLiteral("CBM01"))}});
            // A key of 0 or one without a stored row gives an empty version, so new rows get no
            // RowVersion.
            const QString stored = id.toString().isEmpty() ? QString() : version(table, key, id);
            // The version is inserted right after "<Ie", keeping the other attributes in order. A
            // row that already carries RowVersion keeps it, even an old one, which the
            // older-version cases depend on.
            if (!stored.isEmpty() && !element.contains(QStringLiteral("RowVersion=")))
                element.insert(3, QStringLiteral(" RowVersion=\"%1\"").arg(stored));
            out += element;
        }
        return out + xml.mid(done);
    }

    // Sends an operation approval with the stored versions of every VAF1 row it names filled in.
    QString approveOperation(const QString& xml)
    {
        return call(QStringLiteral("Exec CVOperationApproval :XML"),
                    {{"XML", loadedNow(xml, QStringLiteral("VAF1"), QStringLiteral("VAF01"))}});
    }

    // Wraps the rows in Root/VFK1 and fills in the audit records' versions. The operation, the
    // employee id and the employee name are passed as separate parameters.
    QString audit(const QString& rows, int operate, int employee, const QString& name)
    {
        return call(QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03"),
                    {{"lxml", loadedNow(QStringLiteral("<Root><VFK1>%1</VFK1></Root>").arg(rows),
                                        QStringLiteral("VFK1"), QStringLiteral("VFK01"))},
                     {"operate", operate},
                     {"lbce01", employee},
                     {"lbce03", name}});
    }

    // Holds the SQLite demo file; each test gets a new folder.
    QTemporaryDir m_dir;
    // Set only on the Postgres backend, which is how TearDown knows there is a server database to
    // drop.
    QString m_server;
    std::unique_ptr<cv::db::Connection> m_db;
};

// The columns each family of scripts must return at least. Extra columns pass, because
// expectColumns checks only presence.
const QStringList kApplicationColumns = {"VDZ01", "VDZ17", "ACF01", "VAA01",  "VAA07",  "BBY01",
                                         "BBY05", "BBY06", "VDZ19", "VDZ18",  "VDZ20",  "BCE01",
                                         "BCE03", "VDZ08", "VDZ09", "BCE01A", "BCE03A", "VDZ12",
                                         "VDZ13", "VDZ14", "VDZ15", "VDZ16"};
const QStringList kOperationListColumns = {"VAF01",  "VAF04",  "VAA05", "VAA04", "BCQ04B", "ABW01",
                                           "BCK03C", "BCE03A", "VAF14", "VAF22", "VAF23",  "VAF35"};
const QStringList kItemColumns = {"VAF01", "ACE01", "BCE01", "BCE02", "BCE03"};
const QStringList kOperationColumns = {"VAF01", "VAF01A", "VAA01",  "VAF06", "VAF04",
                                       "BBX01", "VAF22",  "BCK01B", "BCK03B"};
const QStringList kHeaderColumns = {"VAF14", "VAF22", "VAF23", "VAF35", "VAA01", "VAF06", "VAF04"};
const QStringList kLineColumns = {"VAF59",  "ROWNR", "VAF22", "VAF18", "BDG02", "VAF21",
                                  "BDG02A", "VAF26", "VAF23", "VAF30", "VAF58", "BCK03B",
                                  "VAF60",  "VAJ38", "VAF55", "VAF01"};
const QStringList kAuditColumns = {"FCheck", "VFK12", "ACF01", "VAA05",  "VAA07",  "CBM01",
                                   "VFK13",  "VFK14", "VFK08", "BCE01A", "BCE03A", "CBM06"};

// Checks presence only, not order and not the absence of other columns; `what` names the result in
// the failure.
void expectColumns(const Rows& rows, const QStringList& expected, const QString& what)
{
    for (const QString& c : expected)
        EXPECT_TRUE(rows.columns.contains(c)) << what.toStdString() << " lacks " << c.toStdString();
}

// Only a demo database is replaced: any other file at the path is refused
// and left as it was.
TEST(DemoDatabaseBuild, ReplacesOnlyADemoDatabase)
{
    // Writes `bytes` to a file in the temp folder and returns its path.
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // "<gone>" stands for a file that can no longer be opened, so a deleted file differs from any
    // expected contents.
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
    };
    // A real SQLite database that is not a demo. Its bytes are read after close, so the comparison
    // covers the whole finished file.
    QByteArray otherDatabase;
    {
        const QString path = dir.filePath(QStringLiteral("other.db"));
        cv::db::Connection other(QStringLiteral("Provider=SQLite;Data Source=") + path);
        other.open();
        cv::db::Query create(&other, false);
        create.setSql(QStringLiteral("CREATE TABLE patients(name TEXT)"));
        create.execSql();
        other.close();
        otherDatabase = contents(path);
    }
    // Three files that are not demo databases: text, a zero-byte file, and a foreign SQLite
    // database. Each must be refused with the not-a-demo message and left byte for byte, the empty
    // file included.
    const std::vector<std::pair<QString, QByteArray>> others = {
        {write(QStringLiteral("notes.txt"), "not a database"), "not a database"},
        {write(QStringLiteral("empty"), {}), {}},
        {dir.filePath(QStringLiteral("other.db")), otherDatabase},
    };
    for (const auto& [path, bytes] : others) {
        SCOPED_TRACE(path.toStdString());
        try {
            cv::host::buildDemoDatabase(path);
            ADD_FAILURE() << "replaced";
        } catch (const cv::Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("不是演示数据库"))) << e.what();
        }
        EXPECT_EQ(contents(path), bytes);
    }
    // A folder path is refused as well.
    EXPECT_THROW(cv::host::buildDemoDatabase(dir.path()), cv::Exception) << "a folder";

    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // Building twice on the same path must succeed, because the second build finds a demo database
    // there and replaces it.
    cv::host::buildDemoDatabase(path);
    cv::host::buildDemoDatabase(path);

    cv::db::Connection db(QStringLiteral("Provider=SQLite;Data Source=") + path);
    db.open();
    cv::db::Query query(&db);
    // For one user, selects the name, the department id and name, and the commands of their grant
    // rows whose action is NULL, sorted and comma-joined. A NULL result would mean the user may
    // open no command.
    query.setSql(
        QStringLiteral("SELECT e.BCE03, e.BCK01, k.BCK03, "
                       "(SELECT group_concat(command) FROM (SELECT g.command FROM cv_grants g "
                       " WHERE g.employee_id = e.BCE01 AND g.action IS NULL ORDER BY g.command)) "
                       "FROM BCE1 e JOIN BCK1 k ON k.BCK01 = e.BCK01 WHERE e.BCE01 = :id"));
    bool sawDefault = false;
    for (const cv::host::DemoUser& user : cv::host::demoUsers()) {
        query.parameter(u"id").setValue(user.employeeId);
        query.open();
        ASSERT_FALSE(query.isEmpty()) << user.employeeId;
        cv::db::RecordSet& r = query.records();
        EXPECT_EQ(r.value(0).toString(), user.name);
        EXPECT_EQ(r.value(1).toInt(), user.departmentId);
        EXPECT_EQ(r.value(2).toString(), user.department);
        EXPECT_FALSE(r.value(3).isNull()) << user.employeeId << " may open no command";
        // The default user must hold exactly commands 1, 2 and 3.
        if (user.employeeId == cv::host::defaultDemoEmployeeId()) {
            sawDefault = true;
            EXPECT_EQ(r.value(3).toString(), QStringLiteral("1,2,3"));
        }
    }
    EXPECT_TRUE(sawDefault);
    // One help entry per demo user.
    EXPECT_EQ(cv::host::demoUserHelp().size(), qsizetype(cv::host::demoUsers().size()));
}

// Runs every listed script with its arguments and checks that it returns rows with at least the
// contract columns.
TEST_P(DemoDatabaseTest, EveryScriptByNumberRunsAndReturnsTheContractColumns)
{
    struct Case {
        int number;
        std::vector<FormatArg> args;
        QStringList columns;
    };
    // Arguments follow the order of the script's placeholders. A case with none runs the body as
    // stored.
    const std::vector<Case> cases = {
        {1485, {text("CV.DocMedApply001")}, {"Name", "id", "xDefault"}},
        {16817, {number(1002)}, kApplicationColumns},
        {16821, {number(1001)}, kApplicationColumns},
        {16822, {}, kApplicationColumns},
        {16823, {}, {"VAA01", "VAA05"}},
        {16937, {number(11), text(day(-3)), text(day(1))}, kOperationListColumns},
        {16941, {number(11), text(day(-3)), text(day(1))}, kOperationListColumns},
        {16938, {number(1)}, kItemColumns},
        {16942, {number(7)}, kItemColumns},
        {16939, {number(1)}, kOperationColumns},
        {16943, {number(7)}, kOperationColumns},
        {16940, {number(1)}, kHeaderColumns},
        {16944, {number(7)}, kHeaderColumns},
        {18328, {}, {"ID", "ParentID", "Name", "ReportCode"}},
        {18330, {number(103), number(2)}, kLineColumns},
        {18331, {number(103)}, {"VAO15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QVariant body = scalar(QStringLiteral("SELECT body FROM cv_scripts WHERE id = :id"),
                                     {{"id", c.number}});
        ASSERT_FALSE(body.isNull());
        // std::span hands the case's vector to Format as it stands.
        const Rows rows =
            select(cv::text::format(body.toString(), std::span<const FormatArg>(c.args)));
        expectColumns(rows, c.columns, QString::number(c.number));
        EXPECT_FALSE(rows.empty());
    }
}

// Script 86 takes one quoted code. A code containing an apostrophe must still run as a literal and
// find no row.
TEST_P(DemoDatabaseTest, Script86FindsScriptsByCode)
{
    const QString body =
        scalar(QStringLiteral("SELECT body FROM cv_scripts WHERE id = 86")).toString();
    EXPECT_EQ(body, QStringLiteral("SELECT id AS ID FROM cv_scripts WHERE code = %s"));

    const std::vector<std::pair<QString, QVariant>> cases = {
        {"CV.DocMedApply.Q.001", 1670},
        {"CV.Clinical.YS.ZLJHTC.000002", 16946},
        {"CV.DocMedApply.R.001", 1661},
        {"CV.Unknown'Code", QVariant()},
    };
    for (const auto& [code, id] : cases) {
        const Rows rows = select(cv::text::format(body, {text(code)}));
        // The single column is ID, spelled exactly, on both backends.
        ASSERT_EQ(rows.columns, QStringList{"ID"});
        EXPECT_EQ(rows.empty() ? QVariant() : rows.at(0, "ID"), id) << code.toStdString();
    }
}

TEST_P(DemoDatabaseTest, Script1485ListsTheFormatsOfEveryReportCodeWithOneDefault)
{
    // The patent medicine prescription is the one report without a default format.
    for (const auto& [code, defaults] :
         std::vector<std::pair<const char*, int>>{{"CV.Clinical.YSYZBL.000002", 1},
                                                  {"CV.DocMedApply001", 1},
                                                  {"CV.Clinical.U.000002", 1},
                                                  {"HIS.S.000024", 0},
                                                  {"HIS.S.000025", 1},
                                                  {"TJ999.000001", 1}}) {
        // Each report code must list formats; the count of rows with xDefault equal to 1 is that
        // code's number of default formats.
        const Rows rows = select(script(1485, {text(code)}));
        ASSERT_FALSE(rows.empty()) << code;
        EXPECT_EQ(rows.column("xDefault").count(QVariant(1)), defaults) << code;
    }
    // A quoted name with an apostrophe runs and matches no report.
    EXPECT_TRUE(select(script(1485, {text("O'Brien")})).empty());
}

// The three lists each filter on one thing: applicant (script 16817), approver (script 16821), and
// status 0 (script 16822, which takes no argument).
TEST_P(DemoDatabaseTest, ApplicationListsSplitByApplicantApproverAndStatus)
{
    const Rows own = select(script(16817, {number(1001)}));
    ASSERT_FALSE(own.empty());
    for (const QVariant& applicant : own.column("BCE01"))
        EXPECT_EQ(applicant.toInt(), 1001);
    // The applicant's own list holds both pending (0) and approved (1) applications.
    EXPECT_TRUE(own.column("VDZ17").contains(QVariant(0)));
    EXPECT_TRUE(own.column("VDZ17").contains(QVariant(1)));

    for (const QVariant& approver : select(script(16821, {number(1001)})).column("BCE01A"))
        EXPECT_EQ(approver.toInt(), 1001);
    for (const QVariant& status : select(script(16822, {})).column("VDZ17"))
        EXPECT_EQ(status.toInt(), 0);
}

TEST_P(DemoDatabaseTest, OperationListsFollowDepartmentDatesAndStatus)
{
    // Department 11 and a window from three days ago to tomorrow.
    const Rows pending = select(script(16937, {number(11), text(day(-3)), text(day(1))}));
    const QVariantList ids = pending.column("VAF01");
    EXPECT_TRUE(ids.contains(QVariant(1)));
    EXPECT_FALSE(ids.contains(QVariant(5))) << "applied for six days ago";
    EXPECT_FALSE(ids.contains(QVariant(7))) << "approved";
    EXPECT_FALSE(ids.contains(QVariant(11))) << "another department";
    // A window long before the demo's data finds nothing, showing that the dates filter.
    EXPECT_TRUE(
        select(script(16937, {number(11), text("2001-01-01"), text("2001-01-02")})).empty());

    const Rows approved = select(script(16941, {number(11), text(day(-3)), text(day(1))}));
    EXPECT_TRUE(approved.column("VAF01").contains(QVariant(7)));
    EXPECT_FALSE(approved.column("VAF01").contains(QVariant(1)));

    // Pending items keep the plain assistant category the list renumbers;
    // approved ones carry the numbered codes, which the category list names.
    EXPECT_EQ(select(script(16938, {number(1)})).column("ACE01").count(QVariant("02")), 2);
    const QVariantList approvedCodes = select(script(16942, {number(7)})).column("ACE01");
    EXPECT_TRUE(approvedCodes.contains(QVariant("021")));
    // The category list is fetched by its code rather than its number, the way a form finds it.
    const Rows categories = select(scalar(QStringLiteral("SELECT body FROM cv_scripts WHERE code = "
                                                         "'CV.Clinical.YS.ZLJHTC.000002'"))
                                       .toString());
    expectColumns(categories, {"ACE01", "ACE02"}, "categories");
    for (const char* code : {"01", "02", "021", "022", "023", "A2", "B2", "C2"})
        EXPECT_TRUE(categories.column("ACE01").contains(QVariant(code))) << code;
}

// Every script that has a code runs with its declared parameters, bound by name at their default
// values in declared order. At least seven such scripts must exist.
TEST_P(DemoDatabaseTest, ScriptsRunByCodeBindTheirDeclaredParameters)
{
    const Rows scripts =
        select(QStringLiteral("SELECT id, code, body FROM cv_scripts WHERE code IS NOT NULL"));
    ASSERT_GE(scripts.rows.size(), 7u);
    for (std::size_t i = 0; i < scripts.rows.size(); ++i) {
        const int id = scripts.at(i, "id").toInt();
        SCOPED_TRACE(scripts.at(i, "code").toString().toStdString());
        Params params;
        const Rows declared = select(
            QStringLiteral("SELECT name, default_value FROM cv_script_params WHERE script_id = :id "
                           "ORDER BY ord"),
            {{"id", id}});
        // defaultValue turns a 'today' or 'today-N' default into a real date before binding.
        for (std::size_t p = 0; p < declared.rows.size(); ++p)
            params.emplace_back(declared.at(p, "name").toString(),
                                defaultValue(declared.at(p, "default_value")));
        const Rows rows = select(scripts.at(i, "body").toString(), params);
        EXPECT_FALSE(rows.empty());
        // Only result sets that have an audit status column are held to the audit columns.
        if (rows.columns.contains(QStringLiteral("VFK12")))
            expectColumns(rows, kAuditColumns, QString::number(id));
    }

    // Every report of the tree is a script, 1661 lists pending prescriptions
    // of all three kinds.
    const Rows tree = select(script(18328, {}));
    // Rows without a ReportCode are skipped. Every other row's ID must be a script whose code
    // equals that ReportCode.
    for (std::size_t i = 0; i < tree.rows.size(); ++i) {
        if (tree.at(i, "ReportCode").toString().isEmpty())
            continue;
        EXPECT_EQ(scalar(QStringLiteral("SELECT code FROM cv_scripts WHERE id = :id"),
                         {{"id", tree.at(i, "ID")}}),
                  tree.at(i, "ReportCode"));
    }
    EXPECT_TRUE(tree.column("ID").contains(QVariant(1661)));
    // Runs script 1661 directly with BeginDate a week ago and EndDate today. The result must
    // include all three prescription kinds in CBM06 and only status 0.
    const Rows pending =
        select(scalar(QStringLiteral("SELECT body FROM cv_scripts WHERE id = 1661")).toString(),
               {{"BeginDate", day(-7)}, {"EndDate", day(0)}});
    for (const int kind : {0, 1, 2})
        EXPECT_TRUE(pending.column("CBM06").contains(QVariant(kind))) << kind;
    for (const QVariant& status : pending.column("VFK12"))
        EXPECT_EQ(status.toInt(), 0);
}

// Each search body runs with SearchText bound and must return the expected value. It must also
// return the key field and every field its column list names. An empty SearchText must return more
// rows than the filtered search.
TEST_P(DemoDatabaseTest, EverySearchFindsByPartOfAChineseName)
{
    struct Case {
        int id;
        QString search;
        QString field;
        QString found;
    };
    const std::vector<Case> cases = {
        {16820, "培南", "BBY05", "注射用美罗培南"},
        {16820, "AMX", "BBY05", "阿莫西林胶囊"},
        {828, "张", "BCE03", "张伟"},
        {16953, "阑尾", "BBX05", "腹腔镜下阑尾切除术"},
        {130, "外科", "BCk03", "普外科"},
        {18329, "用量", "BLK04", "用法、用量不适宜"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Rows def = select(
            QStringLiteral("SELECT body, key_field, columns FROM cv_searches WHERE id = :id"),
            {{"id", c.id}});
        ASSERT_FALSE(def.empty());
        const QString body = def.at(0, "body").toString();
        const Rows found = select(body, {{"SearchText", c.search}});
        EXPECT_TRUE(found.column(c.field).contains(QVariant(c.found))) << c.search.toStdString();
        QStringList shown{def.at(0, "key_field").toString()};
        // Each entry is "field:caption", and section() keeps the field part.
        for (const QString& column : def.at(0, "columns").toString().split(u','))
            shown.append(column.section(u':', 0, 0));
        expectColumns(found, shown, QString::number(c.id));
        // More rows for an empty text shows that empty means no filter, not no match.
        EXPECT_GT(select(body, {{"SearchText", QString()}}).rows.size(), found.rows.size());
    }
}

// The delete script runs as 1002 on three applications. Only that login's pending one goes; the
// approved one and another applicant's pending one stay. execute() would throw on a refusal, so
// those two are left without an error.
TEST_P(DemoDatabaseTest, DeleteScriptRemovesOnlyTheLoginsPendingApplications)
{
    // The lowest VDZ01 matching the condition, or 0 when none matches.
    const auto first = [&](const char* where) {
        return scalar(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE ") +
                      QString::fromUtf8(where))
            .toInt();
    };
    const int pending = first("VDZ17 = 0 AND BCE01 = 1002");
    const int approved = first("VDZ17 = 1 AND BCE01 = 1002");
    const int othersPending = first("VDZ17 = 0 AND BCE01 = 1003");
    signIn(1002);
    for (const int id : {pending, approved, othersPending})
        execute(script(16818, {number(id)}));
    const QString remaining = QStringLiteral("SELECT count(*) FROM VDZ1 WHERE VDZ01 = :id");
    EXPECT_EQ(scalar(remaining, {{"id", pending}}).toInt(), 0);
    EXPECT_EQ(scalar(remaining, {{"id", approved}}).toInt(), 1);
    EXPECT_EQ(scalar(remaining, {{"id", othersPending}}).toInt(), 1);
}

// One document saves two new rows and one changed row, then checks the values the procedure sets
// itself rather than taking them from the document.
TEST_P(DemoDatabaseTest, MedicationApplicationsAreInsertedAndUpdated)
{
    const int before = scalar(QStringLiteral("SELECT max(VDZ01) FROM VDZ1")).toInt();
    const int pending =
        scalar(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE VDZ17 = 0 AND BCE01 = 1002"))
            .toInt();
    signIn(1002);
    // The first new row brings its own applicant name and dates. The second has VDZ01="0" and
    // counts as new too. The stored pending row follows with visit, drug, days and amounts
    // changed.
    const QString error = saveApplications(
        QStringLiteral(
            R"(<Ie RecordID="1" VDZ17="0" ACF01="2" VAA01="12" VAA07="12" BBY01="4" BBY05="注射用美罗培南" )"
            R"(VDZ19="g" VDZ18="2.5" VDZ20="2.5" BCE01="1002" BCE03="张伟" VDZ08="1999-01-01 14:07:09:123" )"
            R"(VDZ15="9999-12-31 00:00:00:000" VDZ09="5"/>)"
            R"(<Ie RecordID="2" VDZ01="0" VDZ17="0" VAA01="12" VAA07="12" BBY01="14" VDZ09="3" VDZ16="低蛋白血症"/>)") +
        application(pending, {{"VAA01", "1"},
                              {"VAA07", "1"},
                              {"ACF01", "2"},
                              {"BBY01", "5"},
                              {"VDZ09", "7"},
                              {"VDZ18", "1"},
                              {"VDZ20", "1"}}));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Rows above the earlier maximum VDZ01 are the new ones, in insertion order.
    const Rows added = select(
        QStringLiteral(
            "SELECT ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ15, VDZ17, VDZ18, BCE01, BCE03, "
            "VDZ16, RowVersion FROM VDZ1 WHERE VDZ01 > :id ORDER BY VDZ01"),
        {{"id", before}});
    ASSERT_EQ(added.rows.size(), 2u);
    EXPECT_EQ(added.at(0, "BBY01").toInt(), 4);
    EXPECT_DOUBLE_EQ(added.at(0, "VDZ18").toDouble(), 2.5);
    EXPECT_EQ(added.at(1, "BBY01").toInt(), 14);
    // The second row gives no ACF01, so the scope is taken from visit 12, which is 2.
    EXPECT_EQ(added.at(1, "ACF01").toInt(), 2) << "the visit's scope";
    for (const std::size_t i : {0u, 1u}) {
        // Applicant and name come from the login and BCE1, and both dates from the database clock.
        // The document's 1999 and 9999 values and its applicant name are all ignored.
        EXPECT_EQ(added.at(i, "BCE01").toInt(), 1002) << "the login applies";
        EXPECT_EQ(added.at(i, "BCE03").toString(), QStringLiteral("李娜")) << "named from BCE1";
        EXPECT_TRUE(added.at(i, "VDZ08").toString().startsWith(day(0))) << "the database's clock";
        EXPECT_TRUE(added.at(i, "VDZ15").toString().startsWith(day(0))) << "the database's clock";
        // A new row starts at version 1.
        EXPECT_EQ(added.at(i, "RowVersion").toInt(), 1);
    }
    EXPECT_EQ(added.at(1, "VDZ16").toString(), QStringLiteral("低蛋白血症"));
    // The version after the doctor's change; the approval must raise it by exactly one.
    const QString changed = version(QStringLiteral("VDZ1"), QStringLiteral("VDZ01"), pending);

    // The director approves the changed application as the doctor left it.
    signIn(1001);
    // The director approves. The approver name and VDZ15 in the document are replaced, while the
    // period and the approved amount are kept as given.
    ASSERT_TRUE(saveApplications(application(pending, {{"VDZ17", "1"},
                                                       {"VDZ20", "14"},
                                                       {"BCE01A", "1001"},
                                                       {"BCE03A", "别人"},
                                                       {"VDZ12", "2024-03-06 08:00:00:000"},
                                                       {"VDZ13", "2024-03-13 08:00:00:000"},
                                                       {"VDZ14", "7"},
                                                       {"VDZ15", "2000-01-01 00:00:00:000"}}))
                    .isEmpty());
    const Rows updated = select(
        QStringLiteral("SELECT VDZ17, BCE01A, BCE03A, VDZ09, VDZ12, VDZ13, VDZ14, VDZ15, VDZ20, "
                       "BBY01, RowVersion FROM VDZ1 WHERE VDZ01 = :id"),
        {{"id", pending}});
    EXPECT_EQ(updated.at(0, "VDZ17").toInt(), 1);
    EXPECT_EQ(updated.at(0, "BCE01A").toInt(), 1001);
    EXPECT_EQ(updated.at(0, "BCE03A").toString(), QStringLiteral("张伟")) << "named from BCE1";
    EXPECT_EQ(updated.at(0, "VDZ09").toInt(), 7);
    EXPECT_EQ(updated.at(0, "BBY01").toInt(), 5);
    EXPECT_EQ(updated.at(0, "VDZ13").toString(), QStringLiteral("2024-03-13 08:00:00"));
    EXPECT_DOUBLE_EQ(updated.at(0, "VDZ20").toDouble(), 14);
    EXPECT_TRUE(updated.at(0, "VDZ15").toString().startsWith(day(0))) << "stamped when approved";
    EXPECT_EQ(updated.at(0, "RowVersion").toInt(), changed.toInt() + 1);

    // Rows the document leaves as they were are not written.
    const QString unchanged = dump({"VDZ1"});
    // Resending the row unchanged, with its current version, writes nothing, not even a new
    // version.
    ASSERT_TRUE(saveApplications(application(pending)).isEmpty());
    EXPECT_EQ(dump({"VDZ1"}), unchanged);
}

// A row changed since it was loaded is refused, naming it, also when the
// document only carries it along with the row the user changed.
TEST_P(DemoDatabaseTest, StaleRowsAreRefusedAndTheNewerWorkKept)
{
    // A pending application of 1003, and another pending one of 1002.
    const QVariant othersPending =
        scalar(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE VDZ17 = 0 AND BCE01 = 1003"));
    const QVariant another =
        scalar(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE VDZ17 = 0 AND BCE01 = 1002"));
    // The director's copy is loaded before its applicant edits it, so its RowVersion goes stale.
    const QString loadedByDirector = application(othersPending);

    signIn(1003);
    const QString remark = QStringLiteral("补充：患者对青霉素过敏");
    ASSERT_TRUE(saveApplications(application(othersPending, {{"VDZ16", remark}})).isEmpty());

    signIn(1001);
    const QString before = dump({"VDZ1"});
    // The refusal names the second row of the document and its VDZ01. The approval in the first
    // row is not written either, so the whole document is refused.
    EXPECT_EQ(saveApplications(application(another, {{"VDZ17", "1"}, {"BCE01A", "1001"}}) +
                               loadedByDirector),
              QStringLiteral(
                  "保存用药申请失败：第2行用药申请（VDZ01=%1）在加载后已被修改，请刷新后重试。")
                  .arg(othersPending.toString()));
    EXPECT_EQ(dump({"VDZ1"}), before);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VDZ16 FROM VDZ1 WHERE VDZ01 = :id"), {{"id", othersPending}}),
        QVariant(remark));
    // Any update raises the version, also one outside the procedures.
    const QString reloaded = application(othersPending);
    execute(QStringLiteral("UPDATE VDZ1 SET VDZ16 = 'x' WHERE VDZ01 = :id"),
            {{"id", othersPending}});
    EXPECT_TRUE(saveApplications(reloaded).contains(QStringLiteral("在加载后已被修改")));
}

TEST_P(DemoDatabaseTest, RefusedMedicationApplicationsChangeNothing)
{
    // The lowest matching VDZ01, or a null value when none matches.
    const auto first = [&](const char* where) {
        return scalar(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE ") +
                      QString::fromUtf8(where));
    };
    const QVariant own = first("VDZ17 = 0 AND BCE01 = 1001");
    const QVariant approved = first("VDZ17 = 1 AND BCE01A <> 1021");
    const QVariant othersPending = first("VDZ17 = 0 AND BCE01 = 1003");
    const QVariant ownApproved = first("VDZ17 = 1 AND BCE01 = 1002");
    // A valid new row. Several cases put a faulty row after it, to check that the message counts
    // rows from 1 and names row 2.
    const QString good =
        QStringLiteral(R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="5"/>)");
    // A new pending row of 1002 for drug 4, with `attributes` added.
    const auto fresh = [](const QString& attributes) {
        return QStringLiteral(R"(<Ie VDZ17="0" BCE01="1002" BBY01="4" %1/>)").arg(attributes);
    };
    struct Case {
        const char* name;
        int login;
        QString rows;
        QString message;
    };
    // Each case saves as its login and must be refused with a message containing `message`,
    // leaving VDZ1 as it was.
    const std::vector<Case> cases = {
        {"own application approved by its applicant", 1001,
         application(own, {{"VDZ17", "1"}, {"BCE01A", "1001"}}), "不能审批本人提交的用药申请"},
        {"approved by someone else", 1021, application(approved, {{"BCE01A", "1021"}}),
         "审批，不能再修改"},
        {"no visit", 1002, good + R"(<Ie VDZ17="0" VAA01="3" BBY01="4" BCE01="1002" VDZ09="5"/>)",
         "第2行就诊ID不能为空"},
        {"unknown drug", 1002,
         R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="999" BCE01="1002" VDZ09="5"/>)", "药品不存在"},
        {"no days", 1002,
         good + R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="0"/>)",
         "第2行申请用药天数必须在1到365之间"},
        {"deleted meanwhile", 1002,
         good +
             R"(<Ie VDZ01="99999" VDZ17="0" VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="5"/>)",
         "用药申请不存在或已被删除"},
        {"twice in one document", 1002, application(ownApproved) + application(ownApproved),
         "同一用药申请出现了多次"},
        {"approval without approver", 1002,
         R"(<Ie VDZ17="1" VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="5"/>)",
         "审批人不能为空"},
        {"new application with an approval", 1002,
         fresh(R"(VAA01="3" VAA07="3" VDZ09="5" VDZ14="5")"), "新的用药申请不能包含审批内容"},
        {"end before start", 1002,
         R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="5" )"
         R"(VDZ12="2024-03-06 08:00:00:000" VDZ13="2024-03-01 08:00:00:000"/>)",
         "终止时间不能早于开始时间"},
        // Who acts is the connection's login, whatever the document says.
        {"applying in another doctor's name", 1002,
         R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="4" BCE01="1003" VDZ09="5"/>)",
         "第1行申请医生（BCE01=1003）不是当前登录用户"},
        {"naming an approver without the grant", 1002,
         application(othersPending, {{"VDZ17", "1"}, {"BCE01A", "1001"}}),
         "第1行用户李娜没有审批用药申请的权限"},
        {"approved quantity without the grant", 1002,
         application(othersPending, {{"VDZ20", "99999"}}), "第1行用户李娜没有审批用药申请的权限"},
        {"approved period without the grant", 1003,
         application(own, {{"VDZ12", "2024-03-06 08:00:00:000"}, {"VDZ14", "3"}}),
         "没有审批用药申请的权限"},
        {"another doctor's application", 1002, application(othersPending, {{"VDZ09", "9"}}),
         "只有申请医生王强能修改用药申请"},
        {"another doctor's remark", 1002, application(othersPending, {{"VDZ16", "改"}}),
         "只有申请医生或审批人能修改用药申请"},
        {"own approved application", 1002,
         application(ownApproved, {{"BBY01", "9"}, {"VDZ09", "30"}}), "已审批，不能修改申请内容"},
        {"naming another approver", 1021,
         application(othersPending, {{"VDZ17", "1"}, {"BCE01A", "1001"}}),
         "第1行审批人（BCE01A=1001）不是当前登录用户"},
        // Patient, visit and scope agree with the visit.
        {"patient of another visit", 1002, fresh(R"(VAA01="3" VAA07="12" VDZ09="5")"),
         "患者（VAA01=3）不是就诊（VAA07=12）的患者"},
        {"outpatient scope on an inpatient visit", 1002,
         fresh(R"(ACF01="1" VAA01="12" VAA07="12" VDZ09="5")"),
         "业务范围（ACF01=1）与就诊（VAA07=12）不符"},
        {"unknown scope", 1002, fresh(R"(ACF01="9" VAA01="12" VAA07="12" VDZ09="5")"),
         "业务范围（ACF01=9）"},
        {"unknown visit", 1002, fresh(R"(VAA01="3" VAA07="999" VDZ09="5")"),
         "就诊不存在（VAA07=999）"},
        // A server always has a login: one that is no employee.
        {"no login", 0, good,
         onServer() ? "当前登录用户（cv）不是本院职工" : "当前登录用户（未登录）不是本院职工"},
        {"login without the command", 1011, good, "用户郑丽没有医生用药申请管理的权限"},
    };
    // Each case signs in anew, so a refusal under one login cannot carry over to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.login);
        const QString before = dump({"VDZ1"});
        const QString error = saveApplications(c.rows);
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(dump({"VDZ1"}), before);
    }
    // The message reaches the user after the form's "保存失败." as it is.
    signIn(1002);
    // The exact full text: procedure prefix, row number, rule and full stop.
    EXPECT_EQ(saveApplications(
                  QStringLiteral(R"(<Ie VDZ17="0" VAA01="3" BBY01="4" BCE01="1002" VDZ09="5"/>)")),
              QStringLiteral("保存用药申请失败：第1行就诊ID不能为空。"));
    // A document without Root/VDZ1 is refused too.
    EXPECT_FALSE(call(QStringLiteral("Exec CVDoctorMedicationApply :XML"),
                      {{"XML", QStringLiteral("<Other/>")}})
                     .isEmpty());
}

// Every number fits its column and the clinical bounds, so that nothing stored
// can break a later load or save; a text with NUL is refused, not shortened.
TEST_P(DemoDatabaseTest, ValuesThatWouldBlockLaterSavesAreRefused)
{
    // A new pending row for visit 3 and drug 4 with no applicant, so the applicant is taken from
    // the login.
    const auto row = [](const char* attributes) {
        return QStringLiteral(R"(<Ie VDZ17="0" VAA01="3" VAA07="3" BBY01="4" %1/>)")
            .arg(QString::fromUtf8(attributes));
    };
    struct Case {
        const char* attributes;
        const char* message;
    };
    // These amounts are rejected as not numbers: more than four decimals, 1e15, Inf and NaN.
    // 100001 breaks the dose bound. 2147483648 days is out of the day range, while 99999999999,
    // 5.5 and " 5x" are not integers. A NUL written as &#0; is refused.
    const Case cases[] = {
        {R"(VDZ09="5" VDZ18="0.12345")", "第1行的VDZ18不是有效的数值"},
        {R"(VDZ09="5" VDZ18="1e15")", "第1行的VDZ18不是有效的数值"},
        {R"(VDZ09="5" VDZ18="Inf")", "第1行的VDZ18不是有效的数值"},
        {R"(VDZ09="5" VDZ18="NaN")", "第1行的VDZ18不是有效的数值"},
        {R"(VDZ09="5" VDZ18="100001")", "药品用量必须大于0且不超过100000"},
        {R"(VDZ09="2147483648")", "申请用药天数必须在1到365之间"},
        {R"(VDZ09="99999999999")", "第1行的VDZ09不是有效的数值"},
        {R"(VDZ09="366")", "申请用药天数必须在1到365之间"},
        {R"(VDZ09="5.5")", "第1行的VDZ09不是有效的数值"},
        {R"(VDZ09=" 5x")", "第1行的VDZ09不是有效的数值"},
        {R"(VDZ09="5" VDZ16="前&#0;后面的字")", "属性VDZ16含有NUL字符"},
    };
    signIn(1002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const QString before = dump({"VDZ1"});
        const QString error = saveApplications(row(c.attributes));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_EQ(dump({"VDZ1"}), before);
    }
    // The bounds themselves pass, 365 days and 0.0001. The newest row reads back 0.0001 without
    // rounding.
    ASSERT_TRUE(saveApplications(row(R"(VDZ09="365" VDZ18="0.0001" VDZ20="0.0001")")).isEmpty());
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT VDZ18 FROM VDZ1 ORDER BY VDZ01 DESC")).toDouble(), 0.0001);
}

// The demo refuses what the hospital's server refuses, naming the row and the
// column: texts beyond their column (VARCHAR counts a Chinese character as two
// bytes), control characters, and patients, visits, drugs or staff that do not
// exist. What it refuses changes nothing.
TEST_P(DemoDatabaseTest, TheSchemaRefusesWhatTheHospitalServerRefuses)
{
    // The demo's own refusals are compared here, so only SQLite runs.
    if (onServer())
        GTEST_SKIP() << "the server's own constraints word their refusals themselves";
    signIn(1002);
    const QString row =
        QStringLiteral(R"(<Ie VDZ17="0" ACF01="2" VAA01="%1" VAA07="%2" BBY01="%3" )"
                       R"(BCE01="1002" VDZ09="5" VDZ16="%4"/>)");
    // The VDZ01 the next insert will get, from sqlite_sequence, so the refused insert's message
    // can name it.
    const QString next =
        scalar(QStringLiteral("SELECT seq + 1 FROM sqlite_sequence WHERE name = 'VDZ1'"))
            .toString();
    // 200 of one Chinese character fills NVARCHAR(200) exactly, because that limit counts
    // characters.
    const QString remark200 = QString(200, QChar(u'药'));
    struct Case {
        const char* name;
        QString statement; // run as it is, or the rows of a medication save
        QString message;   // empty: accepted
    };
    // Refusals come paired with the largest accepted value. 201 versus 200 characters; 101 versus
    // 100 emoji, each counting as two characters, so 100 fill 200; 11 versus 10 Cyrillic letters
    // and 11 versus 10 Chinese characters in VARCHAR(20), each counted as two bytes. Tab, LF and
    // CR are allowed, while BEL, DEL, C1 and bidirectional controls are not.
    const std::vector<Case> cases = {
        {"remark of 201 characters", row.arg(3).arg(3).arg(4).arg(remark200 + QStringLiteral("药")),
         QStringLiteral("表VDZ1（VDZ01=%1）的列VDZ16超出长度（最多200个字符）").arg(next)},
        {"unknown patient", QStringLiteral("UPDATE VDZ1 SET VAA01 = 999 WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VAA01引用的患者不存在（VAA1.VAA01=999）")},
        {"unknown visit", QStringLiteral("UPDATE VDZ1 SET VAA07 = 999 WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VAA07引用的就诊不存在（VAC1.VAA07=999）")},
        {"control character",
         QStringLiteral("UPDATE VDZ1 SET VDZ19 = 'g' || char(7) WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ19含有控制字符")},
        {"eleven Chinese characters in VARCHAR(20)",
         QStringLiteral("UPDATE VAA1 SET VAA04 = '住院号一二三四五六七八' WHERE VAA01 = 1"),
         QStringLiteral("表VAA1（VAA01=1）的列VAA04超出长度（最多20字节，一个汉字占两个字节）")},
        {"unknown auditor", QStringLiteral("UPDATE VFK1 SET BCE01B = 9999 WHERE VFK01 = 1"),
         QStringLiteral("表VFK1（VFK01=1）的列BCE01B引用的职工不存在（BCE1.BCE01=9999）")},
        {"unknown drug",
         QStringLiteral("UPDATE VAF1 SET BBY01 = 9999 WHERE VAF01 = (SELECT min(VAF01) "
                        "FROM VAF1 WHERE BBY01 IS NOT NULL)"),
         QStringLiteral("的列BBY01引用的药品不存在（BBY1.BBY01=9999）")},
        {"a referenced patient", QStringLiteral("DELETE FROM VAA1 WHERE VAA01 = 1"),
         QStringLiteral("FOREIGN KEY constraint failed")},
        {"DEL", QStringLiteral("UPDATE VDZ1 SET VDZ16 = 'a' || char(127) WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ16含有控制字符")},
        {"a C1 control", QStringLiteral("UPDATE VDZ1 SET VDZ16 = 'a' || char(133) WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ16含有控制字符")},
        {"a bidirectional override",
         QStringLiteral("UPDATE VDZ1 SET VDZ16 = char(8238) || 'gnp.exe' WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ16含有控制字符")},
        {"a bidirectional isolate",
         QStringLiteral("UPDATE VDZ1 SET VDZ16 = char(8297) WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ16含有控制字符")},
        {"101 emoji in NVARCHAR(200)",
         QStringLiteral("UPDATE VDZ1 SET VDZ16 = replace(printf('%.101c', 'x'), 'x', char(128138)) "
                        "WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ16超出长度（最多200个字符）")},
        {"eleven Cyrillic letters in VARCHAR(20)",
         QStringLiteral("UPDATE VAA1 SET VAA04 = 'абвгдежзийк' WHERE VAA01 = 1"),
         QStringLiteral("表VAA1（VAA01=1）的列VAA04超出长度（最多20字节，一个汉字占两个字节）")},
        {"a save key of 65 characters",
         QStringLiteral("INSERT INTO cv_save_keys (save_key, procedure_name, saved_at) "
                        "VALUES (printf('%.65c', 'k'), 'p', '2024-01-01 00:00:00')"),
         QStringLiteral("的列save_key超出长度（最多64字节")},
        {"a control character in a host table",
         QStringLiteral("UPDATE cv_settings SET value = char(1)"), QStringLiteral("含有控制字符")},
        {"an INT beyond 32 bits",
         QStringLiteral("UPDATE VDZ1 SET VDZ09 = 2147483648 WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ09超出范围或精度（INT）")},
        {"a text in an INT", QStringLiteral("UPDATE VDZ1 SET VDZ14 = 'x' WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ14超出范围或精度（INT）")},
        {"five decimals in MONEY",
         QStringLiteral("UPDATE VDZ1 SET VDZ18 = 0.12345 WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ18超出范围或精度（MONEY）")},
        {"infinity in MONEY", QStringLiteral("UPDATE VDZ1 SET VDZ20 = 1e999 WHERE VDZ01 = 1"),
         QStringLiteral("表VDZ1（VDZ01=1）的列VDZ20超出范围或精度（MONEY）")},
        {"100 emoji in NVARCHAR(200)",
         QStringLiteral("UPDATE VDZ1 SET VDZ16 = replace(printf('%.100c', 'x'), 'x', char(128138)) "
                        "WHERE VDZ01 = 1"),
         {}},
        {"ten Cyrillic letters in VARCHAR(20)",
         QStringLiteral("UPDATE VAA1 SET VAA04 = 'абвгдежзий' WHERE VAA01 = 1"),
         {}},
        {"a remark of 200 characters", row.arg(3).arg(3).arg(4).arg(remark200), {}},
        {"ten Chinese characters in VARCHAR(20)",
         QStringLiteral("UPDATE VAA1 SET VAA04 = '住院号一二三四五六七' WHERE VAA01 = 1"),
         {}},
        {"tab, line feed and carriage return",
         QStringLiteral("UPDATE VDZ1 SET VDZ16 = 'a' || char(9) || char(10) || char(13) || 'b' "
                        "WHERE VDZ01 = 1"),
         {}},
    };
    // Every table any case may touch is dumped before and after.
    const QStringList tables = {"VAA1", "VDZ1", "VFK1", "VAF1", "cv_save_keys", "cv_settings"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump(tables);
        // A statement starting with "<Ie" is the rows of a medication save; anything else runs as
        // it stands.
        const QString error = c.statement.startsWith(QLatin1String("<Ie"))
                                  ? saveApplications(c.statement)
                                  : call(c.statement, {});
        if (c.message.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            // An accepted case must change something, which proves its statement actually ran.
            EXPECT_NE(dump(tables), before);
        } else {
            EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
            EXPECT_EQ(dump(tables), before);
        }
    }
}

// A resend of a document a procedure committed (the answer was lost with the
// connection) changes nothing and succeeds; a refused document's key stays
// unused, so the corrected document with it goes through.
TEST_P(DemoDatabaseTest, AResentCommittedDocumentChangesNothing)
{
    // The first pending audit record, which the audit document approves.
    const QString pending =
        scalar(QStringLiteral("SELECT min(VFK01) FROM VFK1 WHERE VFK12 = 0")).toString();
    struct Case {
        const char* name;
        int login;
        QString statement;
        QString xmlName;
        QString xml; // %1: the key
        Params more;
        QStringList tables;
    };
    // One valid document per procedure, each carrying a SaveKey.
    const std::vector<Case> cases = {
        {"medication application",
         1002,
         QStringLiteral("Exec CVDoctorMedicationApply :XML"),
         QStringLiteral("XML"),
         QStringLiteral(R"(<Root SaveKey="%1"><VDZ1><Ie VDZ17="0" ACF01="2" VAA01="3" VAA07="3" )"
                        R"(BBY01="4" BCE01="1002" VDZ09="5"/></VDZ1></Root>)"),
         {},
         {"VDZ1"}},
        {"operation approval",
         1001,
         QStringLiteral("Exec CVOperationApproval :XML"),
         QStringLiteral("XML"),
         QStringLiteral(
             R"(<Root SaveKey="%1"><Param><Ie UserID="1001"/></Param><VEI1><Ie VAF01="2" )"
             R"(VAF14="2024-05-02 10:15:00:000" VAF22="胆囊切除"/></VEI1><VEK1>)"
             R"(<Ie VAF01="0" VAF01A="2" BBX01="30" BCK01B="32"/></VEK1></Root>)"),
         {},
         {"VAF1", "VEI1", "VEJ1"}},
        {"audit",
         1011,
         QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03"),
         QStringLiteral("lxml"),
         QStringLiteral(R"(<Root SaveKey="%1"><VFK1><Ie FCheck="1" VFK01="%2" VFK13="重复给药"/>)"
                        R"(</VFK1></Root>)")
             .arg(QStringLiteral("%1"), pending),
         {{"operate", 2}, {"lbce01", 1011}, {"lbce03", QStringLiteral("郑丽")}},
         {"VFK1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.login);
        // A key unique to each case, derived from its name.
        const QString key = QStringLiteral("key-of-%1").arg(QString::fromUtf8(c.name));
        Params params = c.more;
        // The document passes through loadedNow twice, for VAF1 and then for VFK1. Whichever table
        // it holds gets its versions, and the other pass finds no key and leaves it unchanged.
        params.emplace_back(c.xmlName, loadedNow(loadedNow(c.xml.arg(key), QStringLiteral("VAF1"),
                                                           QStringLiteral("VAF01")),
                                                 QStringLiteral("VFK1"), QStringLiteral("VFK01")));
        const QString before = dump(c.tables);
        ASSERT_TRUE(call(c.statement, params).isEmpty());
        const QString committed = dump(c.tables);
        EXPECT_NE(committed, before);
        // What a second run would stamp again shows when it ran.
        execute(QStringLiteral("UPDATE VFK1 SET VFK15 = '2000-01-01 00:00:00' "
                               "WHERE VFK15 IS NOT NULL AND VFK12 <> 0"));
        const QString stamped = dump(c.tables);
        // The identical call succeeds, and the key is stored only once.
        EXPECT_TRUE(call(c.statement, params).isEmpty());
        EXPECT_EQ(dump(c.tables), stamped);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM cv_save_keys WHERE save_key = :k"),
                         {{"k", key}})
                      .toInt(),
                  1);
    }

    // Refused with a key: nothing of it is kept, the key included.
    signIn(1002);
    // The same key is sent first with 0 days, which is refused, then with 3. The second call
    // succeeds only because the refused call did not store the key.
    const QString refused =
        QStringLiteral(R"(<Root SaveKey="again"><VDZ1><Ie VDZ17="0" ACF01="2" )"
                       R"(VAA01="3" VAA07="3" BBY01="4" BCE01="1002" VDZ09="%1"/>)"
                       R"(</VDZ1></Root>)");
    EXPECT_FALSE(
        call(QStringLiteral("Exec CVDoctorMedicationApply :XML"), {{"XML", refused.arg(0)}})
            .isEmpty());
    const int applications = scalar(QStringLiteral("SELECT count(*) FROM VDZ1")).toInt();
    EXPECT_TRUE(call(QStringLiteral("Exec CVDoctorMedicationApply :XML"), {{"XML", refused.arg(3)}})
                    .isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VDZ1")).toInt(), applications + 1);

    // A used key belongs to its login, its procedure and its document.
    const QString used = refused.arg(3);
    struct Misuse {
        const char* name;
        int login;
        QString statement;
        QString xml;
    };
    // Reusing the key with a different document, a different login, or a different procedure must
    // be refused with the key-used message. Nothing may change, the key table included.
    const std::vector<Misuse> misuses = {
        {"another document", 1002, QStringLiteral("Exec CVDoctorMedicationApply :XML"),
         refused.arg(4)},
        {"another login", 1003, QStringLiteral("Exec CVDoctorMedicationApply :XML"), used},
        {"another procedure", 1001, QStringLiteral("Exec CVOperationApproval :XML"),
         QStringLiteral(R"(<Root SaveKey="again"><Param><Ie UserID="1001"/></Param></Root>)")},
    };
    for (const Misuse& m : misuses) {
        SCOPED_TRACE(m.name);
        signIn(m.login);
        const QString before = dump({"VDZ1", "VAF1", "cv_save_keys"});
        EXPECT_TRUE(call(m.statement, {{"XML", m.xml}})
                        .contains(QStringLiteral("保存键（again）已用于另一次保存")));
        EXPECT_EQ(dump({"VDZ1", "VAF1", "cv_save_keys"}), before);
    }
}

TEST_P(DemoDatabaseTest, OperationApprovalRecordsApproverItemsAndOperations)
{
    // Application 4 of 李娜 has its anaesthesia (104) and an additional
    // operation (117); the approver changes the first, drops the second and
    // adds one.
    const QString xml = QStringLiteral(
        R"(<Root><Param><Ie UserID="1001" UserName="张伟"/></Param>)"
        R"(<VEI1><Ie RecordID="1" VAF01="4" VAF14="2024-05-02 16:40:00:000" VAF22="腹腔镜右半结肠切除术" VAF35="1" VAA01="4" VAF06="4" VAF04="2"/></VEI1>)"
        R"(<VEJ1><Ie RecordID="1" VAF01="4" ACE01="01" BCE01="1001" BCE02="1001" BCE03="张伟"/>)"
        R"(<Ie RecordID="2" VAF01="4" ACE01="021" BCE01="1003" BCE02="1001" BCE03="张伟"/>)"
        R"(<Ie RecordID="3" VAF01="4" ACE01="03" BCE01="0" BCE02="手术等级" BCE03="四级"/></VEJ1>)"
        R"(<VEK1><Ie RecordID="1" VAF01="104" VAF01A="4" VAA01="4" VAF06="4" VAF04="2" BBX01="32" VAF22="椎管内麻醉" BCK01B="31"/>)"
        R"(<Ie RecordID="2" VAF01="0" VAF01A="4" VAA01="4" VAF06="4" VAF04="2" BBX01="30" VAF22="胸腔闭式引流术" BCK01B="32"/></VEK1></Root>)");
    // loadedNow fills in the stored versions of application 4 and operation 104. The new
    // operation, with VAF01="0", gets none.
    const QString error = approveOperation(xml);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The approver from Param is stored on VEI1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BCE01 || BCE03 FROM VEI1 WHERE VAF01 = 4")),
              QVariant("1001张伟"));
    const Rows header = select(
        QStringLiteral("SELECT VAF10, VAF14, VAF22, VAF23, VAF35 FROM VAF1 WHERE VAF01 = 4"));
    // The header's VAF10 becomes 2, the value every remaining additional operation is checked for
    // below.
    EXPECT_EQ(header.at(0, "VAF10").toInt(), 2);
    EXPECT_EQ(header.at(0, "VAF14").toString(), QStringLiteral("2024-05-02 16:40:00"));
    EXPECT_EQ(header.at(0, "VAF22").toString(), QStringLiteral("腹腔镜右半结肠切除术"));
    // A VAF23 absent from the document is cleared, not kept.
    EXPECT_TRUE(header.at(0, "VAF23").isNull()) << "cleared in the dialog";
    EXPECT_EQ(header.at(0, "VAF35").toInt(), 1);

    const Rows items = select(script(16942, {number(4)}));
    // Items keep the document's order. Real staff are named from BCE1, while the item with BCE01 0
    // keeps its text fields as sent.
    EXPECT_EQ(items.column("ACE01"), (QVariantList{"01", "021", "03"}));
    EXPECT_EQ(items.column("BCE03"), (QVariantList{"张伟", "王强", "四级"})) << "staff from BCE1";
    EXPECT_EQ(items.column("BCE02"), (QVariantList{"1001", "1003", "手术等级"}));

    const Rows operations = select(script(16943, {number(4)}));
    // Two operations remain: 104 changed to BBX01 32 and the new one; 117 is gone.
    ASSERT_EQ(operations.rows.size(), 2u);
    EXPECT_EQ(operations.at(0, "VAF01").toInt(), 104);
    EXPECT_EQ(operations.at(0, "BBX01").toInt(), 32);
    EXPECT_EQ(operations.at(1, "VAF22").toString(), QStringLiteral("胸腔闭式引流术"));
    EXPECT_EQ(operations.at(1, "BCK03B").toString(), QStringLiteral("手术室"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM VAF1 WHERE VAF01A = 4 AND VAF10 <> 2")).toInt(),
        0);

    // Application 4 now shows in the approved list for a window from today to tomorrow.
    const Rows approved = select(script(16941, {number(11), text(day(0)), text(day(1))}));
    EXPECT_TRUE(approved.column("VAF01").contains(QVariant(4)));
    // Sending the same approval again succeeds for the same approver.
    EXPECT_TRUE(approveOperation(xml).isEmpty()) << "the same approver may confirm again";
}

TEST_P(DemoDatabaseTest, OperationApprovalWithoutItemsOrOperationsElementsKeepsThem)
{
    const QString before = dump({"VEJ1"});
    ASSERT_TRUE(
        approveOperation(
            QStringLiteral(R"(<Root><Param><Ie UserID="1001"/></Param><VEI1><Ie VAF01="2" )"
                           R"(VAF14="2024-05-02 10:15:00:000" VAF22="胆囊切除"/></VEI1></Root>)"))
            .isEmpty());
    EXPECT_EQ(dump({"VEJ1"}), before);
    // Without VEK1 the single additional operation of application 2 also stays.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VAF1 WHERE VAF01A = 2")).toInt(), 1);

    // An empty item list is the approver's choice: the items go.
    ASSERT_TRUE(
        approveOperation(
            QStringLiteral(
                R"(<Root><Param><Ie UserID="1001"/></Param><VEI1><Ie VAF01="2" )"
                R"(VAF14="2024-05-02 10:15:00:000" VAF22="胆囊切除"/></VEI1><VEJ1/></Root>)"))
            .isEmpty());
    // An empty VEJ1 element, unlike an absent one, deletes every item.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VEJ1 WHERE VAF01 = 2")).toInt(), 0);
}

TEST_P(DemoDatabaseTest, RefusedOperationApprovalsChangeNothing)
{
    // Builds an approval for application `app` from a Param element, items and operations. `user`
    // may be empty, which leaves out the approver.
    const auto doc = [](const QString& user, int app, const QString& items, const QString& ops) {
        return QStringLiteral("<Root>%1<VEI1><Ie VAF01=\"%2\" VAF14=\"2024-05-02 10:00:00:000\" "
                              "VAF22=\"手术\"/></VEI1><VEJ1>%3</VEJ1><VEK1>%4</VEK1></Root>")
            .arg(user)
            .arg(app)
            .arg(items, ops);
    };
    const QString director =
        QStringLiteral(R"(<Param><Ie UserID="1001" UserName="张伟"/></Param>)");
    // A valid surgeon item for application 1.
    const QString surgeon = QStringLiteral(R"(<Ie VAF01="1" ACE01="01" BCE01="1001"/>)");
    struct Case {
        const char* name;
        QString xml;
        QString message;
    };
    // Every case is refused with VAF1, VEI1 and VEJ1 unchanged. Note "changed since loading": a
    // header whose VAF06 disagrees with the stored one is refused as stale, even though loadedNow
    // filled in the current RowVersion.
    const std::vector<Case> cases = {
        {"own application", doc(director, 6, {}, {}), "不能审批本人提交的手术申请"},
        {"approved by someone else", doc(director, 10, {}, {}), "已由梁晨审批"},
        {"unknown application", doc(director, 999, {}, {}), "手术申请不存在"},
        {"changed since loading",
         QStringLiteral(R"(<Root><Param><Ie UserID="1001"/></Param><VEI1><Ie VAF01="1" )"
                        R"(VAF14="2024-05-02 10:00:00:000" VAF22="手术" VAA01="1" VAF06="99"/>)"
                        R"(</VEI1></Root>)"),
         "手术申请（VAF01=1）在加载后已被修改，请刷新后重试"},
        {"header of an older version",
         QStringLiteral(
             R"(<Root><Param><Ie UserID="1001"/></Param><VEI1><Ie VAF01="1" RowVersion="0" )"
             R"(VAF14="2024-05-02 10:00:00:000" VAF22="手术"/></VEI1></Root>)"),
         "手术申请（VAF01=1）在加载后已被修改，请刷新后重试"},
        {"operation of an older version",
         doc(director, 4, {}, R"(<Ie VAF01="104" RowVersion="0" VAF01A="4" BBX01="32"/>)"),
         "附加手术第1行（VAF01=104）在加载后已被修改，请刷新后重试"},
        {"approval time not a number",
         doc(director, 1, {}, {})
             .replace(QStringLiteral("<VEI1><Ie "), QStringLiteral("<VEI1><Ie VAF35=\"1e9\" ")),
         "手术申请单（/Root/VEI1/Ie）的VAF35不是有效的数值"},
        {"no approver", doc({}, 1, surgeon, {}), "缺少审批人"},
        {"approver other than the login", doc(R"(<Param><Ie UserID="1021"/></Param>)", 1, {}, {}),
         "审批人（UserID=1021）不是当前登录用户"},
        {"staff item without staff",
         doc(director, 1, surgeon + R"(<Ie VAF01="1" ACE01="A2" BCE01="0"/>)", {}),
         "手术申请单第2行未选择人员"},
        {"item without category", doc(director, 1, R"(<Ie VAF01="1" ACE01="--" BCE01="0"/>)", {}),
         "未选择分类"},
        {"item of another application",
         doc(director, 1, R"(<Ie VAF01="2" ACE01="01" BCE01="1001"/>)", {}), "不属于本申请"},
        {"operation typed but not chosen",
         doc(director, 1, surgeon, R"(<Ie VAF01="0" VAF01A="1" VAF22="阑尾"/>)"),
         "未从手术目录中选择手术"},
        {"operation of another application",
         doc(director, 1, surgeon, R"(<Ie VAF01="102" VAF01A="1" BBX01="31"/>)"),
         "不存在或不属于本申请"},
    };
    const QStringList tables = {"VAF1", "VEI1", "VEJ1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump(tables);
        const QString error = approveOperation(c.xml);
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(dump(tables), before);
    }
    // A doctor without the command's grant approves nothing, whatever the
    // document names.
    signIn(1002);
    const QString before = dump(tables);
    // 1002 lacks the approval grant, so even a director's Param is refused.
    EXPECT_TRUE(approveOperation(doc(director, 1, surgeon, {}))
                    .contains(QStringLiteral("用户李娜没有围手术期审批管理的权限")));
    EXPECT_EQ(dump(tables), before);
}

TEST_P(DemoDatabaseTest, AuditSetsStatusReasonAuditorAndTime)
{
    // The first four pending audit records, by VFK01.
    const Rows pending = select(
        QStringLiteral("SELECT VFK01, CBM01 FROM VFK1 WHERE VFK12 = 0 ORDER BY VFK01 LIMIT 4"));
    ASSERT_EQ(pending.rows.size(), 4u);
    const auto id = [&](std::size_t i) { return pending.at(i, "VFK01").toString(); };

    // The second row is found by its prescription alone; the unticked one stays.
    const QString approve = QStringLiteral(R"(<Ie RecordID="1" FCheck="1" VFK01="%1" CBM01="1"/>)"
                                           R"(<Ie RecordID="2" FCheck="1" CBM01="%2"/>)"
                                           R"(<Ie RecordID="3" FCheck="0" VFK01="%3"/>)")
                                .arg(id(0), pending.at(1, "CBM01").toString(), id(2));
    signIn(1011);
    // The name passed with the call differs from the login's. The stored auditor name comes from
    // BCE1 instead.
    ASSERT_TRUE(audit(approve, 1, 1011, QStringLiteral("别人")).isEmpty());
    const QString query =
        QStringLiteral("SELECT VFK12, VFK13, BCE01B, BCE03B, VFK15 FROM VFK1 WHERE VFK01 = :id");
    for (const std::size_t i : {0u, 1u}) {
        const Rows r = select(query, {{"id", id(i)}});
        EXPECT_EQ(r.at(0, "VFK12").toInt(), 1);
        EXPECT_EQ(r.at(0, "BCE01B").toInt(), 1011);
        EXPECT_EQ(r.at(0, "BCE03B").toString(), QStringLiteral("郑丽")) << "named from BCE1";
        EXPECT_FALSE(r.at(0, "VFK15").isNull());
    }
    // The unticked row (FCheck 0) stays pending.
    EXPECT_EQ(select(query, {{"id", id(2)}}).at(0, "VFK12").toInt(), 0);

    // An audited prescription stays audited, also for its own pharmacist; a
    // rejection keeps its reason without the blanks around it.
    const QString before = dump({"VFK1"});
    // Rejecting an already approved record is refused, even by the pharmacist who approved it.
    EXPECT_TRUE(
        audit(QStringLiteral(R"(<Ie FCheck="1" VFK01="%1" VFK13="用法不适宜"/>)").arg(id(0)), 2,
              1011, QString())
            .contains(QStringLiteral("第1行处方已由郑丽审核通过，只能审核待审核的处方")));
    EXPECT_EQ(dump({"VFK1"}), before);
    // The reason is padded with an ideographic space in front and a tab entity behind. Only the
    // trimmed text is stored.
    const QString reject =
        QStringLiteral(R"(<Ie FCheck="1" VFK01="%1" VFK13="　用法、用量不适宜&#9;"/>)").arg(id(3));
    ASSERT_TRUE(audit(reject, 2, 1011, QString()).isEmpty());
    const Rows rejected = select(query, {{"id", id(3)}});
    EXPECT_EQ(rejected.at(0, "VFK12").toInt(), 2);
    EXPECT_EQ(rejected.at(0, "VFK13").toString(), QStringLiteral("用法、用量不适宜"));
    EXPECT_EQ(rejected.at(0, "BCE03B").toString(), QStringLiteral("郑丽"));
}

TEST_P(DemoDatabaseTest, RefusedAuditsChangeNothing)
{
    // A pending record, one approved by 1011, one forced through (status 3), and the next pending
    // record after the first.
    const QString pending =
        scalar(QStringLiteral("SELECT min(VFK01) FROM VFK1 WHERE VFK12 = 0")).toString();
    const QString approvedBy1011 =
        scalar(QStringLiteral("SELECT min(VFK01) FROM VFK1 WHERE VFK12 = 1 AND BCE01B = 1011"))
            .toString();
    const QString forced =
        scalar(QStringLiteral("SELECT min(VFK01) FROM VFK1 WHERE VFK12 = 3")).toString();
    const QString secondPending = scalar(QStringLiteral("SELECT min(VFK01) FROM VFK1 "
                                                        "WHERE VFK12 = 0 AND VFK01 > :id"),
                                         {{"id", pending}})
                                      .toString();
    // `ok` approves the first pending record. rejectedWith appends a rejection of the second
    // pending record with `reason`, so each refusal is reported for row 2.
    const QString ok =
        QStringLiteral(R"(<Ie FCheck="1" VFK01="%1" VFK13="重复给药"/>)").arg(pending);
    const auto rejectedWith = [&](const QString& reason) {
        return ok + QStringLiteral(R"(<Ie FCheck="1" VFK01="%1" VFK13="%2"/>)")
                        .arg(secondPending, reason);
    };
    struct Case {
        const char* name;
        QString rows;
        int operate;
        int employee;
        QString message;
    };
    // A reason made only of blanks counts as none, whether plain spaces, a tab and a line break,
    // or ideographic and no-break spaces.
    const std::vector<Case> cases = {
        {"rejection without reason", rejectedWith(QStringLiteral(" ")), 2, 1012,
         "第2行审核不通过必须填写不通过原因"},
        {"a tab and a line break as reason", rejectedWith(QStringLiteral("&#9;&#10;")), 2, 1012,
         "第2行审核不通过必须填写不通过原因"},
        {"ideographic and no-break spaces as reason", rejectedWith(QStringLiteral("\u3000\u00a0")),
         2, 1012, "第2行审核不通过必须填写不通过原因"},
        {"the same prescription twice", ok + ok, 1, 1012, "处方出现了多次"},
        {"an older version",
         QStringLiteral(R"(<Ie FCheck="1" VFK01="%1" RowVersion="0"/>)").arg(pending), 1, 1012,
         "在加载后已被修改，请刷新后重试"},
        {"a reason with NUL", rejectedWith(QStringLiteral("前&#0;后")), 2, 1012,
         "属性VFK13含有NUL字符"},
        {"rejection without reason names the rule",
         QStringLiteral(R"(<Ie FCheck="1" VFK01="%1"/>)").arg(pending), 2, 1012,
         "审核不通过必须填写不通过原因"},
        {"audited by someone else",
         ok + QStringLiteral(R"(<Ie FCheck="1" VFK01="%1"/>)").arg(approvedBy1011), 1, 1012,
         "第2行处方已由郑丽审核通过，只能审核待审核的处方"},
        {"forced through", QStringLiteral(R"(<Ie FCheck="1" VFK01="%1"/>)").arg(forced), 1, 1012,
         "已强行通过"},
        {"unknown record", ok + R"(<Ie FCheck="1" VFK01="99999" CBM01="99999"/>)", 1, 1012,
         "审核记录不存在"},
        {"unknown operation", ok, 3, 1012, "审核操作无效"},
        {"pharmacist other than the login", ok, 1, 1011, "审核药师（BCE01=1011）不是当前登录用户"},
    };
    // Every case runs as 1012. The last case passes 1011 as the pharmacist, which differs from the
    // login.
    signIn(1012);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump({"VFK1"});
        const QString error = audit(c.rows, c.operate, c.employee, QStringLiteral("孙涛"));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(dump({"VFK1"}), before);
    }
    signIn(1002);
    // 1002 lacks the audit grant, so even a valid approval is refused.
    EXPECT_TRUE(audit(ok, 1, 1002, QStringLiteral("李娜"))
                    .contains(QStringLiteral("用户李娜没有药师处方审核管理的权限")));
}

} // namespace

// Each TEST_P runs twice, once per backend, and backendName suffixes its name.
INSTANTIATE_TEST_SUITE_P(Databases, DemoDatabaseTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
