/*
 * Gives server-edition tests PostgreSQL databases. The shared ServerDemo takes the server string
 * and template from the environment when both are set. Otherwise it uses the shared PgCluster: it
 * either records why it cannot run or creates the template and builds the demo into it.
 * freshDatabase copies the template into a uniquely named database, and dropDatabase removes one
 * by its string's Database value. Each statement runs on a new connection to the administrator's
 * string.
 */
#include "ServerDemo.h"

#include "platform/db/PgCluster.h"

#include "host/demo/DemoServer.h"
#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Query.h"

#include <QUuid>

#include <unistd.h>

namespace cv::test {

namespace {

QString database(const QString& connectionString)
{
    return db::connectionStringValue(connectionString, QStringLiteral("Database"));
}

} // namespace

bool onServerDatabase()
{
    return qEnvironmentVariable("CV_TEST_DATABASE")
               .compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

QString screenshotName(const QString& name)
{
    if (!onServerDatabase())
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "grid.png" becomes "grid.postgres.png", and "grid" becomes "grid.postgres".
    return dot < 0 ? name + QStringLiteral(".postgres")
                   : name.left(dot) + QStringLiteral(".postgres") + name.mid(dot);
}

ServerDemo& ServerDemo::shared()
{
    static ServerDemo demo;
    return demo;
}

ServerDemo::ServerDemo()
    : m_server(qEnvironmentVariable("CV_TEST_PG_SERVER")),
      m_template(qEnvironmentVariable("CV_TEST_PG_TEMPLATE"))
{
    // Only when both variables are set is the given cluster and template used; one of them alone
    // falls through to the local cluster.
    if (!m_server.isEmpty() && !m_template.isEmpty())
        return;
    PgCluster& cluster = PgCluster::shared();
    // A missing installation sets m_missing and takes its reason as the problem; otherwise any
    // start error of the cluster is the problem.
    m_missing = !cluster.missingReason().empty();
    m_problem = m_missing ? cluster.missingReason() : cluster.startError();
    if (!m_problem.empty())
        return;
    m_server = cluster.odbcConnectionString();
    m_template = QStringLiteral("cv_demo_template");
    // A failure while building the template becomes the problem text instead of escaping the
    // constructor of the static in shared().
    try {
        run(QStringLiteral("CREATE DATABASE %1").arg(m_template));
        host::buildServerDemo(
            db::withConnectionStringValue(m_server, QStringLiteral("Database"), m_template));
    } catch (const Exception& e) {
        m_problem = e.message().toStdString();
    }
}

void ServerDemo::run(const QString& sql) const
{
    db::Connection server(m_server);
    server.open();
    db::Query query(&server, false);
    query.setSql(sql);
    query.execSql();
}

QString ServerDemo::freshDatabase()
{
    // Unique across the test processes that share a cluster.
    const QString name = QStringLiteral("cv_t%1_%2_%3")
                             .arg(::getpid())
                             .arg(++m_copies)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_template));
    return db::withConnectionStringValue(m_server, QStringLiteral("Database"), name);
}

void ServerDemo::dropDatabase(const QString& connectionString)
{
    // WITH (FORCE) ends other sessions on that database before dropping it, and IF EXISTS makes a
    // second drop harmless.
    run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database(connectionString)));
}

QString ServerDemo::asLogin(const QString& connectionString, int employeeId)
{
    return db::withConnectionStringValue(connectionString, QStringLiteral("Uid"),
                                         QString::number(employeeId));
}

} // namespace cv::test
