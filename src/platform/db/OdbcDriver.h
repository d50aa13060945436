// The ODBC driver on Qt SQL's QODBC. Parameters are sent as positional
// markers bound in order, so that repeated names and comments are handled by
// our own reading of the text rather than by Qt's.
#pragma once

#include "Driver.h"
#include "OdbcSessionTraits.h"

#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class QSqlQuery;

namespace cv::db {

// One QSqlDatabase under a name of its own; removed when the last user (the
// driver or a record set still open) goes.
class OdbcSession {
public:
    explicit OdbcSession(const QString& odbcConnectionString, int timeoutSeconds);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    QSqlDatabase database() const;
    // Qt's own connection handle (SQLHDBC), valid while the session lives.
    void* connectionHandle() const { return m_dbc; }

    const OdbcSessionTraits& traits() const { return m_traits; }

    // A buffer of at least `bytes` bytes for a record set's rows, the one an
    // earlier record set gave back when it is large enough; `size` is set to
    // its size. Loading result after result so reuses the same memory, as a
    // loop over one statement would, instead of allocating and freeing
    // megabytes each time.
    std::unique_ptr<char[]> borrowBuffer(std::size_t bytes, std::size_t& size);
    // Keeps `buffer` of `size` bytes for the next record set (the largest two
    // of at most kMostKeptBytes each).
    void giveBackBuffer(std::unique_ptr<char[]> buffer, std::size_t size);

private:
    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    static constexpr std::size_t kKeptBuffers = 2;
    static constexpr std::size_t kMostKeptBytes = 8 * 1024 * 1024;

    QString m_name;
    void* m_dbc = nullptr;
    OdbcSessionTraits m_traits;
    std::mutex m_buffersLock;
    std::vector<Buffer> m_buffers;
};

class OdbcDriver final : public Driver {
public:
    // Throws kConnectionError when the data source cannot be reached.
    OdbcDriver(const QString& odbcConnectionString, int timeoutSeconds);

    QString name() const override { return QStringLiteral("ODBC"); }
    void setCommandTimeout(int seconds) override { m_timeout = seconds; }
    void execute(const Statement& statement) override;
    int rowsAffected() const override { return m_rowsAffected; }
    RecordSetPtr open(const Statement& statement) override;

private:
    // `opensRecords`: the result is read through an OdbcRecordSet.
    QSqlQuery run(const Statement& statement, bool opensRecords);

    std::shared_ptr<OdbcSession> m_session;
    int m_timeout;
    int m_rowsAffected = -1;
};

// Throws the query's error: kConnectionError for connection failures
// (SQLSTATE class 08), kStatementError otherwise.
// The message is the server's own (serverMessage).
[[noreturn]] void throwOdbcError(const QSqlQuery& query, const OdbcDialect& dialect);
// The same for an error ODBC reported on statement handle `stmt` of
// connection `dbc`, with the diagnostic records as the message.
[[noreturn]] void throwOdbcDiagnostics(void* stmt, void* dbc);

// The ODBC handle (SQLHANDLE) in what QSqlResult::handle() or
// QSqlDriver::handle() answer; null when it holds none.
void* odbcHandle(const QVariant& handle);

} // namespace cv::db
