/*
 * Answers privilege questions for the logged-in employee by querying cv_grants through
 * runBoundQuery. CheckCommand looks for a command grant under an application name. IsAllowed and
 * IsDefined go through exists, which binds :user to the current employee and every other parameter
 * to the given value. When the context has no userId callback, the employee is taken as 0.
 */
#include "HostPrivileges.h"

#include "BoundQuery.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

namespace cv::host {

using namespace corvelian;

namespace {
// Application names compare without case, in words both the SQLite demo and
// a database server understand.
const QString kCommandGrant =
    QStringLiteral("SELECT 1 FROM cv_grants WHERE employee_id = :user AND command = :value "
                   "AND action IS NULL AND lower(application) = lower(:application)");
} // namespace

// The lookup binds :user and :application. Every other parameter name, here :value, receives the
// command number.
bool commandGrantedTo(HostDatabase& database, int employee, int command, const QString& application)
{
    const QueryResult rows = runBoundQuery(database, kCommandGrant, [&](const QString& name) {
        if (name.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
            return QVariant(employee);
        if (name.compare(QLatin1String("application"), Qt::CaseInsensitive) == 0)
            return QVariant(application);
        return QVariant(command);
    });
    // Any row grants the command; duplicate grant rows change nothing.
    return !rows.rows.empty();
}

std::int32_t HostPrivileges::exists(const QString& sql, const QVariant& value,
                                    const std::source_location& where)
{
    return answer<std::int32_t>(
        0,
        [&] {
            // Without a userId callback the user binds as 0, which only matches grants stored for
            // employee 0.
            const QVariant user = m_context->userId ? m_context->userId() : 0;
            const QueryResult rows =
                runBoundQuery(*m_context->database, sql, [&](const QString& name) {
                    // Every parameter not named user receives `value`, which is how :value gets
                    // the action name.
                    return name.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0 ? user
                                                                                         : value;
                });
            // Row count does not matter: one row or many both answer 1.
            return rows.rows.empty() ? 0 : 1;
        },
        where);
}

std::int32_t CV_CALL HostPrivileges::CheckCommand(std::int32_t command, const char16_t* appName,
                                                  std::int32_t)
{
    bool granted = false;
    // The status that call returns is ignored. If the lookup throws, granted stays false and the
    // answer is 0. The flags argument is not used.
    call([&] {
        const int user = m_context->userId ? m_context->userId() : 0;
        granted = commandGrantedTo(*m_context->database, user, command, fromWideZ(appName));
    });
    return granted ? 1 : 0;
}

std::int32_t CV_CALL HostPrivileges::IsAllowed(const char16_t* actionName)
{
    // Only employee and action are compared; command and application columns do not affect this
    // answer.
    return exists(QStringLiteral("SELECT 1 FROM cv_grants WHERE employee_id = :user "
                                 "AND action = :value"),
                  fromWideZ(actionName));
}

std::int32_t CV_CALL HostPrivileges::IsDefined(const char16_t* actionName)
{
    // A row for any employee defines the action, whoever is logged in.
    return exists(QStringLiteral("SELECT 1 FROM cv_grants WHERE action = :value"),
                  fromWideZ(actionName));
}

} // namespace cv::host
