// Loading a query result into an in-memory table through the core data
// module, against the floor set by SQLite itself: a bare sqlite3_step loop that reads every column
// into locals. BM_LoadPair runs both in turns and reports their ratio.
//
// The table: see LoadBenchTable.h.
#include "LoadBenchTable.h"
#include "StepTimes.h"
#include "platform/abi/Exception.h"
#include "platform/memtable/MemTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace cv::bench;

struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

Stmt prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw cv::Exception(QString::fromUtf8(sqlite3_errmsg(db)), 1);
    return Stmt(s);
}

QString sqliteConnection(const LoadTable& file)
{
    return QStringLiteral("Provider=SQLite;Data Source=") +
           QString::fromStdString(file.path().string());
}

// Reads every column of every row into locals, as the limit does.
void readAllRows(sqlite3* db)
{
    Stmt s = prepare(db, LoadTableSelect().c_str());
    std::int64_t isum = 0;
    double rsum = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        for (int c = 0; c < kLoadColumns; ++c) {
            switch (sqlite3_column_type(s.get(), c)) {
            case SQLITE_INTEGER:
                isum += sqlite3_column_int64(s.get(), c);
                break;
            case SQLITE_FLOAT:
                rsum += sqlite3_column_double(s.get(), c);
                break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(s.get(), c);
                benchmark::DoNotOptimize(text);
                bytes += std::size_t(sqlite3_column_bytes(s.get(), c));
                break;
            }
            default:
                break;
            }
        }
    }
    benchmark::DoNotOptimize(isum);
    benchmark::DoNotOptimize(rsum);
    benchmark::DoNotOptimize(bytes);
}

// Like the reload below, every timed pass follows an untimed one.
void BM_LoadLimit(benchmark::State& state)
{
    const LoadTable file{int(state.range(0))};
    SqliteDb db = file.open();
    readAllRows(db.get());
    for (auto _ : state) {
        const CpuSplit split(state);
        readAllRows(db.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The module's own path: the statement through the core data module's
// OpenSQLToTable (execution path, record set, in-memory table), into the
// same table again (a list's reload: the table was loaded once before the
// timed passes, as a list is before it refreshes) or into a new table (a
// first load).
void openSQLToTable(benchmark::State& state, bool fresh)
{
    const auto rows = state.range(0);
    const LoadTable file{int(rows)};
    ModuleConnection module(sqliteConnection(file));
    auto table = std::make_unique<cv::MemTable>();
    if (!fresh)
        module.load(*table); // the list as it stands before its reloads
    std::size_t tableBytes = 0;
    std::size_t peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh)
            table = std::make_unique<cv::MemTable>();
        else
            table->close(); // its memory stays for the reload, as when a list is refreshed
        ResetPeakRss();
        const std::size_t rssBefore = ProcStatusBytes("VmRSS:");
        state.ResumeTiming();
        {
            const CpuSplit split(state);
            module.load(*table);
        }
        state.PauseTiming();
        if (table->recordCount() != rows)
            state.SkipWithError("row count mismatch");
        tableBytes = table->memoryUsage();
        peakGrowth = std::max(peakGrowth, ProcStatusBytes("VmHWM:") - rssBefore);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["bytes_per_row"] = double(tableBytes) / double(rows);
    state.counters["peak_rss_growth_per_row"] = double(peakGrowth) / double(rows);
}

void BM_OpenSQLToTable(benchmark::State& state)
{
    openSQLToTable(state, false);
}

void BM_OpenSQLToTableFresh(benchmark::State& state)
{
    openSQLToTable(state, true);
}

// The bare loop and a reload in turns in one loop, on one file, so that the
// load of a shared machine falls on both alike: their ratio as counters.
void BM_LoadPair(benchmark::State& state)
{
    const auto rows = state.range(0);
    const LoadTable file{int(rows)};
    SqliteDb db = file.open();
    ModuleConnection module(sqliteConnection(file));
    cv::MemTable table;
    readAllRows(db.get());
    module.load(table);
    runInTurns(
        state, "load", [&](StepTimes& limit) { limit.add([&] { readAllRows(db.get()); }); },
        [&](StepTimes& load) {
            table.close();
            load.add([&] { module.load(table); });
            if (table.recordCount() != rows)
                state.SkipWithError("row count mismatch");
        });
    state.counters["bytes_per_row"] = double(table.memoryUsage()) / double(rows);
}

// The bare loop and a first load into a new table, in turns: the table's
// columns grow as the rows arrive. The table is freed outside the timing.
void BM_FirstLoadPair(benchmark::State& state)
{
    const auto rows = state.range(0);
    const LoadTable file{int(rows)};
    SqliteDb db = file.open();
    ModuleConnection module(sqliteConnection(file));
    readAllRows(db.get());
    std::size_t tableBytes = 0;
    runInTurns(
        state, "load", [&](StepTimes& limit) { limit.add([&] { readAllRows(db.get()); }); },
        [&](StepTimes& load) {
            auto table = std::make_unique<cv::MemTable>();
            load.add([&] { module.load(*table); });
            if (table->recordCount() != rows)
                state.SkipWithError("row count mismatch");
            tableBytes = table->memoryUsage();
        });
    state.counters["bytes_per_row"] = double(tableBytes) / double(rows);
}

} // namespace

BENCHMARK(BM_LoadLimit)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSQLToTable)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenSQLToTableFresh)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadPair)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstLoadPair)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
