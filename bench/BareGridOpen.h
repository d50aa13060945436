// The limit a grid over a query is measured against: a bare sqlite3_step loop
// reads every cell of the result into a minimal table model, and a plain
// QTableView shows it (offscreen) until it has painted.
#pragma once

#include <QString>

namespace cv::bench {

// Opens `sql` on the SQLite database file `databasePath` in a plain grid;
// answers the number of rows. Throws cv::Exception when SQLite refuses.
int BareGridOpen(const QString& databasePath, const QString& sql);

} // namespace cv::bench
