// The answer of the host's script package: "$SQL" as hexadecimal code page 936 and the
// parameter values as name=value lines. Any answer gives a statement with its
// parameters bound, or a clear refusal; the statement is never run here.
#include "FuzzInput.h"

#include "data/ReportQuery.h"

#include "platform/abi/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString answer = cv::fuzz::text(data, size);
    cv::db::Query query(nullptr);
    try {
        cv::data::Report_Query::PrepareScriptQuery(query, answer);
        cv::fuzz::require(false, "a query without a connection does not open");
    } catch (const cv::Exception&) {
    }
    const cv::text::NameValueList lines = cv::text::NameValueList::fromText(answer);
    for (const cv::db::Parameter& p : query.parameters())
        cv::fuzz::require(p.value.toString() == lines.value(p.name) && !p.value.isNull(),
                          "each parameter holds the line of its name");
    return 0;
}
