// Opening command 1 in approval mode on a demo database with N pending
// applications, until the window can paint its first page
// (BM_MedicationFormOpen), against the floor of a plain QTableView over the
// same query read by a bare sqlite3 loop (BM_BareGridOpen). And the pending
// list reloaded ("待审批") while the form is shown, model reset and repaint
// included (BM_MedicationListReload), against the plain grid reloaded in
// place (BM_BareGridReload).
#include "BareGridOpen.h"
#include "ModuleInProcess.h"
#include "StepTimes.h"

#include "library/ModuleWiring.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "host/app/HostRuntime.h"
#include "host/demo/DemoDatabase.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/db/SqliteFunctions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace cv;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

Db openDatabase(const std::filesystem::path& path)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.c_str(), &raw);
    Db db(raw);
    if (rc != SQLITE_OK)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(raw)));
    // The demo's tables check their rows with the driver's functions.
    db::registerSqliteFunctions(raw);
    return db;
}

void exec(sqlite3* db, const std::string& sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

std::string scalarText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::string text;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
}

// A demo database whose pending applications number `pending`, built once
// per size and removed at exit.
class PendingDemo {
public:
    explicit PendingDemo(int pending)
        : m_path(std::filesystem::temp_directory_path() /
                 ("cv_medication_bench_" + std::to_string(pending) + ".db"))
    {
        host::buildDemoDatabase(QString::fromStdString(m_path.string()));
        Db db = openDatabase(m_path);
        exec(db.get(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(pending) +
                 " - (SELECT count(*) FROM VDZ1 WHERE VDZ17 = 0)) "
                 "INSERT INTO VDZ1 (ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ16, VDZ17, VDZ18, "
                 "VDZ19, VDZ20, BCE01, BCE03) "
                 "SELECT 2, 1 + i % 40, 1 + i % 40, 1 + i % 41, "
                 "datetime('now', 'localtime', printf('-%d minutes', i)), 3 + i % 5, "
                 "'术后重症感染，请审批', 0, 1.5, '支', 1.5, 1002, '李娜' FROM n");
        m_pendingSql = scalarText(db.get(), "SELECT body FROM cv_scripts WHERE id = 16822");
    }
    ~PendingDemo() { std::filesystem::remove(m_path); }
    PendingDemo(const PendingDemo&) = delete;
    PendingDemo& operator=(const PendingDemo&) = delete;

    static const PendingDemo& of(int pending)
    {
        static std::map<int, std::unique_ptr<PendingDemo>> built;
        std::unique_ptr<PendingDemo>& demo = built[pending];
        if (!demo)
            demo = std::make_unique<PendingDemo>(pending);
        return *demo;
    }

    const std::filesystem::path& path() const { return m_path; }
    // Host script 16822, the list approval mode opens with.
    const std::string& pendingSql() const { return m_pendingSql; }

private:
    std::filesystem::path m_path;
    std::string m_pendingSql;
};

// The size a module form opens at: maximized on the screen.
QSize formSize()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

void closeForm(QWidget* form)
{
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Command 1 opened in approval mode and painted once: its list and the
// "待审批" button that reloads it; nullopt when the form did not open so.
struct ApprovalList {
    QWidget* form;
    QTableView* grid;
    QAction* pending;
};

std::optional<ApprovalList> openApprovalList(bench::ModuleInProcess& module)
{
    QWidget* form = module.open(1, QStringLiteral("frm_DoctorMedicationApply"));
    auto* grid = form->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    auto* pending = form->findChild<QAction*>(QStringLiteral("dxBarButton7"));
    if (!grid || !pending || !pending->isVisible())
        return std::nullopt;
    form->grab();
    return ApprovalList{form, grid, pending};
}

void BM_MedicationFormOpen(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    bench::ModuleInProcess module(QString::fromStdString(demo.path().string()));
    int rows = 0;
    for (auto _ : state) {
        QWidget* form = module.open(1, QStringLiteral("frm_DoctorMedicationApply"));
        benchmark::DoNotOptimize(form->grab());
        state.PauseTiming();
        rows = form->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"))
                   ->model()
                   ->rowCount();
        closeForm(form);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MedicationFormOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

// The limit of opening command 1: the same pending list in a plain grid of
// the form's size, created anew each time as the form is.
void BM_BareGridOpen(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    Db db = openDatabase(demo.path());
    int rows = 0;
    for (auto _ : state) {
        QTableView view;
        view.resize(formSize());
        rows = bench::BareGridOpen(view, db.get(), demo.pendingSql().c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareGridOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MedicationListReload(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    bench::ModuleInProcess module(QString::fromStdString(demo.path().string()));
    const std::optional<ApprovalList> list = openApprovalList(module);
    if (!list) {
        state.SkipWithError("the form did not open in approval mode");
        return;
    }
    for (auto _ : state) {
        list->pending->trigger();
        benchmark::DoNotOptimize(list->form->grab());
    }
    const int rows = list->grid->model()->rowCount();
    if (!list->form->isVisible() || rows != state.range(0))
        state.SkipWithError("the reload did not list every pending application");
    closeForm(list->form);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MedicationListReload)->Arg(10000)->Unit(benchmark::kMillisecond);

// The limit of the reload: the same pending list in one plain grid of the
// form's size that stays shown, its model replaced each time.
void BM_BareGridReload(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    Db db = openDatabase(demo.path());
    QTableView view;
    view.resize(formSize());
    int rows = 0;
    for (auto _ : state)
        rows = bench::BareGridOpen(view, db.get(), demo.pendingSql().c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareGridReload)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opening command 1 and the plain grid in turns in one loop, on one file:
// their ratio as counters. Each is timed from nothing to its first page
// painted; closing the form and freeing the view are not timed.
void BM_FormOpenPair(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    bench::ModuleInProcess module(QString::fromStdString(demo.path().string()));
    Db db = openDatabase(demo.path());
    bool listed = true;
    runInTurns(
        state, "form",
        [&](StepTimes& limit) {
            std::unique_ptr<QTableView> view;
            limit.add([&] {
                view = std::make_unique<QTableView>();
                view->resize(formSize());
                listed = bench::BareGridOpen(*view, db.get(), demo.pendingSql().c_str()) ==
                             state.range(0) &&
                         listed;
            });
        },
        [&](StepTimes& form) {
            QWidget* window = nullptr;
            form.add([&] {
                window = module.open(1, QStringLiteral("frm_DoctorMedicationApply"));
                benchmark::DoNotOptimize(window->grab());
            });
            auto* grid = window->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"));
            listed = listed && grid && grid->model()->rowCount() == state.range(0);
            closeForm(window);
        });
    if (!listed)
        state.SkipWithError("a grid did not list every pending application");
}
BENCHMARK(BM_FormOpenPair)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(8);

// The pending list reloaded in the shown form and the plain grid reloaded in
// place, in turns in one loop.
void BM_ListReloadPair(benchmark::State& state)
{
    const PendingDemo& demo = PendingDemo::of(int(state.range(0)));
    bench::ModuleInProcess module(QString::fromStdString(demo.path().string()));
    const std::optional<ApprovalList> list = openApprovalList(module);
    if (!list) {
        state.SkipWithError("the form did not open in approval mode");
        return;
    }
    Db db = openDatabase(demo.path());
    QTableView view;
    view.resize(formSize());
    bench::BareGridOpen(view, db.get(), demo.pendingSql().c_str());
    runInTurns(
        state, "reload",
        [&](StepTimes& limit) {
            limit.add([&] { bench::BareGridOpen(view, db.get(), demo.pendingSql().c_str()); });
        },
        [&](StepTimes& reload) {
            reload.add([&] {
                list->pending->trigger();
                benchmark::DoNotOptimize(list->form->grab());
            });
        });
    if (!list->form->isVisible() || list->grid->model()->rowCount() != state.range(0))
        state.SkipWithError("the reload did not list every pending application");
    closeForm(list->form);
}
BENCHMARK(BM_ListReloadPair)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
