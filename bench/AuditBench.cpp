// The audit window's five-minute refresh of a large report while the
// pharmacist has ticked rows, against the bare grid over the same query
// (BM_BareGridOpen): the report rerun through the host's script package, the
// list rebuilt, the read-only rule applied and the ticks put back.
#include "AuditBenchData.h"
#include "BareGridOpen.h"
#include "StepTimes.h"

#include "library/ModuleWiring.h"
#include "modules/rx_audit/TfrmDoctorRxAudit.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "host/app/HostRuntime.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/WideString.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace cv::bench {

namespace {

// Report id located in the form's report list before btn14 is triggered; AuditBenchData clears
// this report's parameters, so it asks for none.
constexpr int kEditableReport = 1661;

// The module in process on a reference host, the audit window open on the
// report with `ticked` rows ticked.
class AuditWindow {
public:
    // Starts a host runtime on databasePath, wires the module to it and runs Execute(3, ...) on
    // the case package, then looks for a TfrmDoctorRxAudit among all widgets. If none is found it
    // returns with form() null, which every benchmark checks before timing. Otherwise it sizes the
    // window, locates the report, triggers btn14 and ticks `ticked` rows spread over kbm_G0.
    AuditWindow(const QString& databasePath, int ticked)
    {
        host::HostOptions options;
        options.databasePath = databasePath;
        options.user = 1011;
        m_runtime = std::make_unique<host::HostRuntime>(options);
        // The application instance must exist before WireModule and BindHost reach it through
        // CvApp(); the destructor undoes these steps in the reverse order.
        shell::TCvApplication::createInstance();
        library::WireModule(shell::CvApp());
        shell::CvApp().BindHost(m_runtime->host().application().get());
        m_extension = ComPtr<corvelian::ICVExtention>(library::CreateCasePackage().get());
        WideString text;
        std::int32_t result = 0;
        // The form is looked for only after Execute returns; its text and result outputs are not
        // read here.
        m_extension->Execute(3, 0, text.inOut(), &result);
        // If several audit forms exist, the last one in allWidgets() order is kept.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* form = qobject_cast<modules::TfrmDoctorRxAudit*>(widget))
                m_form = form;
        if (!m_form)
            return;
        m_form->setWindowState(Qt::WindowNoState);
        // Same size as the plain grid in the limit benchmarks below, so both paint the same area.
        m_form->resize(1460, 688);
        m_form->kbmReportList().locate(QStringLiteral("ID"), kEditableReport);
        m_form->findChild<QAction*>(QStringLiteral("btn14"))->trigger();
        MemTable& list = m_form->kbm_G0();
        // The step spreads the ticks evenly: 20000 records and 500 ticks give step 40, so
        // positions 1, 41, 81, …, 19961 are ticked. With fewer records than ticks the step is 1
        // and the loop stops at the last record; with no ticks nothing is ticked.
        const int step = std::max(1, list.recordCount() / std::max(1, ticked));
        for (int i = 0; i < ticked && i * step < list.recordCount(); ++i) {
            list.moveTo(i * step + 1);
            // Each tick goes through edit, setValue and post, so it is stored in kbm_G0 where
            // ticked() later reads it.
            list.edit();
            list.setValue(QStringLiteral("FCheck"), 1);
            list.post();
        }
        // Lets posted events run so the window has settled before the first timed refresh.
        QApplication::processEvents();
    }

    // Teardown runs in reverse of the constructor: the extension and the runtime go before the
    // application instance, and the module is unwired last.
    ~AuditWindow()
    {
        m_extension.reset();
        m_runtime.reset();
        shell::TCvApplication::destroyInstance();
        library::UnwireModule();
    }

    AuditWindow(const AuditWindow&) = delete;
    AuditWindow& operator=(const AuditWindow&) = delete;

    modules::TfrmDoctorRxAudit* form() const { return m_form; }

    // Emits the refresh timer's timeout directly rather than waiting out its interval, then drains
    // posted events so work queued by the refresh finishes inside the timed step.
    void fireTimer()
    {
        QMetaObject::invokeMethod(m_form->findChild<QTimer*>(QStringLiteral("tmrRefresh")),
                                  "timeout");
        QApplication::processEvents();
    }

    // Statements the module has run so far (each logged before it runs).
    int statements() const
    {
        // Counts entries with either of the two statement titles over the whole log; callers
        // compare two readings to learn how many ran in between.
        int n = 0;
        for (const host::LogEntry& entry : m_runtime->host().log().entries())
            n += entry.title == QStringLiteral("SQL执行") ||
                 entry.title == QStringLiteral("执行详情");
        return n;
    }

    // Scans every row of kbm_G0 for FCheck equal to 1; run before and after timing to show the
    // refresh put the ticks back.
    int ticked()
    {
        MemTable& list = m_form->kbm_G0();
        const int check = list.fieldIndex(QStringLiteral("FCheck"));
        int n = 0;
        for (int row = 0; row < list.recordCount(); ++row)
            n += list.valueAt(row, check).toInt() == 1;
        return n;
    }

private:
    std::unique_ptr<host::HostRuntime> m_runtime;
    ComPtr<corvelian::ICVExtention> m_extension;
    modules::TfrmDoctorRxAudit* m_form = nullptr;
};

// Nothing is timed unless the window opened with exactly `records` rows and 500 ticks. Afterwards
// the benchmark requires at least one logged statement per fired timer, with the same rows and
// ticks as before.
void BM_AuditRefresh(benchmark::State& state)
{
    const int records = int(state.range(0));
    constexpr int kTicked = 500;
    AuditWindow window(AuditBenchDatabase(records), kTicked);
    if (!window.form() || window.form()->kbm_G0().recordCount() != records ||
        window.ticked() != kTicked) {
        state.SkipWithError("the audit window did not open on the report");
        return;
    }
    const int before = window.statements();
    for (auto _ : state)
        window.fireTimer();
    // With 10 iterations, the log must grow by 10 or more entries; otherwise some timer tick
    // refreshed nothing.
    if (window.statements() - before < int(state.iterations()))
        state.SkipWithError("a tick did not refresh the list");
    if (window.form()->kbm_G0().recordCount() != records || window.ticked() != kTicked)
        state.SkipWithError("the refresh lost rows or ticks");
    // Items are rows, so the reported rate reads as rows refreshed per second.
    state.SetItemsProcessed(state.iterations() * records);
}

// Lets unique_ptr close the connection on every path out of the benchmark.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The limit of the refresh: the same report's statement in a plain grid that
// stays open, as the audit window does, on a connection kept open.
void BM_BareGridOpenAudit(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString path = AuditBenchDatabase(records);
    const QByteArray sql = AuditReportSql(path).toUtf8();
    sqlite3* raw = nullptr;
    // A read-only connection held across all iterations, so only the statement and the grid are
    // timed.
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    QTableView view;
    view.resize(1460, 688);
    for (auto _ : state) {
        if (BareGridOpen(view, db.get(), sql.constData()) != records)
            state.SkipWithError("row count mismatch");
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// The refresh and the plain grid's reload in turns in one loop: their ratio
// as counters.
void BM_AuditRefreshPair(benchmark::State& state)
{
    const int records = int(state.range(0));
    constexpr int kTicked = 500;
    const QString path = AuditBenchDatabase(records);
    AuditWindow window(path, kTicked);
    // Unlike BM_AuditRefresh, the ticks are not checked before timing; they are checked once after
    // the turns.
    if (!window.form() || window.form()->kbm_G0().recordCount() != records) {
        state.SkipWithError("the audit window did not open on the report");
        return;
    }
    const QByteArray sql = AuditReportSql(path).toUtf8();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    QTableView view;
    view.resize(1460, 688);
    // One untimed load first, so the view already shows a painted model when the turns begin, as
    // the audit list does before its refresh.
    BareGridOpen(view, db.get(), sql.constData());
    // Stays true only while every timed plain-grid load returns the full row count; the trailing
    // && keeps an earlier mismatch from being overwritten by a later match.
    bool whole = true;
    runInTurns(
        state, "refresh",
        [&](StepTimes& limit) {
            limit.add(
                [&] { whole = BareGridOpen(view, db.get(), sql.constData()) == records && whole; });
        },
        [&](StepTimes& refresh) { refresh.add([&] { window.fireTimer(); }); });
    if (!whole || window.form()->kbm_G0().recordCount() != records || window.ticked() != kTicked)
        state.SkipWithError("a list lost rows or ticks");
}

} // namespace

} // namespace cv::bench

BENCHMARK(cv::bench::BM_AuditRefresh)
    ->Name("BM_AuditRefresh")
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond);
// Listed as BM_BareGridOpen/20000 beside the medication list's BM_BareGridOpen/10000.
BENCHMARK(cv::bench::BM_BareGridOpenAudit)
    ->Name("BM_BareGridOpen")
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond);
// Fixed at 8 iterations; each one runs both a plain-grid reload and a refresh.
BENCHMARK(cv::bench::BM_AuditRefreshPair)
    ->Name("BM_AuditRefreshPair")
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
