/*
 * Builds the audit benchmarks' SQLite database once per record count. It starts from the demo
 * database under a temporary name, clears report 1661's parameters and the VFK1 table, and
 * generates `records` rows from CBM1. Only a finished build is renamed to the final path, and an
 * existing path is reused as is. AuditReportSql reads report 1661's body from cv_scripts and puts
 * empty texts in place of its two date parameters.
 */
#include "AuditBenchData.h"

#include "host/HostDatabase.h"
#include "host/demo/DemoDatabase.h"

#include "platform/db/Query.h"

#include <QDir>
#include <QFile>

namespace cv::bench {

namespace {

void exec(host::HostDatabase& database, const QString& sql)
{
    db::Query query(&database.connection(), false);
    query.setSql(sql);
    query.execSql();
}

} // namespace

QString AuditBenchDatabase(int records)
{
    const QString path = QDir::temp().filePath(QStringLiteral("cv_auditbench_%1.db").arg(records));
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".new");
    host::buildDemoDatabase(building);
    {
        host::HostDatabase database(host::HostDatabase::sqliteConnectionString(building));
        exec(database, QStringLiteral("DELETE FROM cv_script_params WHERE script_id = 1661"));
        exec(database, QStringLiteral("DELETE FROM VFK1"));
        // Rows take i from 0 to records-1 (20000 gives .arg(19999)), each a minute earlier than
        // the one before. They draw their CBM1 fields from ids 101–160 in turn, and every fourth
        // row gets a reason text.
        exec(database,
             QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, VFK13, VFK14, "
                 "BCE01A, BCE03A) "
                 "SELECT c.CBM01, c.VAA01, c.VAA07, c.ACF01, "
                 "datetime('now', 'localtime', printf('-%d minutes', n.i)), 0, NULL, "
                 "CASE WHEN n.i % 4 = 0 THEN '患者病情需要，已与患者沟通并签字' END, "
                 "c.BCE01, c.BCE03 FROM n JOIN CBM1 c ON c.CBM01 = 101 + n.i % 60")
                 .arg(records - 1));
    }
    // The rename happens after the connection's scope has closed, so the final path only ever
    // names a completed build.
    QFile::rename(building, path);
    return path;
}

QString AuditReportSql(const QString& databasePath)
{
    host::HostDatabase database(host::HostDatabase::sqliteConnectionString(databasePath));
    QString sql = database.run(QStringLiteral("SELECT body FROM cv_scripts WHERE id = 1661"))
                      .rows.at(0)
                      .at(0)
                      .toString();
    return sql.replace(QStringLiteral(":BeginDate"), QStringLiteral("''"))
        .replace(QStringLiteral(":EndDate"), QStringLiteral("''"));
}

} // namespace cv::bench
