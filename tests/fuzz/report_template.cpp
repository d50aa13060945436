// Report templates of the print program: any text parses or is refused with its place,
// and a template that parses renders (or stops at its limits) with a fake database
// whose sections answer rows made from the statement and the bound values.
#include "FuzzInput.h"

#include "host/services/ReportInput.h"
#include "host/services/ReportTemplate.h"

#include "platform/abi/Exception.h"

using namespace cv::host;

namespace {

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
        report.render(input, fakeRows);
    } catch (const cv::Exception&) {
    }
    return 0;
}
