// The embedded driver on the sqlite3 C API. Besides plain SQLite it runs the
// T-SQL procedure call and rollback shapes (SqliteProcedures.h) and offers
// the functions of SqliteFunctions.h. A connection it opens knows its login
// as SQL Server's do: suser_sname() answers it, so that the database's
// procedures act for the connection's user and not for whatever user a
// document names.
#pragma once

#include "Driver.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace cv::db {

struct SqliteOpenOptions {
    // What suser_sname() answers on this connection (NULL when empty).
    QString login;
    // Opens without creating and refuses every write.
    bool readOnly = false;
};

class SqliteDriver final : public Driver {
public:
    // Opens (creating when missing, unless read-only) the database file;
    // ":memory:" works. Throws kConnectionError when the file cannot be
    // opened or is no database.
    static std::unique_ptr<SqliteDriver> openFile(const QString& path, int timeoutSeconds,
                                                  const SqliteOpenOptions& options = {});
    // Works on a handle owned by someone else; it is never closed here.
    static std::unique_ptr<SqliteDriver> share(sqlite3* db, int timeoutSeconds);

    struct Token {
        explicit Token() = default;
    };
    SqliteDriver(Token, sqlite3* db, bool owned, int timeoutSeconds);
    ~SqliteDriver() override;
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    QString name() const override { return QStringLiteral("SQLite"); }
    void setCommandTimeout(int seconds) override;
    void execute(const Statement& statement) override;
    int rowsAffected() const override { return m_rowsAffected; }
    RecordSetPtr open(const Statement& statement) override;

    sqlite3* handle() const { return m_db; }
    std::uintptr_t nativeHandle() const override { return reinterpret_cast<std::uintptr_t>(m_db); }
    bool changeLogin(const QString& login) override;

private:
    void runToEnd(const Statement& statement);
    void applyTimeout(int seconds);

    sqlite3* m_db;
    int m_rowsAffected = -1;
    bool m_owned;
    int m_timeout;
};

} // namespace cv::db
