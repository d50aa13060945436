// BM_HostStart: the time from starting corvelian-host on a demo database to
// its first painted main window, and to command 1's grid painted (the
// command opened from its menu as soon as the window has painted), against
// the limit of a minimal Qt Widgets program with the same font showing one
// window, started the same way. The programs take turns; medians are
// printed. Each program tells its times through the paint probe plug-in
// (PaintProbe.cpp), on the starter's clock.
//
//   cv_host_start --host corvelian-host --bare cv_bare_window [--runs 7]
//
// Prints a line per figure, tab-separated: what, limit ms, module ms, ratio.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct Options {
    QString host;
    QString bare;
    int runs = 7;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--host"))
            options.host = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--bare"))
            options.bare = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--runs"))
            options.runs = std::max(1, arguments[i + 1].toInt());
    }
    return options;
}

// Starts the program and answers the milliseconds from the start to each of
// the probe's reports ("window", "grid"); empty when it failed.
std::map<QString, double> startOnce(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    const long long started = monotonicNs();
    process.start(program, arguments);
    std::map<QString, double> times;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return times;
    }
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "cv-paint")
            times[QString::fromUtf8(fields[1])] = double(fields[2].toLongLong() - started) / 1e6;
    }
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s ended with %d\n", qPrintable(program), process.exitCode());
    return times;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (options.host.isEmpty() || options.bare.isEmpty()) {
        std::fprintf(stderr, "usage: cv_host_start --host PATH --bare PATH [--runs N]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo.db"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The demo database is built once, before the timed starts.
    if (QProcess::execute(options.host, {QStringLiteral("--headless"), QStringLiteral("--demo"),
                                         demo, QStringLiteral("--exec"), QStringLiteral("-1")}) !=
        0) {
        std::fprintf(stderr, "the host could not build the demo database\n");
        return 1;
    }
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("cvpaintprobe"));
    QProcessEnvironment hostEnvironment = environment;
    hostEnvironment.insert(QStringLiteral("CV_PROBE_COMMAND"), QStringLiteral("医生用药申请管理"));
    hostEnvironment.insert(QStringLiteral("CV_PROBE_GRID"), QStringLiteral("cxGrid1DBTableView1"));

    std::vector<double> bare, window, grid;
    for (int run = 0; run < options.runs; ++run) {
        // Taking turns which starts first.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (run % 2 == 0)) {
                const auto times = startOnce(options.bare, {}, environment);
                if (times.count(QStringLiteral("window")))
                    bare.push_back(times.at(QStringLiteral("window")));
            } else {
                const auto times =
                    startOnce(options.host, {QStringLiteral("--db"), demo}, hostEnvironment);
                if (times.count(QStringLiteral("window")))
                    window.push_back(times.at(QStringLiteral("window")));
                if (times.count(QStringLiteral("grid")))
                    grid.push_back(times.at(QStringLiteral("grid")));
            }
        }
    }
    const char* platform =
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData();
    const double limit = median(bare);
    std::printf("# %s, medians of %zu, %zu and %zu starts\n", platform, bare.size(), window.size(),
                grid.size());
    if (bare.empty() || window.empty()) {
        std::fprintf(stderr, "a program did not paint its window\n");
        return 1;
    }
    std::printf("host start: main window painted (%s)\t%.1f\t%.1f\t%.2f\n", platform, limit,
                median(window), median(window) / limit);
    if (!grid.empty())
        std::printf("host start: command 1's grid painted (%s)\t%.1f\t%.1f\t%.2f\n", platform,
                    limit, median(grid), median(grid) / limit);
    return grid.empty() ? 1 : 0;
}
