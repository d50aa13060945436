// What changes when an ODBC data source is not SQL Server. The module writes
// T-SQL; on any other DBMS the driver layer sends two of its shapes in ODBC's
// portable form, and restores the spelling of result column names where the
// DBMS folds unquoted names to lower case (PostgreSQL).
#pragma once

#include <QString>
#include <QStringView>

namespace cv::db {

struct OdbcDialect {
    // The DBMS is SQL Server: the text goes as it is.
    bool sqlServer = true;
    // Unquoted names come back in lower case (SQL_IDENTIFIER_CASE is
    // SQL_IC_LOWER), so "SELECT VDZ01" answers a column "vdz01".
    bool lowerCaseNames = false;
};

// The statement as the data source should receive it:
//   "Exec name :a, :b"               -> "{call name(:a, :b)}"
//   "IF @@TRANCOUNT>0 ROLLBACK TRAN" -> "ROLLBACK"
// A qualified name ("dbo.name") calls the name in the search path. Anything
// else, and everything on SQL Server, is returned unchanged; so is a
// call with named arguments ("@p = 1"), which the call escape cannot express.
QString portableStatement(const QString& text, const OdbcDialect& dialect);

// The error text of a DBMS other than SQL Server as the server worded it:
// without the severity the PostgreSQL driver puts before it ("ERROR: ") and
// the sentence it adds (";\nError while executing the query"), so that a
// procedure's refusal reads as on SQL Server. Unchanged on SQL Server.
QString serverMessage(const QString& text, const OdbcDialect& dialect);

// A column name as the statement spelled it: among the words of `statement`
// (outside literals and comments) equal to `name` without regard to case, the
// first alias ("AS Name"), else the first word; `name` itself when there is
// no such word.
QString spelledAsInStatement(const QString& name, QStringView statement);

} // namespace cv::db
