// Many terminals saving at once on one database: worker processes, each
// logged in as a demo user, send the module's three save statements as the
// forms send them: doctors add medication applications (every tenth document
// sent twice, as after a lost answer), approvers race for the same pending
// medication and operation applications, pharmacists for the same pending
// prescriptions. Prints the save times (median, 95th percentile, longest)
// and checks the outcome: no save lost, none applied twice, no application
// or prescription with two winners, every refusal one of the procedures'
// own messages.
//
//   cv_server_save_load [--processes 20] [--saves 100] [--server CONNECTION [--build]]
//
// With --server the workers log in to that PostgreSQL database (the string
// names its administrator; each worker replaces Uid with its employee id),
// which holds the demo's server edition (--build builds it there first).
// Without it a fresh SQLite demo is built in a temporary folder, so the two
// runs can be set side by side. Not a Google Benchmark: the figures of
// interest are across processes.
#include "host/demo/DemoDatabase.h"
#include "host/demo/DemoServer.h"

#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/RecordSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Demo users with a login on the server edition, by what they do.
constexpr int kDoctors[] = {1002, 1003};
constexpr int kApprovers[] = {1001, 1004, 1021};
constexpr int kPharmacists[] = {1011, 1012};

enum Kind { Apply, ApproveMedication, Audit, ApproveOperation };
constexpr int kKinds = 4;

struct Options {
    int processes = 20;
    int saves = 100;
    QString server; // empty: a fresh SQLite demo
    bool build = false;
    QString database; // the SQLite file (parent and workers)
    int worker = -1;  // a worker's number; -1 in the parent
    QString run;      // the parent's run, so that keys are new on a database used before
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (name == QLatin1String("--build")) {
            options.build = true;
            continue;
        }
        ++i;
        if (name == QLatin1String("--processes"))
            options.processes = std::max(1, value.toInt());
        else if (name == QLatin1String("--saves"))
            options.saves = std::max(1, value.toInt());
        else if (name == QLatin1String("--server"))
            options.server = value;
        else if (name == QLatin1String("--db"))
            options.database = value;
        else if (name == QLatin1String("--worker"))
            options.worker = value.toInt();
        else if (name == QLatin1String("--run"))
            options.run = value;
    }
    return options;
}

std::unique_ptr<cv::db::Connection> connect(const Options& options, int login)
{
    QString text;
    if (!options.server.isEmpty()) {
        text = login ? cv::db::withConnectionStringValue(options.server, QStringLiteral("Uid"),
                                                         QString::number(login))
                     : options.server;
    } else {
        text = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(options.database);
        if (login)
            text += QStringLiteral(";User ID=%1").arg(login);
    }
    auto connection = std::make_unique<cv::db::Connection>(text);
    connection->open();
    return connection;
}

using Rows = std::vector<std::vector<QVariant>>;

Rows select(cv::db::Connection& connection, const QString& sql)
{
    cv::db::Query query(&connection, false);
    query.setSql(sql);
    query.open();
    Rows rows;
    for (cv::db::RecordSet& r = query.records(); !r.atEnd(); r.next()) {
        rows.emplace_back();
        for (int i = 0; i < r.columnCount(); ++i)
            rows.back().push_back(r.value(i));
    }
    return rows;
}

QString text(const QVariant& value)
{
    if (value.isNull())
        return {};
    QString s = value.toString();
    if (s.size() > 19 && s[10] == u' ')
        s.truncate(19); // a time read with its milliseconds
    return s.toHtmlEscaped();
}

int login(Kind kind, int worker)
{
    const int round = worker / kKinds;
    switch (kind) {
    case Apply:
        return kDoctors[round % std::size(kDoctors)];
    case Audit:
        return kPharmacists[round % std::size(kPharmacists)];
    default:
        return kApprovers[round % std::size(kApprovers)];
    }
}

const QString kApproverList = QStringLiteral("(1001, 1004, 1021)");

// What a worker races for, as it reads the lists when it starts.
Rows targets(cv::db::Connection& connection, Kind kind)
{
    switch (kind) {
    case ApproveMedication:
        return select(
            connection,
            QStringLiteral("SELECT VDZ01, ACF01, VAA01, VAA07, BBY01, VDZ09, VDZ18, VDZ19, "
                           "BCE01 FROM VDZ1 WHERE VDZ17 = 0 AND BCE01 NOT IN %1 "
                           "AND (VDZ16 IS NULL OR VDZ16 NOT LIKE 'load %') ORDER BY VDZ01")
                .arg(kApproverList));
    case Audit:
        return select(connection,
                      QStringLiteral("SELECT VFK01 FROM VFK1 WHERE VFK12 = 0 ORDER BY VFK01"));
    case ApproveOperation:
        return select(
            connection,
            QStringLiteral("SELECT VAF01, VAF14, VAF22, VAF35, VAA01, VAF06, VAF04, BBX01 "
                           "FROM VAF1 WHERE BDA01 = 'S' AND VAF01A IS NULL AND VAF10 = 1 "
                           "AND BCE01A NOT IN %1 AND VAF22 IS NOT NULL ORDER BY VAF01")
                .arg(kApproverList));
    default:
        return {};
    }
}

struct Save {
    QString statement;
    QString xml;
    int target = 0;
};

Save document(Kind kind, const Rows& rows, int me, int i, const QString& key)
{
    const QString root = QStringLiteral("<Root SaveKey=\"%1\">").arg(key);
    if (kind == Apply)
        return {QStringLiteral("Exec CVDoctorMedicationApply :XML"),
                root +
                    QStringLiteral(R"(<VDZ1><Ie RecordID="1" VDZ17="0" ACF01="2" VAA01="3" )"
                                   R"(VAA07="3" BBY01="4" BCE01="%1" VDZ09="%2" VDZ16="load %3"/>)"
                                   R"(</VDZ1></Root>)")
                        .arg(me)
                        .arg(1 + i % 14)
                        .arg(key),
                0};
    if (rows.empty())
        return {};
    const std::vector<QVariant>& r = rows[std::size_t(i) % rows.size()];
    if (kind == ApproveMedication)
        return {QStringLiteral("Exec CVDoctorMedicationApply :XML"),
                root + QStringLiteral(R"(<VDZ1><Ie VDZ01="%1" VDZ17="1" ACF01="%2" VAA01="%3" )"
                                      R"(VAA07="%4" BBY01="%5" VDZ09="%6" VDZ18="%7" VDZ19="%8" )"
                                      R"(BCE01="%9" BCE01A="%10" VDZ12="2030-01-01 08:00:00" )"
                                      R"(VDZ13="2030-01-08 08:00:00" VDZ14="7" VDZ20="7"/>)"
                                      R"(</VDZ1></Root>)")
                           .arg(text(r[0]), text(r[1]), text(r[2]), text(r[3]), text(r[4]),
                                text(r[5]), text(r[6]), text(r[7]), text(r[8]))
                           .arg(me),
                r[0].toInt()};
    if (kind == Audit)
        return {QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03"),
                root + QStringLiteral(R"(<VFK1><Ie VFK01="%1" FCheck="1"/></VFK1></Root>)")
                           .arg(text(r[0])),
                r[0].toInt()};
    return {QStringLiteral("Exec CVOperationApproval :XML"),
            root + QStringLiteral(R"(<Param><Ie UserID="%1"/></Param><VEI1><Ie VAF01="%2" )"
                                  R"(VAF14="%3" VAF22="%4" VAF35="%5" VAA01="%6" VAF06="%7" )"
                                  R"(VAF04="%8" BBX01="%9"/></VEI1></Root>)")
                       .arg(me)
                       .arg(text(r[0]), text(r[1]), text(r[2]), text(r[3]), text(r[4]), text(r[5]),
                            text(r[6]), text(r[7])),
            r[0].toInt()};
}

// One line per save on stdout: kind, login, target, milliseconds, whether it
// was a resend, the error (empty when saved).
int runWorker(const Options& options)
{
    const auto kind = Kind(options.worker % kKinds);
    const int me = login(kind, options.worker);
    auto connection = connect(options, me);
    const Rows rows = targets(*connection, kind);
    QTextStream out(stdout);
    for (int i = 0; i < options.saves; ++i) {
        // Every tenth application goes a second time with the same key.
        const int n = kind == Apply && i % 10 == 9 ? i - 1 : i;
        const Save save =
            document(kind, rows, me, n,
                     QStringLiteral("load-%1-%2-%3").arg(options.run).arg(options.worker).arg(n));
        if (save.statement.isEmpty())
            break;
        cv::db::Query query(connection.get());
        query.setSql(save.statement);
        if (kind == Audit) {
            query.parameter(u"lxml").setValue(save.xml);
            query.parameter(u"operate").setValue(1);
            query.parameter(u"lbce01").setValue(me);
            query.parameter(u"lbce03").setValue(QString());
        } else {
            query.parameter(u"XML").setValue(save.xml);
        }
        QElapsedTimer timer;
        timer.start();
        QString error;
        try {
            query.execSql();
        } catch (const cv::Exception& e) {
            error = e.message().simplified();
            if (e.code() != cv::db::kStatementError)
                connection = connect(options, me);
        }
        out << int(kind) << '\t' << me << '\t' << save.target << '\t' << timer.nsecsElapsed() / 1e6
            << '\t' << (n != i ? 1 : 0) << '\t' << error << '\n';
    }
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::max(0.0, std::ceil(p * double(values.size())) - 1));
    return values[std::min(at, values.size() - 1)];
}

bool isClearRefusal(const QString& error)
{
    for (const char* prefix : {"保存用药申请失败：", "手术审批失败：", "处方审核失败："})
        if (error.startsWith(QString::fromUtf8(prefix)))
            return true;
    return false;
}

// The winners recorded by the database, per target: approver of an
// application, auditor of a prescription, approver of an operation.
QHash<int, int> recorded(cv::db::Connection& connection, Kind kind)
{
    const QString sql =
        kind == ApproveMedication ? QStringLiteral("SELECT VDZ01, BCE01A FROM VDZ1 WHERE VDZ17 = 1")
        : kind == Audit ? QStringLiteral("SELECT VFK01, BCE01B FROM VFK1 WHERE VFK12 IN (1, 2)")
                        : QStringLiteral("SELECT VAF01, BCE01 FROM VEI1");
    QHash<int, int> winners;
    for (const auto& row : select(connection, sql))
        winners.insert(row[0].toInt(), row[1].toInt());
    return winners;
}

int runParent(Options options)
{
    QTemporaryDir dir;
    if (options.server.isEmpty()) {
        options.database = dir.filePath(QStringLiteral("load.db"));
        cv::host::buildDemoDatabase(options.database);
    } else if (options.build) {
        cv::host::buildServerDemo(options.server);
    }
    options.run = QString::number(QCoreApplication::applicationPid());
    std::vector<std::unique_ptr<QProcess>> workers;
    QElapsedTimer wall;
    wall.start();
    for (int w = 0; w < options.processes; ++w) {
        QStringList arguments = {QStringLiteral("--worker"), QString::number(w),
                                 QStringLiteral("--saves"),  QString::number(options.saves),
                                 QStringLiteral("--run"),    options.run};
        arguments << (options.server.isEmpty() ? QStringLiteral("--db")
                                               : QStringLiteral("--server"))
                  << (options.server.isEmpty() ? options.database : options.server);
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), arguments);
        workers.push_back(std::move(process));
    }
    std::vector<double> times, kindTimes[kKinds];
    int saved[kKinds] = {}, refused = 0, resent = 0;
    QStringList unclear;
    QHash<int, QSet<int>> winners[kKinds]; // target -> logins whose save went through
    for (auto& process : workers) {
        process->waitForFinished(-1);
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            const QStringList f = QString::fromUtf8(line).split(u'\t');
            if (f.size() < 6)
                continue;
            const int kind = f[0].toInt();
            times.push_back(f[3].toDouble());
            kindTimes[kind].push_back(f[3].toDouble());
            const QString& error = f[5];
            if (error.isEmpty()) {
                ++saved[kind];
                resent += f[4] == QLatin1String("1") ? 1 : 0;
                winners[kind][f[2].toInt()].insert(f[1].toInt());
            } else if (isClearRefusal(error)) {
                ++refused;
            } else {
                unclear << error;
            }
        }
    }
    const double seconds = double(wall.elapsed()) / 1000;

    auto check = connect(options, 0);
    // Applications: one row per committed document, resends included.
    const Rows added = select(
        *check, QStringLiteral("SELECT VDZ16, count(*) FROM VDZ1 WHERE VDZ16 LIKE 'load load-%1-%' "
                               "GROUP BY VDZ16")
                    .arg(options.run));
    int duplicated = 0;
    for (const auto& row : added)
        duplicated += row[1].toInt() > 1 ? 1 : 0;
    const int documents = saved[Apply] - resent; // resends add nothing
    const int lost = std::max(0, documents - int(added.size()));
    int doubleWinners = 0;
    for (const Kind kind : {ApproveMedication, Audit, ApproveOperation}) {
        const QHash<int, int> stored = recorded(*check, kind);
        for (auto it = winners[kind].cbegin(); it != winners[kind].cend(); ++it)
            if (it.value().size() > 1 || !it.value().contains(stored.value(it.key())))
                ++doubleWinners;
    }

    std::printf("%s: %d processes x %d saves = %zu saves in %.1f s (%.0f saves/s)\n",
                options.server.isEmpty() ? "SQLite demo" : "PostgreSQL demo", options.processes,
                options.saves, times.size(), seconds, double(times.size()) / seconds);
    std::printf("saved: %d applications (%d documents), %d medication approvals, %d audits, "
                "%d operation approvals; refused with the procedures' messages: %d\n",
                saved[Apply], documents, saved[ApproveMedication], saved[Audit],
                saved[ApproveOperation], refused);
    std::printf("lost %d, duplicated %d, double winners %d, unclear errors %lld\n", lost,
                duplicated, doubleWinners, static_cast<long long>(unclear.size()));
    for (const QString& e : unclear.mid(0, 5))
        std::printf("  %s\n", qPrintable(e));
    std::printf("save ms: p50 %.1f, p95 %.1f, max %.1f\n", percentile(times, 0.5),
                percentile(times, 0.95), percentile(times, 1.0));
    const char* names[kKinds] = {"apply", "approve medication", "audit", "approve operation"};
    for (int k = 0; k < kKinds; ++k)
        std::printf("  %-18s p50 %.1f, p95 %.1f\n", names[k], percentile(kindTimes[k], 0.5),
                    percentile(kindTimes[k], 0.95));
    return lost == 0 && duplicated == 0 && doubleWinners == 0 && unclear.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    try {
        return options.worker >= 0 ? runWorker(options) : runParent(options);
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
