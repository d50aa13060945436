// The demo's server edition for tests: PostgreSQL through ODBC. A test gets a
// fresh database copied from a template that holds the built demo.
//
// The cluster and template come from the environment when scripts/test.sh
// started them for the whole run (CV_TEST_PG_SERVER: an ODBC connection
// string of the cluster's administrator; CV_TEST_PG_TEMPLATE: the template
// database); otherwise this process starts a throwaway cluster
// (platform/db/PgCluster.h) and builds the template itself.
#pragma once

#include <QString>

#include <string>

namespace cv::test {

class ServerDemo {
public:
    static ServerDemo& shared();

    // Why the server edition cannot run here; empty when it can.
    const std::string& problem() const { return m_problem; }
    // True when the problem is that PostgreSQL or its ODBC driver is not
    // installed (a skip, not a failure).
    bool missing() const { return m_missing; }

    // A fresh copy of the demo; its ODBC connection string as the cluster's
    // administrator (set Uid to log in as a demo user).
    QString freshDatabase();
    // Drops a database freshDatabase() made.
    void dropDatabase(const QString& connectionString);

    // The string with `login` as its user.
    static QString asLogin(const QString& connectionString, int employeeId);

private:
    ServerDemo();
    void run(const QString& sql) const;

    QString m_server;
    QString m_template;
    std::string m_problem;
    bool m_missing = false;
    int m_copies = 0;
};

// Whether this run's tests use the server edition (CV_TEST_DATABASE=postgres).
bool onServerDatabase();

// A screenshot's file name on this run's database: "name.png" on the SQLite
// demo, "name.postgres.png" on the server edition, so that the pictures of
// the two runs lie side by side instead of one replacing the other.
QString screenshotName(const QString& name);

} // namespace cv::test
