// Waiting for another connection's write lock: the waiter gets the lock once
// the holder commits, gives up at its time-out, and tells how long it waited.
#include "platform/db/SqliteBusyWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

using cv::db::setBusyWait;
using cv::db::takeLockWaitMs;

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

class SqliteBusyWaitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_holder = open();
        ASSERT_EQ(exec(m_holder.get(), "PRAGMA journal_mode = WAL; CREATE TABLE t(n INTEGER)"),
                  SQLITE_OK);
        ASSERT_EQ(exec(m_holder.get(), "BEGIN IMMEDIATE"), SQLITE_OK);
        takeLockWaitMs();
    }

    Db open() const
    {
        sqlite3* db = nullptr;
        sqlite3_open(m_dir.filePath(QStringLiteral("t.db")).toUtf8().constData(), &db);
        return Db(db);
    }

    static int exec(sqlite3* db, const char* sql)
    {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }

    QTemporaryDir m_dir;
    Db m_holder;
};

TEST_F(SqliteBusyWaitTest, WaiterTakesTheLockOnceTheHolderCommits)
{
    const Db waiter = open();
    setBusyWait(waiter.get(), 60'000);
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exec(m_holder.get(), "INSERT INTO t VALUES (1); COMMIT");
    });
    const int rc = exec(waiter.get(), "BEGIN IMMEDIATE; INSERT INTO t VALUES (2); COMMIT");
    holder.join();
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(waiter.get());
    EXPECT_GT(takeLockWaitMs(), 0.0);
    EXPECT_EQ(takeLockWaitMs(), 0.0); // taken: counting starts again
}

TEST_F(SqliteBusyWaitTest, WaiterGivesUpAtItsTimeOut)
{
    const Db waiter = open();
    setBusyWait(waiter.get(), 100);
    EXPECT_EQ(exec(waiter.get(), "BEGIN IMMEDIATE"), SQLITE_BUSY);
    EXPECT_GT(takeLockWaitMs(), 0.0);
    // A reader is not kept waiting by the writer (WAL).
    EXPECT_EQ(exec(waiter.get(), "SELECT count(*) FROM t"), SQLITE_OK);
    EXPECT_EQ(takeLockWaitMs(), 0.0);
}

} // namespace
