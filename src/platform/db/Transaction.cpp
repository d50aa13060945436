/*
 * Implements the scope-bound transaction: begin runs in the constructor, and commit and rollBack
 * each clear m_open, so the destructor's rollback does nothing after either of them. on() builds
 * the three steps as plain SQL statements, each run through a Query on the given connection.
 */
#include "Transaction.h"

#include "Connection.h"
#include "Query.h"

#include "platform/abi/Exception.h"

#include <exception>
#include <utility>

namespace cv::db {

Transaction::Transaction(Steps steps) : m_steps(std::move(steps))
{
    m_steps.begin();
    m_open = true;
}

Transaction::~Transaction()
{
    rollBack();
}

void Transaction::commit()
{
    if (!m_open)
        throw Exception(QStringLiteral("The transaction has already ended."));
    m_steps.commit();
    m_open = false;
}

QString Transaction::rollBack() noexcept
{
    if (!m_open)
        return {};
    // m_open is cleared before the step runs, so a rollback that fails is not tried a second time
    // by the destructor.
    m_open = false;
    try {
        m_steps.rollBack();
        return {};
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("The rollback failed.");
    }
}

Transaction::Steps Transaction::on(Connection& connection)
{
    const auto run = [&connection](const char* statement) {
        return [&connection, statement] {
            Query query(&connection, false);
            query.setSql(QString::fromLatin1(statement));
            query.execSql();
        };
    };
    return {run("BEGIN"), run("COMMIT"), run("ROLLBACK")};
}

} // namespace cv::db
