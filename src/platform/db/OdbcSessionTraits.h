// What the ODBC driver behind a connection offers for reading results.
#pragma once

#include "OdbcDialect.h"

namespace cv::db {

struct OdbcSessionTraits {
    // SQL_C_CHAR text is UTF-8 whatever the locale (the SQLite ODBC driver);
    // otherwise text is read as UTF-16 and converted.
    bool utf8Chars = false;
    // SQLGetData may read an unbound column before a bound one
    // (SQL_GD_ANY_COLUMN).
    bool getDataAnyColumn = false;
    // How the module's T-SQL and result names meet the DBMS.
    OdbcDialect dialect;
};

} // namespace cv::db
