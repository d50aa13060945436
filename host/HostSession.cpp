/*
 * Reads the host's settings and the signing-in employee from the database into HostConfig; a host
 * calls loadHostSettings and signInUser before it loads a module.
 */
#include "HostSession.h"

#include "HostConfig.h"
#include "HostDatabase.h"

#include "platform/abi/Exception.h"

namespace cv::host {

void loadHostSettings(HostConfig& config, HostDatabase& database)
{
    try {
        const QueryResult rows =
            database.run(QStringLiteral("SELECT name, value FROM cv_settings"));
        for (const auto& row : rows.rows)
            config.settings.insert(row[0].toString(), row[1].toString());
    } catch (const Exception&) {
        // A hospital database without the host's settings table has no settings.
    }
}

void signInUser(HostConfig& config, HostDatabase& database, int id, bool required)
{
    QueryResult rows;
    // A failing query returns with nobody signed in, even when required; only a query that finds
    // no row raises for a required id.
    try {
        rows = database.run(
            QStringLiteral("SELECT BCE01, BCE03, BCK01 FROM BCE1 WHERE BCE01 = %1").arg(id));
    } catch (const Exception&) {
        return;
    }
    if (rows.rows.empty()) {
        if (required)
            throw Exception(QStringLiteral("Employee %1 does not exist.").arg(id));
        return;
    }
    // Columns by position: 1 is the name (BCE03) and 2 the department (BCK01); the id is stored as
    // given.
    config.userId = id;
    config.userName = rows.rows[0][1].toString();
    config.userValues.insert(QStringLiteral("Empid"), QString::number(id));
    config.userValues.insert(QStringLiteral("EmpName"), config.userName);
    config.userValues.insert(QStringLiteral("DeptId"), rows.rows[0][2].toString());
    // The module connects with the host's string: as this user.
    database.signIn(QString::number(id));
    // Read after signIn, so the string handed to the module carries this user's login.
    config.connectionString = database.connectionString();
}

} // namespace cv::host
