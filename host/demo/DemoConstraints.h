// The demo database refuses what the hospital's server refuses, so that a
// save that works on the demo works in the hospital too: texts longer than
// their column (VARCHAR(n) counts bytes of the hospital's code page, where a
// Chinese character takes two; NVARCHAR(n) counts characters), control
// characters the server's XML parser rejects (all below U+0020 but tab, line
// feed and carriage return), and references (REFERENCES in the schema) to
// patients, visits, drugs or staff that do not exist.
//
// Each hospital table gets triggers after insert and update that raise the
// first problem of the row, naming the table, the row's key and the column:
//   表VDZ1（VDZ01=12）的列VDZ16超出长度（最多200个字符）
// The schema's REFERENCES stay enforced by the engine as well (deletes of a
// referenced row). The triggers use the driver's cv_raise, so a connection
// without it cannot write these tables.
#pragma once

#include <QStringList>

namespace cv::db {
class Connection;
}

namespace cv::host {

// The trigger statements for the hospital tables (names not starting with
// "cv_") of the schema on `connection`.
QStringList demoConstraintTriggers(db::Connection& connection);

} // namespace cv::host
