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

#include <array>
#include <limits>

using namespace cv::db;
using cv::CellKind;

namespace {

struct Plan {
    const char* name;
    OdbcSessionTraits traits;
    // Opened forward only even where blocks want a static cursor.
    bool forwardOnly = false;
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

    std::unique_ptr<OdbcRecordSet> open(const QString& sql, const OdbcSessionTraits& traits,
                                        bool forwardOnly = false)
    {
        QSqlQuery q(m_session->database());
        // As OdbcDriver opens results: a static cursor where rows are fetched again.
        q.setForwardOnly(forwardOnly || traits.blockFetch != OdbcBlockFetch::Refetch);
        if (!q.exec(sql))
            ADD_FAILURE() << q.lastError().text().toStdString();
        return std::make_unique<OdbcRecordSet>(m_session, std::move(q), traits);
    }

    // The driver's own way, and the others where they are valid: UTF-8
    // chars only where the driver delivers them, blocks in the driver's way
    // of reading a value again.
    std::vector<Plan> plans() const
    {
        const OdbcBlockFetch blocks = m_session->traits().blockFetch;
        const auto plan = [](const char* name, bool utf8, bool bound,
                             OdbcBlockFetch block = OdbcBlockFetch::None) {
            OdbcSessionTraits traits;
            traits.utf8Chars = utf8;
            traits.getDataAnyColumn = bound;
            traits.blockFetch = block;
            return Plan{name, traits};
        };
        std::vector<Plan> out{plan("utf16, bound", false, true),
                              plan("utf16, unbound", false, false),
                              plan("utf16, blocks", false, true, blocks)};
        if (m_session->traits().utf8Chars) {
            out.push_back(plan("utf8, bound", true, true));
            out.push_back(plan("utf8, unbound", true, false));
            out.push_back(plan("utf8, blocks", true, true, blocks));
        }
        // A cursor that cannot fetch a row again: one row at a time instead.
        if (blocks == OdbcBlockFetch::Refetch) {
            out.push_back(plan("utf16, blocks, forward only", false, true, blocks));
            out.back().forwardOnly = true;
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
                 plan.traits, plan.forwardOnly);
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
        auto rs = open(QStringLiteral("SELECT body, data, tail FROM t ORDER BY k"), plan.traits,
                       plan.forwardOnly);
        const Rows got = readAll(*rs);
        ASSERT_EQ(got.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                EXPECT_TRUE(got[r][c] == rows[r][c]) // no dump of 300 kB on failure
                    << "row " << r << ", column " << c << ": " << got[r][c].typeName() << " of "
                    << got[r][c].toByteArray().size() << " bytes";
    }
}

// Rows in blocks: the first alone, then blocks of 256. Values longer than
// their bound buffer (a memo or blob gets 256 bytes) at either side of the
// blocks' bounds and several in one block, NULLs between them, each read
// whole through readCells as a table load reads them.
TEST_P(OdbcRecordSetTest, BlocksHandOnEveryRowAndReadLongValuesAgainWhole)
{
    // PostgreSQL's driver reads within a block; SQLite's has no SQL_GD_BLOCK.
    EXPECT_EQ(m_session->traits().blockFetch, GetParam() == Backend::OdbcSqlite
                                                  ? OdbcBlockFetch::Refetch
                                                  : OdbcBlockFetch::Position);
    run(createTable(
        QStringLiteral("t(k INTEGER, body TEXT, data %1, at TIMESTAMP)").arg(blobType())));
    constexpr int kRows = 600;
    const auto isLong = [](int k) {
        return k % 7 == 3 || k == 0 || k == 1 || k == 256 || k == 257 || k == 513;
    };
    const auto bodyOf = [&](int k) {
        QString body = QStringLiteral("第%1行").arg(k);
        if (isLong(k))
            body += QString(150 + k % 50, QChar(u'药'));
        return body;
    };
    const auto dataOf = [&](int k) { return QByteArray(isLong(k) ? 300 + k : 3, char(k % 256)); };
    run(QStringLiteral("BEGIN"));
    for (int k = 0; k < kRows; ++k) {
        if (k % 5 == 4)
            run(QStringLiteral("INSERT INTO t(k) VALUES (?)"), {k});
        else
            run(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, '2024-03-05 10:20:30')"),
                {k, bodyOf(k), dataOf(k)});
    }
    run(QStringLiteral("COMMIT"));

    const std::array<int, 4> columns{0, 1, 2, 3};
    for (const Plan& plan : plans()) {
        SCOPED_TRACE(plan.name);
        auto rs = open(QStringLiteral("SELECT k, body, data, at FROM t ORDER BY k"), plan.traits,
                       plan.forwardOnly);
        int k = 0;
        for (; !rs->atEnd(); rs->next(), ++k) {
            SCOPED_TRACE(testing::Message() << "row " << k);
            std::array<cv::SourceCell, 4> cells;
            rs->readCells(columns, cells);
            ASSERT_EQ(cells[0].kind, CellKind::Integer);
            ASSERT_EQ(cells[0].integer, k);
            if (k % 5 == 4) {
                EXPECT_EQ(cells[1].kind, CellKind::Null);
                EXPECT_EQ(cells[2].kind, CellKind::Null);
                EXPECT_EQ(cells[3].kind, CellKind::Null);
                continue;
            }
            EXPECT_EQ(cells[1].kind, CellKind::Text);
            EXPECT_TRUE(cells[1].bytes == bodyOf(k).toStdString());
            EXPECT_EQ(cells[2].kind, CellKind::Blob);
            EXPECT_TRUE(cells[2].bytes == dataOf(k).toStdString());
            EXPECT_EQ(cells[3].bytes, "2024-03-05 10:20:30.000");
        }
        EXPECT_EQ(k, kRows);
    }
}

// Record sets of one session open side by side, one closed in between and
// another opened after it: each keeps rows of its own (the session hands a
// closed one's buffers on to the next).
TEST_P(OdbcRecordSetTest, RecordSetsOpenSideBySideKeepTheirOwnRows)
{
    run(createTable(QStringLiteral("t(k INTEGER, s VARCHAR(40))")));
    run(QStringLiteral("BEGIN"));
    for (int k = 0; k < 700; ++k)
        run(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {k, QStringLiteral("行%1").arg(k)});
    run(QStringLiteral("COMMIT"));
    const OdbcSessionTraits traits = m_session->traits();
    const auto opened = [&](const char* order) {
        return open(QStringLiteral("SELECT k, s FROM t ORDER BY k %1").arg(QLatin1String(order)),
                    traits);
    };
    const auto expectRow = [](OdbcRecordSet& rs, int k) {
        ASSERT_FALSE(rs.atEnd()) << "row " << k;
        EXPECT_EQ(rs.intValue(0), k);
        EXPECT_EQ(rs.textValue(1), QStringLiteral("行%1").arg(k).toStdString());
        rs.next();
    };
    auto up = opened("");
    auto down = opened("DESC");
    for (int i = 0; i < 300; ++i) {
        expectRow(*up, i);
        expectRow(*down, 699 - i);
    }
    up.reset();
    auto again = opened("");
    for (int i = 0; i < 400; ++i) {
        expectRow(*again, i);
        expectRow(*down, 399 - i);
    }
    EXPECT_TRUE(down->atEnd());
}

// Rows fetched one at a time, so that the second row's error comes from
// SQLFetch rather than from running the statement. Where results are opened
// with a static cursor (OdbcBlockFetch::Refetch), the SQLite driver runs the
// statement to its end at once: there opening it fails.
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
    const auto failsAsStatement = [](const auto& step) {
        try {
            step();
            ADD_FAILURE() << "the second row did not fail";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code(), kStatementError) << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
    };
    if (m_session->traits().blockFetch == OdbcBlockFetch::Refetch) {
        failsAsStatement([&] { q.open(); });
    } else {
        q.open();
        ASSERT_FALSE(q.isEmpty());
        EXPECT_EQ(q.records().intValue(0), 1);
        failsAsStatement([&] { q.records().next(); });
    }
    q.close();
    q.setSql(QStringLiteral("SELECT 2"));
    q.open();
    EXPECT_EQ(q.records().intValue(0), 2);
}

// A row in error in a later block: reading fails there with the driver's
// message, and every row handed on before it is whole and in order.
TEST_P(OdbcRecordSetTest, AnErrorInALaterBlockFailsTheReadingAfterWholeRowsOnly)
{
    const QString perBlock = GetParam() == Backend::OdbcSqlite
                                 ? QStringLiteral("StepAPI=1;")
                                 : QStringLiteral("UseDeclareFetch=1;Fetch=100;");
    Connection connection(m_connection->connectionString() + perBlock);
    connection.open();
    Query q(&connection, false);
    q.setSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 600) SELECT i, abs(CASE WHEN i = 400 THEN "
                            "-9223372036854775807 - 1 ELSE i END) FROM n"));
    std::int64_t rows = 0;
    try {
        q.open();
        for (; !q.records().atEnd(); q.records().next()) {
            ++rows;
            ASSERT_EQ(q.records().intValue(0), rows);
            ASSERT_EQ(q.records().intValue(1), rows);
        }
        ADD_FAILURE() << "the reading ended without the error, after " << rows << " rows";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code(), kStatementError) << e.what();
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_LT(rows, 400);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcRecordSetTest,
                         testing::Values(Backend::OdbcSqlite, Backend::OdbcPostgres), backendName);
