// The table the load benchmarks read: 20 columns (6 integer, 4 real, 8 text
// of 5-30 characters mixed with Chinese, 2 date-time texts), about 10% nulls,
// in a temporary SQLite file. Shared by the SQLite and the ODBC benchmarks so
// that both load the same rows with the same query.
#pragma once

#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace cv {
class MemTable;
}

namespace cv::bench {

inline constexpr int kLoadIntegers = 6, kLoadReals = 4, kLoadTexts = 8, kLoadDates = 2;
inline constexpr int kLoadColumns = kLoadIntegers + kLoadReals + kLoadTexts + kLoadDates;

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// A database file with `rows` generated rows (always the same ones), removed
// again at the end.
class LoadTable {
public:
    explicit LoadTable(int rows);
    ~LoadTable();
    LoadTable(const LoadTable&) = delete;
    LoadTable& operator=(const LoadTable&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    SqliteDb open() const;

private:
    std::filesystem::path m_path;
};

// SELECT of every column, in declaration order.
const std::string& LoadTableSelect();

// The core data module on its own (no host: nothing is logged), connected
// with `connectionString`; the connection is opened here, before anything is
// timed. load() runs LoadTableSelect through OpenSQLToTable.
class ModuleConnection {
public:
    explicit ModuleConnection(const QString& connectionString);
    ~ModuleConnection();
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;

    void load(cv::MemTable& table);

private:
    QString m_select = QString::fromStdString(LoadTableSelect());
};

// Current VmRSS / VmHWM of this process ("VmRSS:", "VmHWM:") in bytes.
std::size_t ProcStatusBytes(const char* key);
// Resets VmHWM to the current resident size.
void ResetPeakRss();

// User and system time, page faults and context switches of one measured
// step, averaged over the iterations: a load's cost in the kernel is the
// memory it touches, and on a shared machine wall time alone misleads.
class CpuSplit {
public:
    explicit CpuSplit(benchmark::State& state) : m_state(state)
    {
        getrusage(RUSAGE_SELF, &m_start);
    }
    ~CpuSplit();
    CpuSplit(const CpuSplit&) = delete;
    CpuSplit& operator=(const CpuSplit&) = delete;

private:
    void add(const char* name, double value);

    benchmark::State& m_state;
    rusage m_start{};
};

} // namespace cv::bench
