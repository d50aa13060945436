// The transaction guard: what a scope leaves open is rolled back, a commit
// ends it, and the rollback path never throws.
#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using cv::db::Transaction;

// Records each guard step as text so a test can compare the exact order. commitFails and
// rollbackFails make the matching step throw after it has been logged.
struct Journal {
    QStringList steps;
    bool commitFails = false;
    bool rollbackFails = false;

    Transaction::Steps guarded()
    {
        // The three steps are begin, commit and rollback, in that order. Each lambda captures
        // this, so the Journal must outlive any Transaction built from them.
        return {[this] { steps << QStringLiteral("begin"); },
                [this] {
                    steps << QStringLiteral("commit");
                    // The commit is logged before it throws, so a failed commit shows as begin,
                    // commit, rollback.
                    if (commitFails)
                        throw cv::Exception(QStringLiteral("disk full"));
                },
                [this] {
                    steps << QStringLiteral("rollback");
                    if (rollbackFails)
                        throw std::runtime_error("connection lost");
                }};
    }
};

TEST(TransactionTest, RollsBackWhatAScopeLeavesOpenAndNothingAfterACommit)
{
    struct Case {
        const char* name;
        bool commit;
        bool commitFails;
        bool rollbackFails;
        QStringList steps;
    };
    // A failing commit is still followed by a rollback. In the last case, rollback throws
    // std::runtime_error while the cv::Exception unwinds, and the catch below takes only
    // cv::Exception, so leaving the scope must not let that error out.
    const Case cases[] = {
        {"committed", true, false, false, {"begin", "commit"}},
        {"left by an error", false, false, false, {"begin", "rollback"}},
        {"a commit that failed", true, true, false, {"begin", "commit", "rollback"}},
        {"a rollback that fails", false, false, true, {"begin", "rollback"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Journal starts with no steps, followed by the two failure flags in field order.
        Journal journal{{}, c.commitFails, c.rollbackFails};
        try {
            Transaction transaction(journal.guarded());
            if (c.commit)
                transaction.commit();
            else
                throw cv::Exception(QStringLiteral("statement failed"));
        } catch (const cv::Exception&) {
        }
        EXPECT_EQ(journal.steps, c.steps);
    }

    Journal failing{{}, false, true};
    Transaction transaction(failing.guarded());
    // Called directly, rollBack returns the failure text instead of throwing. A second call
    // returns empty text.
    EXPECT_EQ(transaction.rollBack(), QStringLiteral("connection lost"));
    EXPECT_TRUE(transaction.rollBack().isEmpty()) << "once";
}

TEST(TransactionTest, OnAConnectionRollsBackTheStatementsOfTheScope)
{
    QTemporaryDir dir;
    // The SQLite file lives in a temporary directory, so each run starts from an empty database.
    cv::db::Connection connection(QStringLiteral("Provider=SQLite;Data Source=") +
                                  dir.filePath(QStringLiteral("t.db")));
    connection.open();
    const auto run = [&](const char* sql) {
        cv::db::Query query(&connection, false);
        query.setSql(QString::fromLatin1(sql));
        query.execSql();
    };
    const auto count = [&] {
        cv::db::Query query(&connection, false);
        query.setSql(QStringLiteral("SELECT count(*) FROM t"));
        query.open();
        return query.records().value(0).toInt();
    };
    run("CREATE TABLE t(x)");
    try {
        // The second INSERT names a table that does not exist and throws, so leaving the scope
        // rolls back the first insert and the count stays 0.
        Transaction transaction(Transaction::on(connection));
        run("INSERT INTO t VALUES (1)");
        run("INSERT INTO missing VALUES (1)");
        transaction.commit();
    } catch (const cv::Exception&) {
    }
    EXPECT_EQ(count(), 0);
    {
        // Here the commit happens, so the row stays after the guard is destroyed and the count
        // becomes 1.
        Transaction transaction(Transaction::on(connection));
        run("INSERT INTO t VALUES (1)");
        transaction.commit();
    }
    EXPECT_EQ(count(), 1);
}

} // namespace
