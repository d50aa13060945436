/*
 * Drives a module without windows and writes each answer to out as one JSON object per line.
 * runHeadless first installs a ModalCloser, prints the requested scripts and query rows, then
 * loads the module only when Execute requests or the log are asked for, runs each request,
 * releases the module and finally prints the log. Per-statement errors become lines of their own;
 * only a module that fails to load ends the run early, with exit code 1.
 */
#include "HeadlessRunner.h"

#include "JsonLines.h"
#include "ModalCloser.h"

#include "platform/abi/Exception.h"
#include "platform/db/SqlText.h"

#include <QApplication>

#include <iostream>

namespace cv::host {

namespace {

void printScripts(HostRuntime& runtime, const HostOptions& options, QTextStream& out)
{
    for (int number : options.scripts) {
        const auto& state = runtime.host().state();
        // Only scriptSource is asked, not config.scripts; without a source each script prints with
        // a null QString as its text.
        const QString body = state.scriptSource ? state.scriptSource(number) : QString();
        out << jsonObject({{QStringLiteral("script"), number}, {QStringLiteral("text"), body}})
            << '\n';
    }
}

void printQueries(HostRuntime& runtime, const HostOptions& options, QTextStream& out)
{
    for (const QString& sql : options.sqls) {
        try {
            // A query prints its rows; with --sql-write any other statement
            // runs and says so.
            if (options.sqlWrite && !db::isReadOnlyQuery(sql)) {
                runtime.database().execute(sql);
                out << jsonObject({{QStringLiteral("sql"), sql}, {QStringLiteral("done"), true}})
                    << '\n';
                continue;
            }
            // Anything not written runs read-only; each row becomes one object keyed by column
            // name, and a query with no rows prints nothing.
            const QueryResult result = runtime.database().runReadOnly(sql);
            for (const auto& row : result.rows) {
                std::vector<std::pair<QString, QVariant>> members;
                for (qsizetype i = 0; i < result.columns.size(); ++i)
                    members.emplace_back(result.columns[i], row[std::size_t(i)]);
                out << jsonObject(members) << '\n';
            }
        } catch (const Exception& e) {
            // A failing statement prints its error and the loop goes on with the next one.
            out << jsonObject(
                       {{QStringLiteral("sql"), sql}, {QStringLiteral("error"), e.message()}})
                << '\n';
        }
    }
}

void printExecs(HostRuntime& runtime, const HostOptions& options, QTextStream& out)
{
    for (const ExecRequest& request : options.execs) {
        const HostRuntime::ExecResult r = runtime.execute(request);
        // Lets events the request posted run before its answer is printed.
        QApplication::processEvents();
        std::vector<std::pair<QString, QVariant>> members = {
            {QStringLiteral("code"), request.code},
            {QStringLiteral("param"), request.param},
            {QStringLiteral("result"), r.result},
            {QStringLiteral("text"), r.text},
            {QStringLiteral("lastError"), r.lastError}};
        // The status member appears only for a call that did not return CV_OK.
        if (r.status != corvelian::CV_OK)
            members.emplace_back(QStringLiteral("status"), qint64(r.status));
        out << jsonObject(members) << '\n';
        // Flushed after each request, so a reader sees answers as they come.
        out.flush();
    }
}

// The entries the ring holds; a first line says how many older ones went to
// the log file.
void printLog(HostRuntime& runtime, QTextStream& out)
{
    const HostLog& log = runtime.host().log();
    if (log.spilled() > 0)
        out << jsonObject({{QStringLiteral("olderEntries"), qint64(log.spilled())},
                           {QStringLiteral("logFile"), log.spillFile()}})
            << '\n';
    for (const LogEntry& e : log.entries())
        out << jsonObject({{QStringLiteral("level"), e.level},
                           {QStringLiteral("app"), e.app},
                           {QStringLiteral("source"), e.source},
                           {QStringLiteral("title"), e.title},
                           {QStringLiteral("text"), e.text}})
            << '\n';
}

} // namespace

int runHeadless(HostRuntime& runtime, const HostOptions& options, QTextStream& out)
{
    // Nobody answers a modal window here: each is closed as it shows.
    ModalCloser closer(runtime.host().state().log, [](const QString& text) {
        std::cerr << jsonObject({{QStringLiteral("closedModal"), text}}).toStdString() << '\n';
    });
    // Installed before the module loads, so a window the module opens while loading is closed too.
    QCoreApplication::instance()->installEventFilter(&closer);
    printScripts(runtime, options, out);
    printQueries(runtime, options, out);
    if (!options.execs.empty() || options.printLog) {
        try {
            runtime.loadModule(options.modulePath);
        } catch (const Exception& e) {
            out << jsonObject({{QStringLiteral("error"), e.message()}}) << '\n';
            // The log is not printed when loading fails.
            return 1;
        }
        out << jsonObject({{QStringLiteral("initialized"), runtime.initialized()},
                           {QStringLiteral("lastError"), runtime.lastError()}})
            << '\n';
        printExecs(runtime, options, out);
        const std::int32_t released = runtime.releaseModule();
        // Events posted while releasing run before the released count is printed.
        QApplication::processEvents();
        out << jsonObject({{QStringLiteral("releaseInstance"), released}}) << '\n';
    }
    if (options.printLog)
        printLog(runtime, out);
    out.flush();
    return 0;
}

} // namespace cv::host
