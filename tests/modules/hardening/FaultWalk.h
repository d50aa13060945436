// Walks along a command's path (bind, open, edit, save, close, release) as a
// clinician goes it, with the n-th host call failing: what a walk saw, which
// n to walk, and what every walk must show: the process lives (no error
// reaches the event loop), the database is unchanged or fully saved, and the
// user was told when the save did not happen.
#pragma once

#include "ModuleFixture.h"

#include "host/app/GuardedApplication.h"
#include "host/app/ModalCloser.h"
#include "host/demo/DemoDatabase.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace cv::test {

// The tables of the database as sorted lines, with dates, times, save keys
// and the hashes of the documents that carried them masked: two walks that
// saved the same rows at different moments, each with its own key, read the
// same.
inline QString databaseState(host::HostDatabase& database)
{
    static const QRegularExpression time(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?"));
    static const QRegularExpression saveKey(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    static const QRegularExpression documentHash(QStringLiteral("\\b[0-9a-f]{64}\\b"));
    QStringList lines;
    const host::QueryResult tables = database.run(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const auto& table : tables.rows) {
        const QString name = table.at(0).toString();
        for (const auto& row :
             database.run(QStringLiteral("SELECT * FROM \"%1\"").arg(name)).rows) {
            QStringList cells{name};
            for (const QVariant& value : row)
                cells << (value.isNull() ? QStringLiteral("NULL") : value.toString());
            lines << cells.join(u'|')
                         .replace(saveKey, QStringLiteral("<key>"))
                         .replace(documentHash, QStringLiteral("<hash>"))
                         .replace(time, QStringLiteral("<time>"));
        }
    }
    lines.sort();
    return lines.join(u'\n');
}

// The lines of `after` that `before` does not have (and the reverse), for a
// failure message that shows what a walk changed.
inline QString stateDifference(const QString& before, const QString& after)
{
    const QStringList a = before.split(u'\n');
    const QStringList b = after.split(u'\n');
    QStringList out;
    for (const QString& line : b)
        if (!a.contains(line))
            out << QStringLiteral("+ ") + line;
    for (const QString& line : a)
        if (!b.contains(line))
            out << QStringLiteral("- ") + line;
    return out.mid(0, 12).join(u'\n');
}

// What one walk saw.
struct WalkRun {
    std::uint64_t failAt = 0;             // the call made to fail (0: none)
    QString failedCall;                   // its name ("HostApplication::NotifyForm")
    QStringList trace;                    // every counted call in order (when traced)
    std::vector<std::uint64_t> phaseEnds; // calls counted by the end of each phase
    QString state;                        // the database after the walk
    QStringList told;                     // what the user was shown or the host reported
    QStringList escaped;                  // errors that reached the event loop
    QStringList problems; // what the path itself found wrong (a form left open, …)
};

// A command's path: its phases in order, each answering whether the walk
// can go on. Release runs whatever happened before.
struct WalkPath {
    int employee = 0;
    // Runs once the host stands, before the module binds (seams of the host).
    std::function<void()> prepare;
    std::vector<std::pair<QString, std::function<bool()>>> phases;
    std::function<void()> release;
    // Texts the user reads after a save that happened, and after one that
    // did not.
    QStringList successTexts;
    QStringList failureTexts;
};

// The calls to fail: the first and the last call of every distinct
// operation within each phase, then evenly spread calls up to `budget`; every
// call when CV_FAULT_WALK_ALL is set (the full walk, for a script), the one
// CV_FAULT_WALK_AT names when it is set.
inline std::vector<std::uint64_t> injectionPoints(const WalkRun& clean, std::size_t budget)
{
    const auto total = std::uint64_t(clean.trace.size());
    std::set<std::uint64_t> points;
    if (const char* only = std::getenv("CV_FAULT_WALK_AT")) // one point, to look at it
        return {std::uint64_t(std::strtoull(only, nullptr, 10))};
    if (std::getenv("CV_FAULT_WALK_ALL")) {
        for (std::uint64_t n = 1; n <= total; ++n)
            points.insert(n);
        return {points.begin(), points.end()};
    }
    std::uint64_t start = 0;
    for (const std::uint64_t end : clean.phaseEnds) {
        std::map<QString, std::pair<std::uint64_t, std::uint64_t>> seen;
        for (std::uint64_t i = start; i < end && i < total; ++i) {
            auto [it, inserted] = seen.try_emplace(clean.trace[qsizetype(i)], i + 1, i + 1);
            if (!inserted)
                it->second.second = i + 1;
        }
        for (const auto& [name, range] : seen) {
            points.insert(range.first);
            points.insert(range.second);
        }
        start = end;
    }
    for (std::uint64_t step = std::max<std::uint64_t>(1, total / std::max<std::size_t>(1, budget)),
                       n = 1;
         n <= total && points.size() < budget; n += step)
        points.insert(n);
    return {points.begin(), points.end()};
}

// Runs walks of a path on a fixture (a ModuleFixture that befriends it) and
// judges them.
template <class Fixture> class FaultWalker {
public:
    explicit FaultWalker(Fixture& fixture) : m_fixture(fixture) {}

    void setPath(WalkPath path) { m_path = std::move(path); }

    // The database every walk copies: the demo database, built once.
    const QString& templateDatabase()
    {
        if (m_database.isEmpty()) {
            m_database = m_fixture.dir.filePath(QStringLiteral("template.db"));
            host::buildDemoDatabase(m_database);
        }
        return m_database;
    }

    // What the phases do as the host and the user do it.

    // An Execute as the host sends it; a refused command is told through the
    // host's error display (the extension's last error).
    void openCommand(int command, const QString& text = QString())
    {
        WideString value(text);
        std::int32_t result = -1;
        const corvelian::CvStatus status =
            m_fixture.extension->Execute(command, 0, value.inOut(), &result);
        if (status != corvelian::CV_OK || result == corvelian::ResultFailed)
            told(QStringLiteral("命令未打开: ") + m_fixture.lastError());
    }

    // Releases the extension as the host does at its end and lets the closed
    // windows go; a form that outlives it is a problem.
    template <class Form> void releaseModule()
    {
        m_fixture.extension.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (Fixture::template findForm<Form>())
            problem(QStringLiteral("a form outlived the release"));
    }

    void told(const QString& text) { m_told << text; }
    void problem(const QString& text) { m_problems << text; }

    // One walk with the n-th host call failing (0: none).
    WalkRun walk(std::uint64_t n, bool traced = false)
    {
        WalkRun run;
        run.failAt = n;
        m_fixture.TearDown();
        m_fixture.startHost(m_path.employee, templateDatabase());
        if (m_path.prepare)
            m_path.prepare();
        host::FaultInjector& faults = *m_fixture.host().state().faults;
        if (traced)
            faults.setObserver([&run](std::uint64_t, const QString& call) { run.trace << call; });
        auto* app = dynamic_cast<host::GuardedApplication*>(QCoreApplication::instance());
        if (app)
            app->setErrorHandler([&run](const QString& text) { run.escaped << text; });
        m_fixture.messages.clear();
        m_fixture.collectMessages();
        // A modal window the path does not answer is closed as a headless
        // host closes it (a walk never hangs); the user saw it.
        host::ModalCloser closer(m_fixture.host().state().log,
                                 [this](const QString& text) { told(text); });
        QCoreApplication::instance()->installEventFilter(&closer);
        faults.failCall(n);
        bool going = true;
        try {
            m_fixture.bindModule();
        } catch (...) {
            // CreateInstance answers no extension; the host says why.
            run.told << QStringLiteral("模块未载入: ") + ErrorText(std::current_exception());
            going = false;
        }
        for (const auto& [name, phase] : m_path.phases) {
            try {
                going = going && phase();
            } catch (...) {
                // Test code reaching into a form that did not get far.
                problem(name + QStringLiteral(" threw: ") + ErrorText(std::current_exception()));
                going = false;
            }
            run.phaseEnds.push_back(faults.calls());
        }
        m_path.release();
        run.phaseEnds.push_back(faults.calls());
        run.failedCall = faults.failed();
        faults.setObserver(nullptr);
        run.state = databaseState(m_fixture.database());
        run.told << m_fixture.messages;
        for (const host::MessageRequest& message : m_fixture.host().state().messages)
            run.told << message.text;
        run.told << m_told;
        run.problems << m_problems;
        m_told.clear();
        m_problems.clear();
        if (app)
            app->setErrorHandler({});
        return run;
    }

    // Walks every injection point and answers what was wrong, one line each.
    QStringList walkAll(const QString& command, std::size_t budget)
    {
        QString before;
        {
            host::HostDatabase database(
                host::HostDatabase::sqliteConnectionString(templateDatabase()));
            before = databaseState(database);
        }
        const WalkRun clean = walk(0, true);
        QStringList wrong;
        if (clean.state == before || !clean.escaped.isEmpty() || !clean.problems.isEmpty())
            return {QStringLiteral("the walk without a failure did not save cleanly: ") +
                    clean.escaped.join(u' ') + clean.problems.join(u' ') + clean.told.join(u' ')};
        const std::vector<std::uint64_t> points = injectionPoints(clean, budget);
        int saved = 0;
        int unchanged = 0;
        std::set<QString> operations(clean.trace.begin(), clean.trace.end());
        for (const std::uint64_t n : points) {
            const WalkRun run = walk(n);
            const QString verdict = judge(run, before, clean.state);
            if (!verdict.isEmpty())
                wrong << QStringLiteral("n=%1 (%2): %3").arg(n).arg(run.failedCall, verdict);
            (run.state == clean.state ? saved : unchanged) += 1;
        }
        std::cout << "[ FAULTS   ] " << command.toStdString() << ": " << clean.trace.size()
                  << " host calls on the path (" << operations.size() << " operations), "
                  << points.size() << " injection points walked"
                  << (qsizetype(points.size()) < clean.trace.size() ? " (sampled)" : " (all)")
                  << ": " << saved << " saved, " << unchanged << " unchanged, " << wrong.size()
                  << " wrong" << std::endl;
        return wrong;
    }

private:
    QString judge(const WalkRun& run, const QString& before, const QString& saved) const
    {
        QStringList wrong;
        if (!run.escaped.isEmpty())
            wrong << QStringLiteral("an error reached the event loop: ") + run.escaped.join(u' ');
        wrong << run.problems;
        const auto says = [&run](const QStringList& texts) {
            for (const QString& told : run.told)
                for (const QString& text : texts)
                    if (told.startsWith(text))
                        return true;
            return false;
        };
        if (run.state == saved) {
            if (says(m_path.failureTexts))
                wrong << QStringLiteral("saved, but the user read that it failed: ") +
                             run.told.join(u' ');
        } else if (run.state == before) {
            if (says(m_path.successTexts))
                wrong << QStringLiteral("nothing saved, but the user read success: ") +
                             run.told.join(u' ');
            else if (run.told.isEmpty())
                wrong << QStringLiteral("nothing saved and the user was not told");
        } else {
            wrong << QStringLiteral("half saved:\n") + stateDifference(saved, run.state);
        }
        return wrong.join(QStringLiteral("; "));
    }

    Fixture& m_fixture;
    WalkPath m_path;
    QString m_database;
    QStringList m_told;
    QStringList m_problems;
};

} // namespace cv::test
