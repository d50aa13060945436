// Saves under load on one demo file: several processes, each signed in as
// another doctor, each sending its medication applications one by one through
// "Exec CVDoctorMedicationApply :XML", as the terminals of a ward do, while
// other processes read the applications list over and over.
// Prints how many saves failed ("database is locked" counted apart), the
// save times and the waits for the write lock (median, 99th percentile,
// longest), and checks that every committed document left exactly one
// application.
//
//   cv_save_load [--processes 3] [--saves 300] [--readers 0] [--db PATH]
//
// Without --db a fresh demo database is built in a temporary folder. Not a
// Google Benchmark: the figure of interest is across processes.
#include "host/demo/DemoDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SqliteBusyWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Doctors of the demo who hold the grant of command 1.
constexpr int kDoctors[] = {1002, 1003, 1005, 1006, 1008};

struct Options {
    int processes = 3;
    int saves = 300;
    int readers = 0;
    QString database;
    int worker = -1; // a worker's number; -1 in the parent
    int reader = -1; // a reader's number
    QString stop;    // a reader stops once this file exists
    QString run;     // the parent's run, so that keys are new on a database used before
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--processes"))
            options.processes = std::clamp(value.toInt(), 1, int(std::size(kDoctors)));
        else if (name == QLatin1String("--saves"))
            options.saves = std::max(1, value.toInt());
        else if (name == QLatin1String("--db"))
            options.database = value;
        else if (name == QLatin1String("--readers"))
            options.readers = std::clamp(value.toInt(), 0, 32);
        else if (name == QLatin1String("--worker"))
            options.worker = value.toInt();
        else if (name == QLatin1String("--reader"))
            options.reader = value.toInt();
        else if (name == QLatin1String("--stop"))
            options.stop = value;
        else if (name == QLatin1String("--run"))
            options.run = value;
    }
    return options;
}

std::unique_ptr<cv::db::Connection> connect(const QString& database, int login)
{
    QString text = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(database);
    if (login)
        text += QStringLiteral(";User ID=%1").arg(login);
    auto connection = std::make_unique<cv::db::Connection>(text);
    connection->open();
    return connection;
}

int count(cv::db::Connection& connection, const QString& sql)
{
    cv::db::Query query(&connection, false);
    query.setSql(sql);
    query.open();
    return query.records().value(0).toInt();
}

// One line per save on stdout: milliseconds, milliseconds of them spent
// waiting for a lock, then the error (empty when saved).
int runWorker(const Options& options)
{
    const int doctor = kDoctors[options.worker];
    auto connection = connect(options.database, doctor);
    QTextStream out(stdout);
    for (int i = 0; i < options.saves; ++i) {
        const QString xml =
            QStringLiteral(
                R"(<Root SaveKey="load-%5-%1-%2"><VDZ1><Ie RecordID="1" VDZ17="0" ACF01="2" )"
                R"(VAA01="3" VAA07="3" BBY01="4" BCE01="%3" VDZ09="%4" )"
                R"(VDZ16="负载测试 %1-%2"/></VDZ1></Root>)")
                .arg(options.worker)
                .arg(i)
                .arg(doctor)
                .arg(1 + i % 14)
                .arg(options.run);
        cv::db::Query query(connection.get());
        query.setSql(QStringLiteral("Exec CVDoctorMedicationApply :XML"));
        query.parameter(u"XML").setValue(xml);
        QElapsedTimer timer;
        timer.start();
        QString error;
        cv::db::takeLockWaitMs();
        try {
            query.execSql();
        } catch (const cv::Exception& e) {
            error = e.message().simplified();
        }
        out << timer.nsecsElapsed() / 1e6 << '\t' << cv::db::takeLockWaitMs() << '\t' << error
            << '\n';
    }
    return 0;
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
    auto connection = connect(options.database, kDoctors[options.reader % std::size(kDoctors)]);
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
        // A list reloaded as often as a busy ward's terminals do it together.
        QThread::msleep(10);
    }
    std::printf("%d\n", reads);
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

std::unique_ptr<QProcess> startChild(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

int runParent(Options options)
{
    QTemporaryDir dir;
    if (options.database.isEmpty()) {
        options.database = dir.filePath(QStringLiteral("load.db"));
        cv::host::buildDemoDatabase(options.database);
    }
    const QString applications =
        QStringLiteral("SELECT count(*) FROM VDZ1 WHERE VDZ16 LIKE '负载测试 %'");
    const int before = count(*connect(options.database, 0), applications);

    const QString stop = dir.filePath(QStringLiteral("stop"));
    std::vector<std::unique_ptr<QProcess>> readers;
    for (int r = 0; r < options.readers; ++r)
        readers.push_back(
            startChild({QStringLiteral("--reader"), QString::number(r), QStringLiteral("--db"),
                        options.database, QStringLiteral("--stop"), stop}));
    std::vector<std::unique_ptr<QProcess>> workers;
    QElapsedTimer wall;
    wall.start();
    for (int w = 0; w < options.processes; ++w)
        workers.push_back(startChild(
            {QStringLiteral("--worker"), QString::number(w), QStringLiteral("--saves"),
             QString::number(options.saves), QStringLiteral("--db"), options.database,
             QStringLiteral("--run"), QString::number(QCoreApplication::applicationPid())}));
    std::vector<double> times;
    std::vector<double> waits;
    int locked = 0;
    QStringList otherErrors;
    for (auto& process : workers) {
        process->waitForFinished(-1);
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            const QStringList fields = QString::fromUtf8(line).split(u'\t');
            times.push_back(fields.value(0).toDouble());
            waits.push_back(fields.value(1).toDouble());
            const QString error = fields.mid(2).join(u'\t');
            if (error.contains(QLatin1String("database is locked")))
                ++locked;
            else if (!error.isEmpty())
                otherErrors << error;
        }
    }
    const double seconds = double(wall.elapsed()) / 1000;
    if (QFile stopFile(stop); !stopFile.open(QIODevice::WriteOnly))
        throw cv::Exception(QStringLiteral("cannot tell the readers to stop: ") + stop);
    long long reads = 0;
    for (auto& process : readers) {
        process->waitForFinished(-1);
        reads += process->readAllStandardOutput().trimmed().toLongLong();
    }
    const int after = count(*connect(options.database, 0), applications);

    std::printf("processes %d x saves %d = %zu saves in %.1f s (%.0f saves/s), %d readers "
                "(%lld reads)\n",
                options.processes, options.saves, times.size(), seconds,
                double(times.size()) / seconds, options.readers, reads);
    std::printf("database is locked: %d; other errors: %lld\n", locked,
                static_cast<long long>(otherErrors.size()));
    for (const QString& e : otherErrors.mid(0, 5))
        std::printf("  %s\n", qPrintable(e));
    std::printf("save ms: median %.1f, p95 %.1f, p99 %.1f, max %.1f; over 200 ms: %lld\n",
                percentile(times, 0.5), percentile(times, 0.95), percentile(times, 0.99),
                percentile(times, 1.0),
                static_cast<long long>(
                    std::count_if(times.begin(), times.end(), [](double ms) { return ms > 200; })));
    std::printf("write lock wait ms: median %.2f, p99 %.1f, max %.1f\n", percentile(waits, 0.5),
                percentile(waits, 0.99), percentile(waits, 1.0));
    const int saved = int(times.size()) - locked - int(otherErrors.size());
    std::printf("applications added %d for %d saves reported saved\n", after - before, saved);
    return locked == 0 && otherErrors.isEmpty() && after - before == saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    try {
        if (options.reader >= 0)
            return runReader(options);
        return options.worker >= 0 ? runWorker(options) : runParent(options);
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
