// Loading a query result over ODBC into an in-memory table through the core
// data module, against the floor set by the SQLite ODBC driver itself: a bare
// unixODBC loop over the same query and file that binds every column to
// locals and fetches row arrays (the fastest plain code we found; a loop of
// SQLGetData calls per cell, or bound columns one row at a time, came out
// slower).
//
// The table: see LoadBenchTable.h.
#include "LoadBenchTable.h"
#include "StepTimes.h"
#include "platform/memtable/MemTable.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace cv::bench;

constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

bool driverMissing(benchmark::State& state)
{
    if (std::filesystem::exists(kSqliteOdbcDriver))
        return false;
    state.SkipWithError("the SQLite ODBC driver (libsqliteodbc) is not installed");
    return true;
}

class OdbcHandle {
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle)))
            m_handle = SQL_NULL_HANDLE;
    }
    ~OdbcHandle()
    {
        if (m_handle)
            SQLFreeHandle(m_type, m_handle);
    }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    SQLHANDLE get() const { return m_handle; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

std::string odbcConnectionString(const LoadTable& file)
{
    return std::string("DRIVER={") + kSqliteOdbcDriver + "};Database=" + file.path().string() + ";";
}

// Columns bound column-wise to arrays of kBlock rows.
constexpr SQLULEN kBlock = 256;
constexpr SQLLEN kTextWidth = 256; // the texts are at most 30 characters, 90 bytes

struct BoundColumns {
    std::vector<SQLBIGINT> integers = std::vector<SQLBIGINT>(kLoadIntegers * kBlock);
    std::vector<SQLDOUBLE> reals = std::vector<SQLDOUBLE>(kLoadReals * kBlock);
    std::vector<SQLCHAR> texts = std::vector<SQLCHAR>(kLoadTexts * kBlock * kTextWidth);
    std::vector<SQL_TIMESTAMP_STRUCT> dates =
        std::vector<SQL_TIMESTAMP_STRUCT>(kLoadDates * kBlock);
    std::vector<SQLLEN> indicators = std::vector<SQLLEN>(kLoadColumns * kBlock);

    void bind(SQLHSTMT stmt)
    {
        for (int c = 0; c < kLoadColumns; ++c) {
            SQLLEN* ind = &indicators[std::size_t(c) * kBlock];
            const auto col = SQLUSMALLINT(c + 1);
            if (c < kLoadIntegers)
                SQLBindCol(stmt, col, SQL_C_SBIGINT, &integers[std::size_t(c) * kBlock], 0, ind);
            else if (int r = c - kLoadIntegers; r < kLoadReals)
                SQLBindCol(stmt, col, SQL_C_DOUBLE, &reals[std::size_t(r) * kBlock], 0, ind);
            else if (int t = r - kLoadReals; t < kLoadTexts)
                SQLBindCol(stmt, col, SQL_C_CHAR, &texts[std::size_t(t) * kBlock * kTextWidth],
                           kTextWidth, ind);
            else
                SQLBindCol(stmt, col, SQL_C_TYPE_TIMESTAMP,
                           &dates[std::size_t(t - kLoadTexts) * kBlock],
                           sizeof(SQL_TIMESTAMP_STRUCT), ind);
        }
    }
};

// What the bare loop read, kept so that the reading is not optimised away.
struct LimitSums {
    std::int64_t rows = 0, integers = 0;
    double reals = 0;
    std::size_t textBytes = 0;
    bool truncated = false;
    bool failed = false;
};

// One load: runs the query, reads every row and frees the statement.
LimitSums readAllRows(SQLHDBC dbc, BoundColumns& bound, std::string& select)
{
    LimitSums sums;
    OdbcHandle stmt(SQL_HANDLE_STMT, dbc);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    bound.bind(stmt.get());
    if (!SQL_SUCCEEDED(
            SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(select.data()), SQL_NTS))) {
        sums.failed = true;
        return sums;
    }
    constexpr int kFirstText = kLoadIntegers + kLoadReals, kFirstDate = kFirstText + kLoadTexts;
    while (SQL_SUCCEEDED(SQLFetch(stmt.get()))) {
        sums.rows += std::int64_t(fetched);
        for (int c = 0; c < kLoadColumns; ++c) {
            const SQLLEN* ind = &bound.indicators[std::size_t(c) * kBlock];
            for (SQLULEN r = 0; r < fetched; ++r) {
                if (ind[r] == SQL_NULL_DATA)
                    continue;
                if (c < kLoadIntegers) {
                    sums.integers += bound.integers[std::size_t(c) * kBlock + r];
                } else if (c < kFirstText) {
                    sums.reals += bound.reals[std::size_t(c - kLoadIntegers) * kBlock + r];
                } else if (c < kFirstDate) {
                    sums.textBytes += std::size_t(ind[r]);
                    sums.truncated = sums.truncated || ind[r] >= kTextWidth;
                } else {
                    const auto& ts = bound.dates[std::size_t(c - kFirstDate) * kBlock + r];
                    sums.integers += ts.year + ts.month + ts.day + ts.hour + ts.minute + ts.second +
                                     std::int64_t(ts.fraction);
                }
            }
        }
    }
    return sums;
}

// The bare loop's connection to the table's file.
class BareConnection {
public:
    explicit BareConnection(const LoadTable& file)
    {
        std::string connection = odbcConnectionString(file);
        m_connected = SQL_SUCCEEDED(
            SQLDriverConnect(m_dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~BareConnection()
    {
        if (m_connected)
            SQLDisconnect(m_dbc.get());
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    bool connected() const { return m_connected; }
    // One load of the table; true when every row was read whole.
    bool load(std::int64_t rows)
    {
        const LimitSums sums = readAllRows(m_dbc.get(), m_bound, m_select);
        benchmark::DoNotOptimize(sums);
        return !sums.failed && sums.rows == rows && !sums.truncated;
    }

private:
    // ODBC 3 is declared before the connection is allocated.
    static SQLHANDLE odbc3(const OdbcHandle& env)
    {
        SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
        return env.get();
    }

    OdbcHandle m_env{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
    OdbcHandle m_dbc{SQL_HANDLE_DBC, odbc3(m_env)};
    bool m_connected = false;
    std::string m_select = LoadTableSelect();
    BoundColumns m_bound;
};

// The core data module connected through an ADO connection string for the
// SQLite ODBC driver to the table's file.
QString odbcConnection(const LoadTable& file)
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DRIVER={%1};Database=%2;\"")
        .arg(QLatin1String(kSqliteOdbcDriver), QString::fromStdString(file.path().string()));
}

void BM_OdbcLoadLimit(benchmark::State& state)
{
    if (driverMissing(state))
        return;
    const LoadTable file{int(state.range(0))};
    BareConnection connection(file);
    if (!connection.connected()) {
        state.SkipWithError("cannot connect through the SQLite ODBC driver");
        return;
    }
    for (auto _ : state) {
        bool whole = false;
        {
            const CpuSplit split(state);
            whole = connection.load(state.range(0));
        }
        if (!whole)
            state.SkipWithError("the bare loop did not read every row whole");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The module's own path over ODBC: the statement through the core data
// module's OpenSQLToTable.
void BM_OpenSQLToTableOdbc(benchmark::State& state)
{
    if (driverMissing(state))
        return;
    const auto rows = state.range(0);
    const LoadTable file{int(rows)};
    ModuleConnection module(odbcConnection(file));
    cv::MemTable table;
    std::size_t tableBytes = 0;
    std::size_t peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.close(); // its memory stays for the reload, as when a list is refreshed
        ResetPeakRss();
        const std::size_t rssBefore = ProcStatusBytes("VmRSS:");
        state.ResumeTiming();

        {
            const CpuSplit split(state);
            module.load(table);
        }

        state.PauseTiming();
        if (table.recordCount() != rows)
            state.SkipWithError("row count mismatch");
        tableBytes = table.memoryUsage();
        peakGrowth = std::max(peakGrowth, ProcStatusBytes("VmHWM:") - rssBefore);
        state.ResumeTiming();
    }
    table.close();
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["bytes_per_row"] = double(tableBytes) / double(rows);
    state.counters["peak_rss_growth_per_row"] = double(peakGrowth) / double(rows);
}

// Both loads in one loop, taking turns which goes first, so that the load
// of a shared machine falls on both alike: the ratio of the module's load to
// the bare loop's, in wall time and in CPU time.
void BM_OdbcLoadPair(benchmark::State& state)
{
    if (driverMissing(state))
        return;
    const auto rows = state.range(0);
    const LoadTable file{int(rows)};
    BareConnection bare(file);
    ModuleConnection module(odbcConnection(file));
    cv::MemTable table;
    bool whole = bare.connected();
    // The SQLite driver frees some four million small blocks as a result
    // closes, and glibc tidies its heap up at a later large free, which would
    // fall into whichever step comes next. Each step starts on a settled heap,
    // untimed, so that neither side pays for the other's.
    runInTurns(
        state, "load",
        [&](StepTimes& limit) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
            limit.add([&] { whole = bare.load(rows) && whole; });
        },
        [&](StepTimes& load) {
            state.PauseTiming();
            table.close();
            malloc_trim(0);
            state.ResumeTiming();
            load.add([&] { module.load(table); });
            whole = whole && table.recordCount() == rows;
        });
    if (!whole)
        state.SkipWithError("a load did not read every row");
}

} // namespace

BENCHMARK(BM_OdbcLoadLimit)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenSQLToTableOdbc)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OdbcLoadPair)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(4);
