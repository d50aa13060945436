// The audit benchmarks' database: the demo database with `records` pending
// audit records, its report 1661 asking for no parameters (so that a refresh
// shows no dialog and lists every pending record).
#pragma once

#include <QString>

namespace cv::bench {

// Built once per size in the temporary folder; answers its path.
QString AuditBenchDatabase(int records);

// The statement of report 1661 with its parameters as the host binds them
// without a dialog (empty texts).
QString AuditReportSql(const QString& databasePath);

} // namespace cv::bench
