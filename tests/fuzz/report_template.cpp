// Report templates of the print program: any text parses or is refused with its place,
// and a template that parses renders (or stops at its limits). A section whose statement
// is a SELECT or WITH runs on an in-memory SQLite database under the limits of a preview
// (time and rows, smaller here), and is stopped or refused within them; any other
// statement gets rows made from its text and the bound values.
#include "FuzzInput.h"

#include "host/HostDatabase.h"
#include "host/services/BoundQuery.h"
#include "host/services/ReportInput.h"
#include "host/services/ReportTemplate.h"

#include "platform/abi/Exception.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>

#include <memory>

using namespace cv::host;

namespace {

constexpr QueryLimits kLimits{200, 500};

// Rows from the statement's text: one per character of its first word, a column per
// :name it binds.
QueryResult fakeRows(const QString& sql, const std::function<QVariant(const QString&)>& value)
{
    QueryResult result;
    result.columns = {QStringLiteral("Key"), QStringLiteral("Amount"), QStringLiteral("Bound")};
    const QString word = sql.section(u' ', 0, 0).left(8);
    for (const QChar c : word)
        result.rows.push_back({QString(c), c.unicode() / 7.0, value(QString(c))});
    return result;
}

HostDatabase& database()
{
    static HostDatabase* db = [] {
        auto* opened =
            new HostDatabase(HostDatabase::sqliteConnectionString(QStringLiteral(":memory:")));
        cv::db::Query create(&opened->connection(), false);
        create.setSql(QStringLiteral("CREATE TABLE t(Key TEXT, Amount REAL); "
                                     "INSERT INTO t VALUES ('甲', 1.5), ('乙', NULL), ('<b>', 3)"));
        create.execSql();
        return opened;
    }();
    return *db;
}

QueryResult rowsOf(const QString& sql, const std::function<QVariant(const QString&)>& value)
{
    const QString first = sql.trimmed().section(u' ', 0, 0).toUpper();
    if (first != u"SELECT" && first != u"WITH")
        return fakeRows(sql, value);
    QElapsedTimer timer;
    timer.start();
    try {
        QueryResult rows = runLimitedQuery(database(), sql, value, kLimits);
        cv::fuzz::require(qsizetype(rows.rows.size()) <= kLimits.rows, "at most the row limit");
        return rows;
    } catch (const cv::Exception&) {
        cv::fuzz::require(timer.elapsed() < kLimits.milliseconds + 2000,
                          "a statement is stopped at its time limit");
        throw;
    }
}

} // namespace

// Input: template NUL variables text NUL data lists text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 3);
    ReportTemplate::Input input;
    input.variables = parseReportVariables(parts[1]);
    input.dataLists = decodeDataLists(parts[2]);
    input.dataLists.insert(0, {QStringLiteral("甲"), QStringLiteral("<b>")});
    try {
        const ReportTemplate report = ReportTemplate::parse(parts[0]);
        report.render(input, rowsOf);
    } catch (const cv::Exception&) {
    }
    return 0;
}
