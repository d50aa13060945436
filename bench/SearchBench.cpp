// The search window's typed search over a catalogue of 50,000 drugs. The
// module opens the host's search window for its drug search (as a drug
// cell does); each text typed into the window's box is then searched as it
// is once the typing pauses: the first page of rows fetched, the grid
// refilled and painted (BM_DrugSearchTyping: "A", "AM", "AMX", "AMXL";
// BM_DrugSearchAll: the box emptied, the whole catalogue's first page). The
// limit of each is the same statement bound to the same texts, its first
// page read by a bare sqlite3 loop into a plain grid of the same size that
// stays open (BM_DrugSearchLimit).
#include "BareGridOpen.h"
#include "ModuleInProcess.h"
#include "StepTimes.h"

#include "library/ModuleWiring.h"
#include "services/TCVDataPicker.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "host/HostDatabase.h"
#include "host/app/HostRuntime.h"
#include "host/demo/DemoDatabase.h"
#include "host/services/SearchDialog.h"

#include "platform/abi/ComPtr.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cv::bench {

namespace {

constexpr int kDrugSearch = 16820;
constexpr int kPage = host::SearchDialog::kPageRows + 1;
// The grid of the search window and of its limit, the same on both sides.
constexpr QSize kGridSize(620, 320);

// Keystrokes measured, each after the box held `before` (set unmeasured
// when not empty).
struct Keystrokes {
    std::string before;
    std::vector<std::string> texts;
};
const Keystrokes kTyping = {"", {"A", "AM", "AMX", "AMXL"}};
const Keystrokes kEmptied = {"AMXL", {""}};

void exec(host::HostDatabase& database, const QString& sql)
{
    db::Query query(&database.connection(), false);
    query.setSql(sql);
    query.execSql();
}

// The demo database with its drug catalogue grown to `drugs` rows. Names are
// four to six syllables out of twenty, their pinyin initials alongside, so
// that typed initials narrow the list as they do in a real catalogue
// ("A" a twentieth of it, "AM" a tenth of that, and so on).
QString DrugCatalogue(int drugs)
{
    const QString path = QDir::temp().filePath(QStringLiteral("cv_searchbench_%1.db").arg(drugs));
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    host::buildDemoDatabase(building);
    {
        host::HostDatabase database(host::HostDatabase::sqliteConnectionString(building));
        const int existing =
            database.run(QStringLiteral("SELECT count(*) FROM BBY1")).rows.at(0).at(0).toInt();
        exec(database,
             QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                 "k AS (SELECT i, i % 20 AS a, (i / 20) % 20 AS b, (i / 400 + 7) % 20 AS c, "
                 "(i / 8000 + 14) % 20 AS d, (i * 7) % 20 AS e, (i * 13) % 20 AS f, i % 3 AS g, "
                 "'阿莫西林头孢注射用胶囊片钠美罗培南盐酸万' AS hz, "
                 "'AMXLTBZSYJNPNMLPNYSW' AS py FROM n) "
                 "INSERT INTO BBY1 (BBY02, BBY03, BBY05, BBY06, BBY08, BBY09, BBY10, BBY11, "
                 "BBY12, BBY15) "
                 "SELECT printf('YP%06d', i), "
                 "substr(py, 1 + a, 1) || substr(py, 1 + b, 1) || substr(py, 1 + c, 1) || "
                 "substr(py, 1 + d, 1) || CASE WHEN g > 0 THEN substr(py, 1 + e, 1) ELSE '' END "
                 "|| CASE WHEN g > 1 THEN substr(py, 1 + f, 1) ELSE '' END, "
                 "substr(hz, 1 + a, 1) || substr(hz, 1 + b, 1) || substr(hz, 1 + c, 1) || "
                 "substr(hz, 1 + d, 1) || CASE WHEN g > 0 THEN substr(hz, 1 + e, 1) ELSE '' END "
                 "|| CASE WHEN g > 1 THEN substr(hz, 1 + f, 1) ELSE '' END, "
                 "printf('%d.%dg*%d粒', 1 + i % 5, i % 10, 6 * (1 + i % 4)), "
                 "CASE g WHEN 0 THEN '盒' WHEN 1 THEN '支' ELSE '瓶' END, 'g', 1 + i % 3, "
                 "'tid', 0.5 + i % 500, i % 3 FROM k")
                 .arg(drugs - existing));
    }
    QFile::rename(building, path);
    return path;
}

QString SearchSql(const QString& databasePath)
{
    host::HostDatabase database(host::HostDatabase::sqliteConnectionString(databasePath));
    return database
        .run(QStringLiteral("SELECT body FROM cv_searches WHERE id = %1").arg(kDrugSearch))
        .rows.at(0)
        .at(0)
        .toString();
}

// Opens the drug search on `text` in the module's host and runs `typing` on
// the shown window in place of a person; the window is cancelled afterwards.
void search(ModuleInProcess& module, const QString& text,
            const std::function<void(host::SearchDialog&)>& typing)
{
    auto& context = module.runtime().services().context;
    context->searchChooser = [&](host::SearchDialog& dialog) {
        dialog.show();
        dialog.grid()->setFixedSize(kGridSize);
        QApplication::processEvents();
        typing(dialog);
        return int(QDialog::Rejected);
    };
    services::SearchRequest request;
    request.script = kDrugSearch;
    request.searchText = text;
    services::DataPicker().Execute(request);
    context->searchChooser = nullptr;
}

void typeInSearchWindow(benchmark::State& state, const Keystrokes& keystrokes)
{
    ModuleInProcess module(DrugCatalogue(int(state.range(0))));
    std::int64_t rows = 0;
    bool searched = false;
    search(module, QString::fromStdString(keystrokes.texts.back()),
           [&](host::SearchDialog& dialog) {
               searched = dialog.errorText().isEmpty();
               for (auto _ : state) {
                   if (!keystrokes.before.empty()) {
                       state.PauseTiming();
                       dialog.setSearchText(QString::fromStdString(keystrokes.before));
                       state.ResumeTiming();
                   }
                   for (const std::string& text : keystrokes.texts) {
                       // The search a keystroke runs once the typing pauses.
                       dialog.setSearchText(QString::fromStdString(text));
                       benchmark::DoNotOptimize(dialog.grid()->grab()); // the first page, painted
                       rows += dialog.rowCount();
                   }
               }
           });
    if (!searched)
        state.SkipWithError("the search window did not search");
    state.SetItemsProcessed(state.iterations() * std::int64_t(keystrokes.texts.size()));
    state.counters["rows_per_keystroke"] =
        double(rows) / double(std::max<std::int64_t>(1, state.iterations() *
                                                            std::int64_t(keystrokes.texts.size())));
}

void BM_DrugSearchTyping(benchmark::State& state)
{
    typeInSearchWindow(state, kTyping);
}

void BM_DrugSearchAll(benchmark::State& state)
{
    typeInSearchWindow(state, kEmptied);
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The limit: the search's own statement, :SearchText bound to each text in
// turn, its first page read (the window's page and the row that tells
// whether there are more) into a plain grid of the same size kept open.
void drugSearchLimit(benchmark::State& state, const Keystrokes& keystrokes)
{
    const QString path = DrugCatalogue(int(state.range(0)));
    const QByteArray sql = SearchSql(path).toUtf8();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    QTableView view;
    view.setFixedSize(kGridSize);
    std::int64_t rows = 0;
    for (auto _ : state) {
        if (!keystrokes.before.empty()) {
            state.PauseTiming();
            const BoundText before{":SearchText", keystrokes.before};
            BareGridOpen(view, db.get(), sql.constData(), {&before, 1}, kPage);
            state.ResumeTiming();
        }
        for (const std::string& text : keystrokes.texts) {
            const BoundText searchText{":SearchText", text};
            rows += BareGridOpen(view, db.get(), sql.constData(), {&searchText, 1}, kPage);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(keystrokes.texts.size()));
    state.counters["rows_per_keystroke"] =
        double(rows) / double(std::max<std::int64_t>(1, state.iterations() *
                                                            std::int64_t(keystrokes.texts.size())));
}

void BM_DrugSearchLimitTyping(benchmark::State& state)
{
    drugSearchLimit(state, kTyping);
}

void BM_DrugSearchLimitAll(benchmark::State& state)
{
    drugSearchLimit(state, kEmptied);
}

// The typed keystrokes in the search window and in the limit's grid, in
// turns in one loop: their ratio as counters.
void BM_DrugSearchPair(benchmark::State& state)
{
    const QString path = DrugCatalogue(int(state.range(0)));
    const QByteArray sql = SearchSql(path).toUtf8();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    QTableView view;
    view.setFixedSize(kGridSize);
    ModuleInProcess module(path);
    std::int64_t limitRows = 0, moduleRows = 0;
    bool searched = false;
    search(module, QString::fromStdString(kTyping.texts.back()), [&](host::SearchDialog& dialog) {
        searched = dialog.errorText().isEmpty();
        runInTurns(
            state, "search",
            [&](StepTimes& limit) {
                limit.add([&] {
                    for (const std::string& text : kTyping.texts) {
                        const BoundText searchText{":SearchText", text};
                        // The window lists a page; the row beyond it tells there are more.
                        limitRows += std::min(
                            BareGridOpen(view, db.get(), sql.constData(), {&searchText, 1}, kPage),
                            host::SearchDialog::kPageRows);
                    }
                });
            },
            [&](StepTimes& typing) {
                typing.add([&] {
                    for (const std::string& text : kTyping.texts) {
                        dialog.setSearchText(QString::fromStdString(text));
                        benchmark::DoNotOptimize(dialog.grid()->grab());
                        moduleRows += dialog.rowCount();
                    }
                });
            });
    });
    if (!searched)
        state.SkipWithError("the search window did not search");
    else if (limitRows != moduleRows)
        state.SkipWithError("the window and the limit listed different rows");
}

} // namespace

} // namespace cv::bench

BENCHMARK(cv::bench::BM_DrugSearchTyping)
    ->Name("BM_DrugSearchTyping")
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cv::bench::BM_DrugSearchLimitTyping)
    ->Name("BM_DrugSearchLimit/typing")
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cv::bench::BM_DrugSearchAll)
    ->Name("BM_DrugSearchAll")
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cv::bench::BM_DrugSearchLimitAll)
    ->Name("BM_DrugSearchLimit/all")
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cv::bench::BM_DrugSearchPair)
    ->Name("BM_DrugSearchPair")
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
