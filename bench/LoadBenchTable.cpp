/*
 * Generates the load benchmarks' SQLite table and the probes that measure their steps. LoadTable
 * writes a per-process file and fills it in one transaction from a fixed-seed generator, so every
 * run reads the same rows. LoadTableSelect reads the same columns in the same order.
 * ModuleConnection starts the core data module on a connection string and opens the connection
 * with a count query. CpuSplit and the /proc helpers report CPU time, page faults, context
 * switches and resident memory around a timed step.
 */
#include "LoadBenchTable.h"

#include "data/TCoreDM.h"
#include "platform/abi/Exception.h"
#include "platform/memtable/MemTable.h"
#include "shell/TCvApplication.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

namespace cv::bench {

namespace {

struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

void check(int rc, sqlite3* db)
{
    // SQLITE_DONE and SQLITE_ROW count as success, so the result of sqlite3_step can be checked
    // here as well as that of prepare, open or exec.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw cv::Exception(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

// Names columns by kind letter and index in the order integer, real, text, date ("i0, …, i5, r0,
// …, d1"); with types, each name is followed by its declared type. CREATE TABLE and the SELECT
// both come from this list, so they share one order.
std::string columnList(bool withTypes)
{
    std::string out;
    auto add = [&](const char* prefix, int n, const char* type) {
        for (int i = 0; i < n; ++i) {
            out += (out.empty() ? "" : ", ") + std::string(prefix) + std::to_string(i);
            if (withTypes)
                out += std::string(" ") + type;
        }
    };
    add("i", kLoadIntegers, "INTEGER");
    add("r", kLoadReals, "REAL");
    add("t", kLoadTexts, "TEXT");
    add("d", kLoadDates, "DATETIME");
    return out;
}

class DataGenerator {
public:
    // A one-in-ten draw, giving about 10% nulls in each column.
    bool isNull() { return std::uniform_int_distribution(0, 9)(m_rng) == 0; }
    std::int64_t integer()
    {
        return std::uniform_int_distribution<std::int64_t>(0, 2'000'000)(m_rng);
    }
    double real() { return std::uniform_real_distribution(0.0, 10'000.0)(m_rng); }

    std::string text()
    {
        // Each text joins 5 to 30 pieces drawn from all 17 entries, so its byte length varies with
        // how many multi-byte pieces it gets.
        static const char* const kPieces[] = {"阿", "莫", "西", "林", "胶", "囊", "片", "注", "射",
                                              "液", "a",  "b",  "X",  "1",  "2",  " ",  "mg"};
        const int n = std::uniform_int_distribution(5, 30)(m_rng);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += kPieces[std::uniform_int_distribution(0, 16)(m_rng)];
        return s;
    }

    std::string dateTime()
    {
        char buf[32];
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(m_rng); };
        // Years 10–29 after "20" give 2010–2029; days stop at 28, so every month and day pair is a
        // valid date.
        std::snprintf(buf, sizeof buf, "20%02d-%02d-%02d %02d:%02d:%02d.%03d", pick(10, 29),
                      pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59),
                      pick(0, 999));
        return buf;
    }

private:
    // Fixed seed: the same row values on every run and in every process.
    std::mt19937_64 m_rng{20240305};
};

Stmt prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    return Stmt(s);
}

void fillDatabase(sqlite3* db, int rows)
{
    check(sqlite3_exec(db, ("CREATE TABLE t(" + columnList(true) + ")").c_str(), nullptr, nullptr,
                       nullptr),
          db);
    // One transaction around all inserts; in SQLite's autocommit mode each row would otherwise
    // commit on its own.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    std::string placeholders = "?";
    for (int i = 1; i < kLoadColumns; ++i)
        placeholders += ",?";
    Stmt insert = prepare(db, ("INSERT INTO t VALUES(" + placeholders + ")").c_str());
    DataGenerator gen;
    for (int r = 0; r < rows; ++r) {
        sqlite3_stmt* s = insert.get();
        for (int c = 0; c < kLoadColumns; ++c) {
            // Bind positions are 1-based while columns are 0-based. A column's kind follows the
            // list order: 0–5 integer, 6–9 real, 10–17 text, 18–19 date.
            const int p = c + 1;
            if (gen.isNull())
                sqlite3_bind_null(s, p);
            else if (c < kLoadIntegers)
                sqlite3_bind_int64(s, p, gen.integer());
            else if (c < kLoadIntegers + kLoadReals)
                sqlite3_bind_double(s, p, gen.real());
            else if (c < kLoadIntegers + kLoadReals + kLoadTexts)
                sqlite3_bind_text(s, p, gen.text().c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(s, p, gen.dateTime().c_str(), -1, SQLITE_TRANSIENT);
        }
        check(sqlite3_step(s), db);
        // Reset lets the one prepared insert run again; every column is bound anew for each row.
        sqlite3_reset(s);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

} // namespace

// The process id keeps benchmarks running side by side off each other's files.
LoadTable::LoadTable(int rows)
    : m_path(std::filesystem::temp_directory_path() /
             ("cv_loadbench_" + std::to_string(getpid()) + "_" + std::to_string(rows) + ".db"))
{
    // Removes any leftover file at this path first, so CREATE TABLE does not meet an existing
    // table.
    std::filesystem::remove(m_path);
    SqliteDb db = open();
    fillDatabase(db.get(), rows);
}

LoadTable::~LoadTable()
{
    std::filesystem::remove(m_path);
}

SqliteDb LoadTable::open() const
{
    sqlite3* raw = nullptr;
    // The handle is wrapped before rc is checked, so it is closed even when opening fails and
    // check throws.
    const int rc = sqlite3_open(m_path.c_str(), &raw);
    SqliteDb db(raw);
    check(rc, raw);
    return db;
}

const std::string& LoadTableSelect()
{
    static const std::string select = "SELECT " + columnList(false) + " FROM t";
    return select;
}

// Scans "key value kB" lines; "VmRSS: 123456 kB" gives 126418944 bytes. Returns 0 when the key is
// absent.
std::size_t ProcStatusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string k;
    std::size_t kb = 0;
    while (in >> k) {
        if (k == key && in >> kb)
            return kb * 1024;
        // Skips the rest of the line, including the unit, up to 4096 characters.
        in.ignore(4096, '\n');
    }
    return 0;
}

// Writing 5 to clear_refs resets the peak.
void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

namespace {

double milliseconds(const timeval& t)
{
    // Converts a timeval to milliseconds: 2 s and 500000 µs give 2500.
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

} // namespace

// Takes usage again at scope end and adds the differences from construction, so a CpuSplit must be
// scoped around exactly the measured step.
CpuSplit::~CpuSplit()
{
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    add("user_ms", milliseconds(end.ru_utime) - milliseconds(m_start.ru_utime));
    add("sys_ms", milliseconds(end.ru_stime) - milliseconds(m_start.ru_stime));
    add("page_faults", double(end.ru_minflt - m_start.ru_minflt));
    // Waits (voluntary) against preemptions by other processes (involuntary):
    // tells a slow step from a crowded machine.
    add("waits", double(end.ru_nvcsw - m_start.ru_nvcsw));
    add("preempted", double(end.ru_nivcsw - m_start.ru_nivcsw));
}

void CpuSplit::add(const char* name, double value)
{
    benchmark::Counter& counter = m_state.counters[name];
    counter.value += value;
    // Values from every CpuSplit in the run are summed, and kAvgIterations divides the sum by the
    // iteration count, so each counter reports a per-iteration average.
    counter.flags = benchmark::Counter::kAvgIterations;
}

ModuleConnection::ModuleConnection(const QString& connectionString)
{
    cv::shell::TCvApplication::createInstance();
    // The stage must start before any CoreDM() call; the destructor stops it before destroying the
    // application instance.
    cv::data::CoreDMStage(cv::shell::StageStart);
    cv::data::CoreDM()->ADOConnection1().setConnectionString(connectionString);
    cv::MemTable table;
    // A first OpenSQLToTable here opens the connection, so no timed load pays for opening it.
    cv::data::CoreDM()->OpenSQLToTable(table, QStringLiteral("SELECT count(*) FROM t"));
}

ModuleConnection::~ModuleConnection()
{
    cv::data::CoreDMStage(cv::shell::StageStop);
    cv::shell::TCvApplication::destroyInstance();
}

void ModuleConnection::load(cv::MemTable& table)
{
    cv::data::CoreDM()->OpenSQLToTable(table, m_select);
}

} // namespace cv::bench
