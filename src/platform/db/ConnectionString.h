// ADO-style connection strings and where they lead.
#pragma once

#include <QString>

namespace cv::db {

struct ConnectionTarget {
    enum class Kind { Sqlite, Odbc };
    Kind kind = Kind::Odbc;
    // The database file for SQLite; the ODBC connection string for ODBC.
    QString target;
    // SQLite only: the login the database sees as the connection's user
    // ("User ID"), and "Mode=Read" for a connection that never writes.
    QString login{};
    bool readOnly = false;
};

// "Provider=SQLite;Data Source=path[;User ID=login][;Mode=Read]" selects the
// embedded driver.
// "Provider=SQLOLEDB.1;User ID=..;Password=..;Initial Catalog=db;Data Source=host,port"
// (or another SQL Server provider) maps to an ODBC string for `sqlServerDriver`.
// A string beginning with DRIVER= or DSN=, or with Provider=MSDASQL, goes to ODBC
// as it is (Extended Properties, when given, is the ODBC string).
// Throws cv::Exception (kConnectionError) for an unknown provider or a missing file.
ConnectionTarget
resolveConnectionString(const QString& text,
                        const QString& sqlServerDriver = QStringLiteral("FreeTDS"));

// The value of `key` (case-insensitive) in a "key=value;..." string; values
// may be quoted with "", '' or {}. Empty when absent.
QString connectionStringValue(const QString& text, const QString& key);

// The string with `key` set to `value`: replaced where it stands, else
// appended; the other pairs keep their order and values.
QString withConnectionStringValue(const QString& text, const QString& key, const QString& value);

} // namespace cv::db
