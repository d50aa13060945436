// The limit a grid over a query is measured against: a bare sqlite3_step loop
// reads every cell of the result into a minimal table model, and a plain
// QTableView shows it (offscreen) until it has painted.
#pragma once

#include <QString>

class QTableView;

namespace cv::bench {

// Opens `sql` on the SQLite database file `databasePath` in `view` (shown,
// its previous model replaced); answers the number of rows. Throws
// cv::Exception when SQLite refuses.
int BareGridOpen(QTableView& view, const QString& databasePath, const QString& sql);

} // namespace cv::bench
