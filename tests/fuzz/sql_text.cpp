// Statement text: the segments cover the text in order, parameters are the named
// references found, and the positional rewrite has one marker per reference.
#include "FuzzInput.h"

#include "platform/db/SqlText.h"

using namespace cv::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString sql = cv::fuzz::text(data, size);
    const std::vector<SqlSegment> segments = splitSql(sql);
    qsizetype at = 0;
    int references = 0;
    for (const SqlSegment& s : segments) {
        cv::fuzz::require(s.position == at && s.length > 0, "segments follow each other");
        at += s.length;
        if (s.kind == SqlSegment::Kind::Parameter) {
            ++references;
            cv::fuzz::require(s.length > 1 && sql[s.position] == u':', "a parameter is :name");
        }
    }
    cv::fuzz::require(at == sql.size(), "segments cover the text");
    const QStringList names = parameterNames(sql);
    cv::fuzz::require(names.size() <= references, "names come from references");
    QStringList order;
    toPositionalMarkers(sql, order);
    cv::fuzz::require(order.size() == references, "one marker per reference");
    return 0;
}
