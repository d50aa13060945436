/*
 * Describes and prepares a database for load runs: a LoadDatabase names either a SQLite file or a
 * server connection string with an optional folder of per-login password files, and turns them
 * into host arguments and connection strings. connect opens a connection as a login, where 0 keeps
 * the target's own user. staff lists employee ids by role from cv_grants, and addPendingWork
 * multiplies pending rows in VFK1 and VAF1 until at least the asked number exist. selectRows reads
 * a query's result into memory for both.
 */
#include "LoadDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Query.h"
#include "platform/db/RecordSet.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace cv::bench {

// Opens sql and copies every row's values, column by column, so callers can use the results after
// the query is gone.
Rows selectRows(db::Connection& connection, const QString& sql)
{
    db::Query query(&connection, false);
    query.setSql(sql);
    query.open();
    Rows rows;
    for (db::RecordSet& r = query.records(); !r.atEnd(); r.next()) {
        rows.emplace_back();
        for (int i = 0; i < r.columnCount(); ++i)
            rows.back().push_back(r.value(i));
    }
    return rows;
}

LoadDatabase::LoadDatabase(bool server, QString target, QString passwordFolder)
    : m_server(server), m_target(std::move(target)), m_passwordFolder(std::move(passwordFolder))
{
}

LoadDatabase LoadDatabase::sqlite(const QString& path)
{
    return LoadDatabase(false, path, {});
}

LoadDatabase LoadDatabase::server(const QString& connection, const QString& passwordFolder)
{
    return LoadDatabase(true, connection, passwordFolder);
}

QString LoadDatabase::name() const
{
    return m_server ? QStringLiteral("PostgreSQL demo") : QStringLiteral("SQLite demo");
}

QStringList LoadDatabase::arguments() const
{
    // For SQLite only the file path is passed; the password folder plays no part.
    if (!m_server)
        return {QStringLiteral("--db"), m_target};
    QStringList arguments = {QStringLiteral("--server"), m_target};
    if (!m_passwordFolder.isEmpty())
        arguments << QStringLiteral("--passwords") << m_passwordFolder;
    return arguments;
}

// The password is the trimmed first line of the file named after the login; it is empty when no
// folder is set or the file cannot be opened.
QString LoadDatabase::password(const QString& login) const
{
    if (m_passwordFolder.isEmpty())
        return {};
    QFile file(QDir(m_passwordFolder).filePath(login));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

QString LoadDatabase::connectionString(int login) const
{
    QString text;
    if (m_server) {
        // A nonzero login replaces Uid in the server string. The password is then looked up by
        // whatever Uid the resulting text holds, so login 0 uses the target's own Uid. PWD is set
        // only when a password is found.
        text = login ? db::withConnectionStringValue(m_target, QStringLiteral("Uid"),
                                                     QString::number(login))
                     : m_target;
        const QString secret = password(db::connectionStringValue(text, QStringLiteral("Uid")));
        if (!secret.isEmpty())
            text = db::withConnectionStringValue(text, QStringLiteral("PWD"), secret);
    } else {
        text = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(m_target);
        // Login 0 adds no User ID, so the connection uses the file's default user.
        if (login)
            text += QStringLiteral(";User ID=%1").arg(login);
    }
    return text;
}

std::unique_ptr<db::Connection> LoadDatabase::connect(int login) const
{
    auto connection = std::make_unique<db::Connection>(connectionString(login));
    connection->open();
    return connection;
}

std::vector<int> LoadDatabase::staff(Role role) const
{
    const QString holders = QStringLiteral(
        "SELECT DISTINCT g.employee_id FROM cv_grants g WHERE g.command = %1 AND g.action IS NULL");
    const QString approves =
        QStringLiteral("EXISTS (SELECT 1 FROM cv_grants a WHERE a.employee_id = g.employee_id "
                       "AND a.command = 1 AND a.action = 'Action_Approval')");
    QString sql;
    // A holder has a grant row with a null action. Doctors hold command 1 without its
    // Action_Approval grant, medication approvers hold both, pharmacists hold command 3 and
    // operation approvers command 2.
    switch (role) {
    case Role::Doctor:
        sql = holders.arg(1) + QStringLiteral(" AND NOT ") + approves;
        break;
    case Role::MedicationApprover:
        sql = holders.arg(1) + QStringLiteral(" AND ") + approves;
        break;
    case Role::Pharmacist:
        sql = holders.arg(3);
        break;
    case Role::OperationApprover:
        sql = holders.arg(2);
        break;
    }
    auto admin = connect(0);
    QSet<QString> logins;
    // On a server, an employee id counts only if it is the name of a role that can log in. With a
    // password folder, that role also needs a nonempty password file.
    if (m_server)
        for (const auto& row :
             selectRows(*admin, QStringLiteral("SELECT CAST(rolname AS TEXT) "
                                               "FROM pg_roles WHERE rolcanlogin")))
            if (m_passwordFolder.isEmpty() || !password(row[0].toString()).isEmpty())
                logins.insert(row[0].toString());
    std::vector<int> staff;
    for (const auto& row : selectRows(*admin, sql + QStringLiteral(" ORDER BY 1")))
        if (!m_server || logins.contains(row[0].toString()))
            staff.push_back(row[0].toInt());
    return staff;
}

namespace {

// Copies each row `where` selects from `table` until there are `pending`.
void copyPending(db::Connection& admin, const QString& table, const QString& columns,
                 const QString& values, const QString& where, int pending)
{
    const int count =
        selectRows(admin, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where))
            .at(0)
            .at(0)
            .toInt();
    // With no matching rows there is nothing to copy from; with count >= pending there are already
    // enough.
    if (count == 0 || count >= pending)
        return;
    // Copies per row, rounding up. For example, count 3 and pending 10 give ceil(10/3) - 1 = 3
    // copies, so 3 + 3·3 = 12 rows, which is at least 10.
    const int copies = (pending + count - 1) / count - 1;
    db::Query query(&admin, false);
    // The recursive k yields n = 1..copies, and the cross join inserts each matching row that many
    // times. values can differ from columns so that a copied column can be overwritten.
    query.setSql(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 CROSS JOIN "
                                "(WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
                                "WHERE n < %4) SELECT n FROM k) copies WHERE %5")
                     .arg(table, columns, values)
                     .arg(copies)
                     .arg(where));
    query.execSql();
}

} // namespace

void LoadDatabase::addPendingWork(int pending) const
{
    auto admin = connect(0);
    // Copies are written with VFK12 = 0, so they also match the where and count as pending.
    copyPending(*admin, QStringLiteral("VFK1"),
                QStringLiteral("CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, BCE01A, BCE03A"),
                QStringLiteral("CBM01, VAA01, VAA07, ACF01, VFK08, 0, BCE01A, BCE03A"),
                QStringLiteral("VFK12 = 0"), pending);
    const QString operation = QStringLiteral(
        "VAA01, VAF04, VAF06, BDA01, BBX01, VAF10, VAF14, VAF22, VAF23, VAF35, BCK01B, BCK01C, "
        "BCE01A, BCE03A");
    copyPending(
        *admin, QStringLiteral("VAF1"), operation, operation,
        QStringLiteral("BDA01 = 'S' AND VAF01A IS NULL AND VAF10 = 1 AND VAF22 IS NOT NULL"),
        pending);
}

} // namespace cv::bench
