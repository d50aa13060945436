// Reading ODBC results on the statement handle: every type in its cell form,
// NULLs between values, values longer than one read, under each way of
// reading a driver may call for (bound or not, UTF-8 or UTF-16 text).
#include "DbTestSupport.h"

#include "platform/abi/Exception.h"
#include "platform/db/DbError.h"
#include "platform/db/OdbcDriver.h"
#include "platform/db/OdbcRecordSet.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>

using namespace cv::db;
using cv::CellKind;

namespace {

struct Plan {
    const char* name;
    OdbcSessionTraits traits;
};

class OdbcRecordSetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session = std::make_shared<OdbcSession>(m_connection->connectionString(), 30);
    }

    void run(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(m_session->database());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    std::unique_ptr<OdbcRecordSet> open(const QString& sql, const OdbcSessionTraits& traits)
    {
        QSqlQuery q(m_session->database());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            ADD_FAILURE() << q.lastError().text().toStdString();
        return std::make_unique<OdbcRecordSet>(m_session, std::move(q), traits);
    }

    // The driver's own way, and the others where they are valid: UTF-8
    // chars only where the driver delivers them.
    std::vector<Plan> plans() const
    {
        const auto plan = [](const char* name, bool utf8, bool bound) {
            OdbcSessionTraits traits;
            traits.utf8Chars = utf8;
            traits.getDataAnyColumn = bound;
            return Plan{name, traits};
        };
        std::vector<Plan> out{plan("utf16, bound", false, true),
                              plan("utf16, unbound", false, false)};
        if (m_session->traits().utf8Chars) {
            out.push_back(plan("utf8, bound", true, true));
            out.push_back(plan("utf8, unbound", true, false));
        }
        return out;
    }

    std::shared_ptr<OdbcSession> m_session;
};

TEST_P(OdbcRecordSetTest, EachTypeArrivesInItsCellFormAndNullsComeAndGo)
{
    run(createTable(QStringLiteral("t(k INTEGER, sm SMALLINT, i INTEGER, g BIGINT, r REAL, "
                                   "f DOUBLE PRECISION, n DECIMAL(12,4), d DATE, tm TIME, "
                                   "ts TIMESTAMP, s VARCHAR(20), x %1)")
                        .arg(blobType())));
    const QString values = QStringLiteral(
        "VALUES (?, 7, -42, 9000000000, 1.5, 1e300, 1234.5678, '2024-03-05', '10:20:30', "
        "'2024-03-05 10:20:30.123', '张三', ?)");
    const QByteArray blob("\x00\xff", 2);
    run(QStringLiteral("INSERT INTO t ") + values, {1, blob});
    run(QStringLiteral("INSERT INTO t(k) VALUES (2)"));
    run(QStringLiteral("INSERT INTO t ") + values, {3, blob});

    std::vector<std::pair<CellKind, QVariant>> expected = {
        {CellKind::Integer, qint64(7)},
        {CellKind::Integer, qint64(-42)},
        {CellKind::Integer, qint64(9000000000)},
        {CellKind::Real, 1.5},
        {CellKind::Real, 1e300},
        {CellKind::Real, 1234.5678},
        {CellKind::Text, QStringLiteral("2024-03-05")},
        {CellKind::Text, QStringLiteral("10:20:30.000")},
        {CellKind::Text, QStringLiteral("2024-03-05 10:20:30.123")},
        {CellKind::Text, QStringLiteral("张三")},
        {CellKind::Blob, blob},
    };
    for (const Plan& plan : plans()) {
        SCOPED_TRACE(plan.name);
        auto rs =
            open(QStringLiteral("SELECT sm, i, g, r, f, n, d, tm, ts, s, x FROM t ORDER BY k"),
                 plan.traits);
        ASSERT_EQ(rs->columnCount(), int(expected.size()));
        // SQLite's ODBC driver describes DECIMAL as VARCHAR: its digits come as text.
        if (rs->column(5).type != cv::FieldType::BCD)
            expected[5] = {CellKind::Text, QStringLiteral("1234.5678")};
        for (int row = 1; row <= 3; ++row, rs->next()) {
            ASSERT_FALSE(rs->atEnd()) << "row " << row;
            for (int c = 0; c < rs->columnCount(); ++c) {
                SCOPED_TRACE(testing::Message() << "row " << row << ", column " << c);
                if (row == 2) {
                    EXPECT_EQ(rs->cellKind(c), CellKind::Null);
                    continue;
                }
                EXPECT_EQ(rs->cellKind(c), expected[std::size_t(c)].first);
                EXPECT_EQ(rs->value(c), expected[std::size_t(c)].second);
            }
            if (row == 2)
                continue;
            // Numbers asked for in other forms.
            EXPECT_EQ(rs->textValue(2), "9000000000");
            EXPECT_EQ(rs->textValue(3), "1.5");
            EXPECT_DOUBLE_EQ(rs->realValue(0), 7.0);
            EXPECT_EQ(rs->intValue(4), std::numeric_limits<std::int64_t>::max()); // 1e300
        }
        EXPECT_TRUE(rs->atEnd());
        EXPECT_FALSE(rs->isEmpty());
    }
}

TEST_P(OdbcRecordSetTest, LongTextsAndBinariesArriveWhole)
{
    run(createTable(
        QStringLiteral("t(k INTEGER, body TEXT, data %1, tail VARCHAR(10))").arg(blobType())));
    QString text;
    while (text.size() < 100'000)
        text += QStringLiteral("阿莫西林胶囊 0.25g×24粒；");
    QByteArray bytes(300'000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)");
    const Rows rows = {
        {text, bytes, QStringLiteral("一")},
        {QStringLiteral("短"), QByteArray("\x01", 1), QStringLiteral("二")},
        {text + QStringLiteral("尾"), bytes.left(70'001), QStringLiteral("三")},
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        run(insert, {int(r), rows[r][0], rows[r][1], rows[r][2]});

    for (const Plan& plan : plans()) {
        SCOPED_TRACE(plan.name);
        auto rs = open(QStringLiteral("SELECT body, data, tail FROM t ORDER BY k"), plan.traits);
        const Rows got = readAll(*rs);
        ASSERT_EQ(got.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                EXPECT_TRUE(got[r][c] == rows[r][c]) // no dump of 300 kB on failure
                    << "row " << r << ", column " << c << ": " << got[r][c].typeName() << " of "
                    << got[r][c].toByteArray().size() << " bytes";
    }
}

// Rows fetched one at a time, so that the second row's error comes from
// SQLFetch rather than from running the statement.
TEST_P(OdbcRecordSetTest, AnErrorWhileFetchingIsAStatementErrorAndKeepsTheConnection)
{
    const QString perRow = GetParam() == Backend::OdbcSqlite
                               ? QStringLiteral("StepAPI=1;")
                               : QStringLiteral("UseDeclareFetch=1;Fetch=1;");
    Connection connection(m_connection->connectionString() + perRow);
    connection.open();
    Query q(&connection, false);
    q.setSql(QStringLiteral("SELECT abs(x) FROM (SELECT 1 AS x UNION ALL "
                            "SELECT -9223372036854775807 - 1) t"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.records().intValue(0), 1);
    try {
        q.records().next();
        ADD_FAILURE() << "the second row did not fail";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code(), kStatementError) << e.what();
        EXPECT_FALSE(e.message().isEmpty());
    }
    q.close();
    q.setSql(QStringLiteral("SELECT 2"));
    q.open();
    EXPECT_EQ(q.records().intValue(0), 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcRecordSetTest,
                         testing::Values(Backend::OdbcSqlite, Backend::OdbcPostgres), backendName);
