// What the ODBC driver behind a connection offers for reading results.
#pragma once

#include "OdbcDialect.h"

#include <cstdint>

namespace cv::db {

// How a record set fetches rows in blocks (row arrays) and reads a value
// longer than its bound buffer again, whole.
enum class OdbcBlockFetch : std::uint8_t {
    // One row per SQLFetch; texts and binaries through SQLGetData.
    None,
    // SQLSetPos positions on the row of the block, SQLGetData reads the
    // bound column (SQL_GD_BLOCK and SQL_GD_BOUND).
    Position,
    // The result is opened with a static cursor; the row is fetched again on
    // its own with SQLFetchScroll(SQL_FETCH_ABSOLUTE) and read with
    // SQLGetData (SQL_CA1_ABSOLUTE; the SQLite driver, which has no
    // SQL_GD_BLOCK and keeps a result in memory anyway).
    Refetch,
};

struct OdbcSessionTraits {
    // SQL_C_CHAR text is UTF-8 whatever the locale (the SQLite ODBC driver);
    // otherwise text is read as UTF-16 and converted.
    bool utf8Chars = false;
    // SQLGetData may read an unbound column before a bound one
    // (SQL_GD_ANY_COLUMN).
    bool getDataAnyColumn = false;
    // How results are fetched in blocks, if at all.
    OdbcBlockFetch blockFetch = OdbcBlockFetch::None;
    // How the module's T-SQL and result names meet the DBMS.
    OdbcDialect dialect;
};

} // namespace cv::db
