// Many terminals saving at once on one database, each a process logged in as
// a demo user holding the grants of its work: doctors add medication
// applications (every tenth sent twice, as after a lost answer) and change
// their pending ones, approvers race for the same pending medication and
// operation applications, pharmacists for the same pending prescriptions.
// Every terminal loads its list with the rows' versions and loads it again
// after each answer, as the forms do; a row changed since it was loaded is a
// refusal that asks to reload. Optional readers load the applications list
// every 10 ms, as the wards' lists do.
// Prints the saves by kind, the refusals by message, the save times (median,
// 95th and 99th percentile, longest), SQLite's write-lock waits, and checks
// the outcome: no save lost, none applied twice, no row with two winners,
// nothing written by a refused save, every refusal one of the procedures' own
// messages (exit status 1 otherwise).
//
//   cv_save_load [--processes 20] [--saves 100] [--readers 0] [--apply-only]
//                [--db PATH | --server CONNECTION [--passwords DIR] [--build]]
//
// Without --db or --server a fresh SQLite demo is built in a temporary
// folder. --server names the administrator of a PostgreSQL database holding
// the demo's server edition (--build builds it there first); each terminal
// replaces Uid with its employee id, and --passwords is the folder of the
// logins' password files (scripts/demo-server.sh prints it). --apply-only:
// every terminal a doctor adding applications. Not a Google Benchmark: the
// figures of interest are across processes.
#include "host/demo/DemoDatabase.h"
#include "host/demo/DemoServer.h"

#include "platform/abi/Exception.h"
#include "platform/db/Query.h"
#include "platform/db/RecordSet.h"
#include "saveload/LoadDatabase.h"
#include "saveload/SaveTally.h"
#include "saveload/Terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using cv::bench::LoadDatabase;
using cv::bench::Role;

struct Options {
    int processes = 20;
    int saves = 100;
    int readers = 0;
    bool applyOnly = false;
    QString database; // an SQLite file
    QString server;   // the administrator's connection string
    QString passwords;
    bool build = false;
    // A child's part.
    int terminal = -1;
    int role = 0;
    int login = 0;
    int reader = -1;
    QString stop; // a reader stops once this file exists
    QString run;  // the parent's run, so that keys are new on a database used before
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--build")) {
            options.build = true;
            continue;
        }
        if (name == QLatin1String("--apply-only")) {
            options.applyOnly = true;
            continue;
        }
        const QString value = i + 1 < arguments.size() ? arguments[++i] : QString();
        if (name == QLatin1String("--processes"))
            options.processes = std::max(1, value.toInt());
        else if (name == QLatin1String("--saves"))
            options.saves = std::max(1, value.toInt());
        else if (name == QLatin1String("--readers"))
            options.readers = std::clamp(value.toInt(), 0, 32);
        else if (name == QLatin1String("--db"))
            options.database = value;
        else if (name == QLatin1String("--server"))
            options.server = value;
        else if (name == QLatin1String("--passwords"))
            options.passwords = value;
        else if (name == QLatin1String("--terminal"))
            options.terminal = value.toInt();
        else if (name == QLatin1String("--role"))
            options.role = std::clamp(value.toInt(), 0, cv::bench::kRoles - 1);
        else if (name == QLatin1String("--login"))
            options.login = value.toInt();
        else if (name == QLatin1String("--reader"))
            options.reader = value.toInt();
        else if (name == QLatin1String("--stop"))
            options.stop = value;
        else if (name == QLatin1String("--run"))
            options.run = value;
    }
    return options;
}

LoadDatabase database(const Options& options)
{
    return options.server.isEmpty() ? LoadDatabase::sqlite(options.database)
                                    : LoadDatabase::server(options.server, options.passwords);
}

void benchmarkKeep(cv::CellKind kind)
{
    static volatile int sink = 0;
    sink = sink + int(kind);
}

// Reads the whole applications table, as a ward's list does, every 10 ms
// until told to stop; prints the number of reads.
int runReader(const Options& options)
{
    auto connection = database(options).connect(options.login);
    int reads = 0;
    while (!QFile::exists(options.stop)) {
        cv::db::Query query(connection.get(), false);
        query.setSql(QStringLiteral("SELECT * FROM VDZ1 ORDER BY VDZ01 DESC"));
        query.open();
        cv::db::RecordSet& records = query.records();
        for (; !records.atEnd(); records.next())
            for (int c = 0; c < records.columnCount(); ++c)
                benchmarkKeep(records.cellKind(c));
        ++reads;
        QThread::msleep(10);
    }
    std::printf("%d\n", reads);
    return 0;
}

int runTerminal(const Options& options)
{
    const LoadDatabase db = database(options);
    cv::bench::Terminal terminal(db, Role(options.role), options.login, options.terminal,
                                 options.run);
    QTextStream out(stdout);
    terminal.work(options.saves, out);
    return 0;
}

// A child writes to files of the run's folder, so that no pipe fills while
// the parent waits for another child; its errors are read apart, as the
// ODBC driver warns of every refusal.
std::unique_ptr<QProcess> startChild(const QStringList& arguments, const QString& output)
{
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(output);
    process->setStandardErrorFile(output + QStringLiteral(".err"));
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* roleName(Role role)
{
    switch (role) {
    case Role::Doctor:
        return "doctors";
    case Role::MedicationApprover:
        return "medication approvers";
    case Role::Pharmacist:
        return "pharmacists";
    case Role::OperationApprover:
        return "operation approvers";
    }
    return "";
}

int runParent(Options options)
{
    QTemporaryDir dir;
    if (options.server.isEmpty() && options.database.isEmpty()) {
        options.database = dir.filePath(QStringLiteral("load.db"));
        cv::host::buildDemoDatabase(options.database);
    } else if (!options.server.isEmpty() && options.build) {
        cv::host::buildServerDemo(database(options).connectionString(0));
    }
    const LoadDatabase db = database(options);
    const QString run = QString::number(QCoreApplication::applicationPid());
    const int roles = options.applyOnly ? 1 : cv::bench::kRoles;
    if (!options.applyOnly)
        db.addPendingWork(options.processes * options.saves / roles);
    std::vector<int> staff[cv::bench::kRoles];
    for (int r = 0; r < roles; ++r)
        if ((staff[r] = db.staff(Role(r))).empty())
            throw cv::Exception(QStringLiteral("no demo user with a login may do the work of ") +
                                QLatin1String(roleName(Role(r))));

    const QString stop = dir.filePath(QStringLiteral("stop"));
    std::vector<std::unique_ptr<QProcess>> readers;
    for (int r = 0; r < options.readers; ++r)
        readers.push_back(startChild(
            QStringList{QStringLiteral("--reader"), QString::number(r), QStringLiteral("--login"),
                        QString::number(staff[0][std::size_t(r) % staff[0].size()]),
                        QStringLiteral("--stop"), stop} +
                db.arguments(),
            dir.filePath(QStringLiteral("reader%1").arg(r))));
    std::vector<std::unique_ptr<QProcess>> terminals;
    std::vector<int> logins[cv::bench::kRoles];
    QElapsedTimer wall;
    wall.start();
    for (int t = 0; t < options.processes; ++t) {
        const int role = t % roles;
        const auto& people = staff[role];
        const int login = people[std::size_t(t / roles) % people.size()];
        logins[role].push_back(login);
        terminals.push_back(startChild(
            QStringList{QStringLiteral("--terminal"), QString::number(t), QStringLiteral("--role"),
                        QString::number(role), QStringLiteral("--login"), QString::number(login),
                        QStringLiteral("--saves"), QString::number(options.saves),
                        QStringLiteral("--run"), run} +
                db.arguments(),
            dir.filePath(QStringLiteral("terminal%1").arg(t))));
    }
    cv::bench::SaveTally tally;
    int failed = 0;
    for (std::size_t t = 0; t < terminals.size(); ++t) {
        QProcess& process = *terminals[t];
        process.waitForFinished(-1);
        const QString output = dir.filePath(QStringLiteral("terminal%1").arg(t));
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ++failed;
            std::fprintf(stderr, "%s", readFile(output + QStringLiteral(".err")).constData());
        }
        for (const QByteArray& line : readFile(output).split('\n'))
            tally.add(QString::fromUtf8(line));
    }
    const double seconds = double(wall.elapsed()) / 1000;
    if (QFile stopFile(stop); !stopFile.open(QIODevice::WriteOnly))
        throw cv::Exception(QStringLiteral("cannot tell the readers to stop: ") + stop);
    long long reads = 0;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        readers[r]->waitForFinished(-1);
        reads += readFile(dir.filePath(QStringLiteral("reader%1").arg(r))).trimmed().toLongLong();
    }
    tally.check(db, run);

    std::printf("%s: %d terminals x %d saves = %zu saves in %.1f s (%.0f saves/s), %d readers "
                "(%lld reads)\n",
                qPrintable(db.name()), options.processes, options.saves, tally.saves(), seconds,
                double(tally.saves()) / seconds, options.readers, reads);
    for (int r = 0; r < roles; ++r) {
        QStringList who;
        for (const int login : staff[r])
            who << QString::number(login);
        std::printf("  %zu terminals of %s, logged in as %s\n", logins[r].size(), roleName(Role(r)),
                    qPrintable(who.join(QStringLiteral(", "))));
    }
    if (failed)
        std::printf("terminals that stopped early: %d\n", failed);
    return tally.print(stdout) && failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    try {
        if (options.reader >= 0)
            return runReader(options);
        return options.terminal >= 0 ? runTerminal(options) : runParent(options);
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
