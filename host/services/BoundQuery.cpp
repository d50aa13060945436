/*
 * Runs the host's own SQL statements with named parameters filled by a lookup, plus a bounded
 * variant for report templates. runBoundQuery opens a read-only query, asks the lookup for each
 * parameter and reads the rows, capped by maxRows. runLimitedQuery wraps that call in a Deadline,
 * which installs an SQLite progress handler for as long as it lives. It also asks for one row past
 * the row limit, so an excess can be told apart from an exact fit.
 */
#include "BoundQuery.h"

#include "host/HostDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>

namespace cv::host {

QueryResult runBoundQuery(HostDatabase& database, const QString& sql, const ParameterLookup& lookup,
                          qsizetype maxRows)
{
    db::Query query(&database.connection());
    // The query is marked read-only before the text is set, so a statement that writes is refused
    // before it runs.
    query.setReadOnly(true);
    query.setSql(sql);
    // The lookup is asked once for each parameter the query lists.
    for (db::Parameter& p : query.parameters())
        p.setValue(lookup(p.name));
    query.open();
    return readRows(query.records(), maxRows);
}

namespace {

// Stops the statements of an SQLite connection once its time is up, for as
// long as it lives.
class Deadline {
public:
    // A zero handle, as from a connection of another driver, leaves m_db null, so no handler is
    // installed and the statement is not timed.
    Deadline(std::uintptr_t handle, int milliseconds)
        : m_db(reinterpret_cast<sqlite3*>(handle)),
          m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
        // SQLite calls the handler roughly every 1000 virtual-machine steps, so the deadline is
        // checked only that often.
        if (m_db)
            sqlite3_progress_handler(m_db, 1000, &Deadline::check, this);
    }
    // The handler is removed here, so SQLite never calls back into a destroyed Deadline.
    ~Deadline()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    // Copying is deleted because SQLite holds this object's address as the handler's argument.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    bool passed() const { return m_passed; }

private:
    // A non-zero return makes SQLite interrupt the running statement, and that surfaces as an
    // exception from runBoundQuery. Once the end time is reached, every later check also returns
    // 1.
    static int check(void* self)
    {
        auto* deadline = static_cast<Deadline*>(self);
        deadline->m_passed = std::chrono::steady_clock::now() >= deadline->m_end;
        return deadline->m_passed ? 1 : 0;
    }

    sqlite3* m_db;
    std::chrono::steady_clock::time_point m_end;
    bool m_passed = false;
};

} // namespace

QueryResult runLimitedQuery(HostDatabase& database, const QString& sql,
                            const ParameterLookup& lookup, const QueryLimits& limits)
{
    QueryResult rows;
    {
        // This scope covers both running the statement and reading its rows, and it closes before
        // the row count is checked.
        const Deadline deadline(database.connection().nativeHandle(), limits.milliseconds);
        try {
            // One extra row is requested so that "too many" can be detected. With rows = 10000, up
            // to 10001 are read, and 10001 means the query is refused.
            rows = runBoundQuery(database, sql, lookup, limits.rows + 1);
        } catch (const Exception&) {
            // An exception that arrives while time remains is a real database error and is
            // rethrown unchanged.
            if (!deadline.passed())
                throw;
            // The limit is shown in seconds; 5000 ms prints as 5.
            throw Exception(
                QStringLiteral("报表模板的查询运行超过 %1 秒，已停止。请简化报表格式中的查询。")
                    .arg(limits.milliseconds / 1000.0));
        }
    }
    if (qsizetype(rows.rows.size()) > limits.rows)
        throw Exception(QStringLiteral("报表模板的查询返回超过 %1 "
                                       "行，超出了报表能显示的上限。请在报表格式的查询中限定行数。")
                            .arg(limits.rows));
    return rows;
}

} // namespace cv::host
