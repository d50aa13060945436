/*
 * Checks the connection-string helpers from the caller's side. resolveConnectionString turns a
 * provider-style string into a ConnectionTarget whose kind selects SQLite or ODBC and whose target
 * is the path or ODBC string to open. It refuses what it cannot reach with a cv::Exception
 * carrying kConnectionError. withConnectionStringValue and connectionStringValue are used as a
 * pair, so any quoting written by the first must be undone by the second.
 */
#include "platform/abi/Exception.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace cv::db;
using Kind = ConnectionTarget::Kind;

TEST(ConnectionString, ResolvesProviders)
{
    struct Case {
        const char* text;
        Kind kind;
        const char* target;
    };
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/tmp/demo.db", Kind::Sqlite, "/tmp/demo.db"},
        {"provider=sqlite; data source = \"/tmp/a;b.db\"", Kind::Sqlite, "/tmp/a;b.db"},
        {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password='p;w';"
         "Initial Catalog=HIS;Data Source=10.0.0.5,1444",
         Kind::Odbc,
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1444;DATABASE=HIS;UID=sa;PWD={p;w};"
         "TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"DRIVER={PostgreSQL Unicode};Server=h;Port=5;", Kind::Odbc,
         "DRIVER={PostgreSQL Unicode};Server=h;Port=5;"},
        // A password beginning with a quote is braced, so that no reader takes the quote
        // for the start of a quoted value.
        {"Provider=SQLOLEDB.1;User ID=sa;Password=\"\"\"p\";Data Source=h", Kind::Odbc,
         "DRIVER={FreeTDS};SERVER=h;UID=sa;PWD={\"p};TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"DSN=his", Kind::Odbc, "DSN=his"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=his;UID=u\"", Kind::Odbc, "DSN=his;UID=u"},
    };
    for (const Case& c : cases) {
        // One loop covers every case, so each failure is tagged with its input text.
        SCOPED_TRACE(c.text);
        const ConnectionTarget t = resolveConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.target, QString::fromUtf8(c.target));
    }
}

TEST(ConnectionString, RefusesWhatCannotBeReached)
{
    // A Jet provider and a SQLite provider with no Data Source must both throw; reaching
    // ADD_FAILURE means the call returned instead.
    for (const char* text : {"Provider=Jet.OLEDB.4.0;Data Source=x.mdb", "Provider=SQLite"}) {
        SCOPED_TRACE(text);
        try {
            resolveConnectionString(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code(), kConnectionError);
        }
    }
}

// User ID and mode=read come back as login and readOnly and stay out of target; without them,
// login is empty and readOnly is false.
TEST(ConnectionString, SqliteCarriesItsLoginAndReadMode)
{
    const ConnectionTarget plain =
        resolveConnectionString(QStringLiteral("Provider=SQLite;Data Source=/tmp/d.db"));
    EXPECT_TRUE(plain.login.isEmpty());
    EXPECT_FALSE(plain.readOnly);
    const ConnectionTarget user = resolveConnectionString(
        QStringLiteral("Provider=SQLite;Data Source=/tmp/d.db;User ID=1021;mode=read"));
    EXPECT_EQ(user.target, QStringLiteral("/tmp/d.db"));
    EXPECT_EQ(user.login, QStringLiteral("1021"));
    EXPECT_TRUE(user.readOnly);
}

TEST(ConnectionString, SetsOneValueAndKeepsTheOthers)
{
    // The key is matched without case, and the stored spelling 'user id' and its place are kept,
    // so only the value changes.
    EXPECT_EQ(withConnectionStringValue(QStringLiteral("Provider=SQLite;user id=7;Data Source=x"),
                                        QStringLiteral("User ID"), QStringLiteral("1001")),
              QStringLiteral("Provider=SQLite;user id=1001;Data Source=x"));
    // The added value holds a quote and the existing path holds a semicolon; reading both back
    // shows that neither was split nor altered.
    const QString added =
        withConnectionStringValue(QStringLiteral("Provider=SQLite;Data Source=\"/a;b.db\""),
                                  QStringLiteral("User ID"), QStringLiteral("a\"b"));
    EXPECT_EQ(connectionStringValue(added, QStringLiteral("Data Source")),
              QStringLiteral("/a;b.db"));
    EXPECT_EQ(connectionStringValue(added, QStringLiteral("User ID")), QStringLiteral("a\"b"));
}
