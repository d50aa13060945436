// The reference host's database: its own connection, the query runner behind
// its query tables, and connection objects it shares with modules through
// the ABI.
#pragma once

#include "HostState.h"

#include "HostObject.h"
#include "platform/db/Connection.h"

#include <memory>

namespace cv::host {

// A host connection as a module sees it (ICVConnection).
class HostConnectionObject : public HostObject<corvelian::ICVConnection> {
public:
    HostConnectionObject(std::shared_ptr<db::Connection> connection, FaultInjectorPtr faults)
        : HostObject(QStringLiteral("Connection"), 1.0, std::move(faults)),
          m_connection(std::move(connection))
    {
    }

    corvelian::CvStatus CV_CALL GetDriverName(corvelian::CvBStr* name) override;
    corvelian::CvStatus CV_CALL GetConnectionString(corvelian::CvBStr* text) override;
    corvelian::CvStatus CV_CALL GetNativeHandle(corvelian::CvHandle* handle) override;

protected:
    ~HostConnectionObject() override = default;

private:
    std::shared_ptr<db::Connection> m_connection;
};

// The remaining rows of an open result (at most maxRows of them; all when
// maxRows is negative), with its column names.
QueryResult readRows(db::RecordSet& records, qsizetype maxRows = -1);

class HostDatabase {
public:
    // Opens the connection (ADO form: "Provider=SQLite;Data Source=path" or
    // an ODBC string); throws cv::Exception when it cannot.
    explicit HostDatabase(const QString& connectionString);

    db::Connection& connection() { return *m_connection; }
    const QString& connectionString() const { return m_connectionString; }

    // Signs an embedded database in as `login`, the user its procedures then
    // act for (a server's login stays the one its string names).
    void signIn(const QString& login);

    // All rows of a statement on the host's connection.
    QueryResult run(const QString& sql);
    // The same for one statement that writes nothing; any other is refused.
    QueryResult runReadOnly(const QString& sql);
    // Runs statements that return no rows (they may write).
    void execute(const QString& sql);
    // A new connection object sharing this connection, counting its calls on
    // `faults`.
    ComPtr<corvelian::ICVUnknown> connectionObject(FaultInjectorPtr faults = nullptr);

    // Makes this the host's database: its query tables run here, the
    // connection string and shared connection object are this one's.
    static void install(HostState& state, const std::shared_ptr<HostDatabase>& database);

    static QString sqliteConnectionString(const QString& path);

private:
    QString m_connectionString;
    std::shared_ptr<db::Connection> m_connection;
};

} // namespace cv::host
