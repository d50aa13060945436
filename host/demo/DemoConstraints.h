// The demo database refuses what the hospital's server refuses, so that a
// save that works on the demo works in the hospital too: texts longer than
// their column (VARCHAR(n) counts bytes of the hospital's code page, where a
// Chinese character takes two; NVARCHAR(n) counts UTF-16 units, so a character
// beyond the Basic Multilingual Plane takes two), control characters the
// server refuses (all below U+0020 but tab, line feed and carriage return,
// DEL and U+0080–U+009F, the bidirectional overrides and isolates), numbers
// beyond their column (INT: 32 bits; MONEY and DECIMAL(p, s): their digits and
// decimals), and references (REFERENCES in the schema) to patients, visits,
// drugs or staff that do not exist. The host's own cv_ tables are as strict.
//
// Each table gets triggers after insert and update that raise the first
// problem of the row, naming the table, the row's key and the column:
//   表VDZ1（VDZ01=12）的列VDZ16超出长度（最多200个字符）
// The schema's REFERENCES stay enforced by the engine as well (deletes of a
// referenced row). The triggers use the driver's cv_raise and check
// functions, so a connection without them cannot write these tables.
#pragma once

#include <QStringList>

namespace cv::db {
class Connection;
}

namespace cv::host {

// The trigger statements for the tables of the schema on `connection`.
QStringList demoConstraintTriggers(db::Connection& connection);

} // namespace cv::host
