// The database many terminals save to in cv_save_load: a fresh SQLite demo
// file (or one given), or the demo's server edition on PostgreSQL through
// ODBC. It opens a terminal's connection as a demo user, an administrator's
// for setting up and checking, and says which demo users may do what.
#pragma once

#include "platform/db/Connection.h"

#include <QString>

#include <memory>
#include <vector>

namespace cv::bench {

// Rows of a query, each a list of values.
using Rows = std::vector<std::vector<QVariant>>;
Rows selectRows(db::Connection& connection, const QString& sql);

// What a terminal does; each save is of one kind.
enum class Role { Doctor, MedicationApprover, Pharmacist, OperationApprover };
inline constexpr int kRoles = 4;

class LoadDatabase {
public:
    // An SQLite demo file.
    static LoadDatabase sqlite(const QString& path);
    // A server database: `connection` names its administrator (Uid); with
    // `passwordFolder`, a login's password is the first line of the file named
    // after it there (as scripts/demo-server.sh writes them).
    static LoadDatabase server(const QString& connection, const QString& passwordFolder);

    bool isServer() const { return m_server; }
    QString name() const;
    // The arguments that tell a child process the same database.
    QStringList arguments() const;

    // The connection string of the demo user `login`, or of the
    // administrator (0), with its password.
    QString connectionString(int login) const;
    // A connection as the demo user `login`, or as the administrator (0).
    // Throws cv::Exception.
    std::unique_ptr<db::Connection> connect(int login) const;

    // The demo users holding the grants of `role` who can log in, in order.
    std::vector<int> staff(Role role) const;

    // Copies the pending prescriptions and operation applications until each
    // list holds at least `pending` rows, so that the terminals race for
    // work still to do.
    void addPendingWork(int pending) const;

private:
    LoadDatabase(bool server, QString target, QString passwordFolder);
    QString password(const QString& login) const;

    bool m_server;
    QString m_target; // the file, or the administrator's connection string
    QString m_passwordFolder;
};

} // namespace cv::bench
