// cv_xml_rows, the table-valued function the demo procedures read save documents with:
// any document and path give rows or a statement error.
#include "FuzzInput.h"

#include "platform/abi/Exception.h"
#include "platform/db/SqliteFunctions.h"

#include <sqlite3.h>

namespace {

// Opens one in-memory database on first use and registers the module's SQLite functions,
// cv_xml_rows among them. It is shared by every run and never closed.
sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        cv::db::registerSqliteFunctions(handle);
        return handle;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 2);
    const QByteArray xml = parts[0].toUtf8();
    const QByteArray path = parts[1].isEmpty() ? QByteArray("//*") : parts[1].toUtf8();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database(),
                       "SELECT ord, name, attrs, text, json_valid(attrs) FROM cv_xml_rows(?1, ?2)",
                       -1, &statement, nullptr);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length binds embedded NULs as
    // well.
    sqlite3_bind_text(statement, 1, xml.constData(), int(xml.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    std::int64_t expected = 1;
    // The loop ends on SQLITE_DONE or on any error, so a document or path the function refuses
    // ends it with no rows checked.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // ord must number rows 1, 2, 3… without gaps, and column 4, json_valid(attrs), must be 1.
        cv::fuzz::require(sqlite3_column_int64(statement, 0) == expected++, "ord counts from 1");
        cv::fuzz::require(sqlite3_column_int(statement, 4) == 1, "attrs is valid JSON");
    }
    // Releasing the statement leaves nothing open on the shared database for the next run.
    sqlite3_finalize(statement);
    return 0;
}
