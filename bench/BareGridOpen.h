// The floor of opening a list window: a plain QTableView over a minimal table
// model whose cells a bare sqlite3_step loop reads from a statement (every
// column as a QVariant of its storage class), shown at a size until its first
// page is painted. Any list's benchmark measures its window against it.
#pragma once

#include <QSize>

struct sqlite3;

namespace cv::bench {

// Runs `sql` on `db`, shows the rows and paints the first page; answers the
// number of rows read. Throws cv::Exception when the statement fails.
int BareGridOpen(sqlite3* db, const char* sql, QSize viewSize);

} // namespace cv::bench
