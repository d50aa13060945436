/*
 * Tests how SQL text is scanned. They check which :name parameters count outside literals, quoted
 * identifiers and comments, how those parameters become positional ? markers, that Query parses
 * parameters only when asked, and which texts count as a single reading statement.
 */
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include <gtest/gtest.h>

using namespace cv::db;

TEST(SqlText, FindsParametersOutsideLiteralsAndComments)
{
    struct Case {
        const char* sql;
        QStringList names;
    };
    // Each name appears once, in first-seen order and regardless of case, so ":A" after ":a" adds
    // nothing. "::" casts are not parameters, and an unclosed literal or block comment hides
    // everything after it.
    const Case cases[] = {
        {"Exec CVDoctorMedicationApply :XML", {"XML"}},
        {"exec p :lxml,:operate,:lbce01,:lbce03", {"lxml", "operate", "lbce01", "lbce03"}},
        {"SELECT :a, :b, :A", {"a", "b"}},
        {"SELECT ':x', 'it'':s :y' , :z", {"z"}},
        {"SELECT \"c:x\", [d:y] FROM t WHERE v = :z", {"z"}},
        {"SELECT 1 -- :x isn't here\n, :y", {"y"}},
        {"SELECT /* :x\n :y */ :z /* open :w", {"z"}},
        {"SELECT v::int, a:::b FROM t", {}},
        {"SELECT :名称, :_n1", {"名称", "_n1"}},
        {"SELECT 'unclosed :x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parameterNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(SqlText, PositionalMarkersReplaceReferencesAndDisarmComments)
{
    QStringList order;
    // Each reference becomes one ?, and order gets one name per marker, repeats included. Colons
    // in comments are doubled to "::", which the scan above does not read as a parameter, while
    // literals stay as they are.
    const QString out = toPositionalMarkers(
        u"SELECT :a, ':b' -- :c\n FROM t /* :d */ WHERE x = :a AND y = :e", order);
    EXPECT_EQ(out,
              QStringLiteral("SELECT ?, ':b' -- ::c\n FROM t /* ::d */ WHERE x = ? AND y = ?"));
    EXPECT_EQ(order, (QStringList{"a", "a", "e"}));
}

TEST(SqlText, QueryParsesParametersOnlyWhenAsked)
{
    // The second argument turns parameter parsing on. A null connection is enough because nothing
    // is run.
    Query q(nullptr, true);
    q.setSql(QStringLiteral("SELECT :a\r\nFROM t WHERE b = :b"));
    // CRLF ends a line without leaving the \r behind.
    EXPECT_EQ(q.sqlLines(), (QStringList{"SELECT :a", "FROM t WHERE b = :b"}));
    ASSERT_EQ(q.parameters().size(), 2u);
    EXPECT_EQ(q.parameters()[1].name, QStringLiteral("b"));
    EXPECT_TRUE(q.parameters()[1].isNull());
    // Asking for a name that is not in the SQL throws.
    EXPECT_THROW(q.parameter(u"missing"), std::exception);

    // Turning parsing off clears the parameters already found.
    q.setParseParameters(false);
    EXPECT_TRUE(q.parameters().empty());
}

TEST(SqlText, ReadOnlyQueriesAreOneStatementThatReads)
{
    struct Case {
        const char* sql;
        bool readOnly;
    };
    const Case cases[] = {
        {"SELECT 1", true},
        {"  -- a remark\n with t AS (SELECT 1 AS a) SELECT a FROM t;  -- done", true},
        {"SELECT replace(name, 'delete', '') AS update_time FROM t WHERE note = 'x; DROP t'", true},
        {"SELECT * FROM t /* DELETE FROM t */ WHERE a = :insert", true},
        {"", false},
        {"-- nothing", false},
        {"DELETE FROM t", false},
        {"SELECT 1; SELECT 2", false},
        {"SELECT 1; 'x'", false},
        {"WITH x AS (SELECT 1) DELETE FROM t", false},
        {"SELECT * INTO copy FROM t", false},
        {"SELECT 1 FROM t; EXEC p", false},
        {"REPLACE INTO t VALUES (1)", false},
        {"PRAGMA foreign_keys = OFF", false},
        {"EXEC CVDoctorMedicationApply :XML", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isReadOnlyQuery(QString::fromUtf8(c.sql)), c.readOnly) << c.sql;
}
