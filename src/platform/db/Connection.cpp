/*
 * Holds one database Driver and the settings it is built from: either a connection string naming a
 * SQLite file or an ODBC source, or a host connection object attached through the ABI. The driver
 * is created lazily. close only drops it, and the next command reopens it from whichever source is
 * configured. Every command passes through runCommand. That function calls the optional
 * will-execute callback, opens the connection on demand, and reports success or a cv::Exception
 * failure to the completion callback.
 */
#include "Connection.h"

#include "ConnectionString.h"
#include "OdbcDriver.h"
#include "SqliteDriver.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

#include <corvelian/Interfaces.h>

#include <algorithm>

namespace cv::db {

// A reference to the host's connection object, released on detach.
struct Connection::HostObject {
    // The interface found by attach's QueryInterface; the destructor releases this reference.
    corvelian::ICVConnection* object;

    explicit HostObject(corvelian::ICVConnection* o) : object(o) {}
    ~HostObject() { object->Release(); }
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
};

namespace {

using StringGetter = corvelian::CvStatus (corvelian::ICVConnection::*)(corvelian::CvBStr*);

// The returned string is freed before the status is checked, so text from a failing call is not
// kept. A failure is raised with the host status as its code.
QString hostString(corvelian::ICVConnection& connection, StringGetter getter)
{
    corvelian::CvBStr text = nullptr;
    const corvelian::CvStatus status = (connection.*getter)(&text);
    QString result = fromWide(text);
    corvelian::CvFreeString(text);
    if (corvelian::CvFailed(status))
        throw Exception(QStringLiteral("The host connection object failed."), status);
    return result;
}

std::unique_ptr<Driver> driverForTarget(const ConnectionTarget& target, int timeout)
{
    // Any target that is not SQLite is treated as an ODBC data source.
    if (target.kind == ConnectionTarget::Kind::Sqlite)
        return SqliteDriver::openFile(target.target, timeout,
                                      {.login = target.login, .readOnly = target.readOnly});
    return std::make_unique<OdbcDriver>(target.target, timeout);
}

} // namespace

Connection::Connection() = default;

Connection::Connection(QString connectionString) : m_connectionString(std::move(connectionString))
{
}

Connection::~Connection() = default;

void Connection::setConnectionString(const QString& text)
{
    // Only the driver is dropped. While a host object is attached, open keeps using it and ignores
    // the new text until detach.
    close();
    m_connectionString = text;
}

void Connection::signIn(const QString& login)
{
    // The login is written into "User ID" even when nothing is open, so the next open uses it.
    m_connectionString =
        withConnectionStringValue(m_connectionString, QStringLiteral("User ID"), login);
    // A driver that can switch login in place keeps its connection; otherwise it is closed and
    // reopened with the updated string.
    if (!m_driver || m_driver->changeLogin(login))
        return;
    close();
    open();
}

void Connection::setCommandTimeout(int seconds)
{
    // Negative timeouts are clamped to 0.
    m_commandTimeout = std::max(0, seconds);
    if (m_driver)
        m_driver->setCommandTimeout(m_commandTimeout);
}

void Connection::open()
{
    if (m_driver)
        return;
    // An attached host object takes precedence over the connection string.
    if (m_attached) {
        m_driver = driverForHostObject(*m_attached->object);
        return;
    }
    m_driver = driverForTarget(resolveConnectionString(m_connectionString, m_sqlServerDriver),
                               m_commandTimeout);
}

void Connection::close()
{
    m_driver.reset();
}

void Connection::attach(corvelian::ICVUnknown* object)
{
    void* found = nullptr;
    if (!object ||
        corvelian::CvFailed(object->QueryInterface(corvelian::ICVConnection::iid(), &found)) ||
        !found)
        throw Exception(QStringLiteral("Interface not supported"), kNoInterface);
    auto host = std::make_unique<HostObject>(static_cast<corvelian::ICVConnection*>(found));
    // The driver is built before close, so a failing attach leaves the current connection as it
    // was. The unique_ptr then releases the new interface.
    auto driver = driverForHostObject(*host->object);
    close();
    m_attached = std::move(host);
    m_driver = std::move(driver);
}

void Connection::detach()
{
    // The driver goes first because a SQLite driver shares the host's native handle.
    m_driver.reset();
    m_attached.reset();
}

std::unique_ptr<Driver> Connection::driverForHostObject(corvelian::ICVConnection& connection)
{
    const QString driver = hostString(connection, &corvelian::ICVConnection::GetDriverName);
    // Driver names are matched case-insensitively, so "sqlite" is accepted too.
    if (driver.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0) {
        corvelian::CvHandle handle = 0;
        // A zero handle counts as a failure, just like a failing call.
        if (corvelian::CvFailed(connection.GetNativeHandle(&handle)) || !handle)
            throw Exception(QStringLiteral("The host connection has no database handle."),
                            kConnectionError);
        return SqliteDriver::share(reinterpret_cast<sqlite3*>(handle), m_commandTimeout);
    }
    if (driver.compare(QStringLiteral("ODBC"), Qt::CaseInsensitive) == 0) {
        // Qt cannot adopt a foreign ODBC handle: open a connection of our own
        // to the same data source.
        const QString text = hostString(connection, &corvelian::ICVConnection::GetConnectionString);
        return driverForTarget(resolveConnectionString(text, m_sqlServerDriver), m_commandTimeout);
    }
    throw Exception(QStringLiteral("Unsupported database driver: %1").arg(driver),
                    kConnectionError);
}

Driver& Connection::driverForCommand()
{
    // A configured connection that was closed (e.g. after it was lost)
    // reconnects on the next command, as ADO data sets do.
    if (!m_driver && (m_attached || !m_connectionString.isEmpty()))
        open();
    // With no attachment and an empty string, every command fails here with kConnectionError.
    if (!m_driver)
        throw Exception(QStringLiteral("The connection is closed."), kConnectionError);
    return *m_driver;
}

RecordSetPtr Connection::runCommand(const QString& text, const Command& work)
{
    if (m_willExecute)
        m_willExecute(text);
    // Starts as "Connection" so that a failure while opening, before any driver exists, still has
    // a source to report.
    QString source = QStringLiteral("Connection");
    RecordSetPtr result;
    try {
        Driver& driver = driverForCommand();
        source = driver.name();
        result = work(driver);
    } catch (const Exception& e) {
        const DbError error{e.code(), source, e.message()};
        notifyComplete(&error);
        throw;
    }
    notifyComplete(nullptr);
    return result;
}

void Connection::notifyComplete(const DbError* error)
{
    if (m_executeComplete)
        m_executeComplete(error);
}

RecordSetPtr Connection::execute(const QString& text)
{
    // A Statement with the text only and its second member null.
    return openStatement(Statement{text, nullptr});
}

int Connection::executeStatement(const Statement& statement)
{
    int rows = -1;
    // No record set is wanted; the lambda returns an empty one and captures the driver's
    // affected-row count instead.
    runCommand(statement.text, [&](Driver& driver) {
        driver.execute(statement);
        rows = driver.rowsAffected();
        return RecordSetPtr();
    });
    return rows;
}

RecordSetPtr Connection::openStatement(const Statement& statement)
{
    return runCommand(statement.text, [&](Driver& driver) { return driver.open(statement); });
}

} // namespace cv::db
