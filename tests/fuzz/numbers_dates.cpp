// Numbers and dates read from text (Delphi's StrToInt/StrToInt64/StrToFloat and the
// memory table's value parsing) and FormatDateTime with any format: a value or a clear
// refusal, and what was read reads again from its own text.
#include "FuzzInput.h"

#include "platform/abi/Exception.h"
#include "platform/memtable/FieldValue.h"
#include "platform/text/FormatSettings.h"

#include <cmath>
#include <string>

using namespace cv::text;

namespace {

// Each tryStr* form gives an empty optional when the text is not a number. A value it does give
// must read back unchanged from its own decimal text; for example, a result of 42 must come back
// from "42".
void delphiNumbers(const QString& text)
{
    if (const auto i = tryStrToInt(text))
        cv::fuzz::require(strToInt(QString::number(*i)) == *i, "StrToInt reads its own text");
    if (const auto i = tryStrToInt64(text))
        cv::fuzz::require(strToInt64(QString::number(*i)) == *i, "StrToInt64 reads its own text");
    // A float that is read must be finite, and floatToText must then format it without fault.
    if (const auto d = tryStrToFloat(text)) {
        cv::fuzz::require(std::isfinite(*d), "StrToFloat gives a finite value");
        floatToText(*d);
    }
    // strToFloat is the throwing form; a cv::Exception is its refusal of text that does not parse.
    try {
        strToFloat(text);
    } catch (const cv::Exception&) {
    }
}

void tableValues(const QByteArray& utf8)
{
    // The view points into the caller's utf8 bytes, which stay alive for the whole call.
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    if (const auto i = cv::parseInteger(text))
        cv::fuzz::require(cv::parseInteger(std::to_string(*i)) == *i, "integer reads its own text");
    cv::parseReal(text);
    cv::parseMoney(text);
    cv::parseBoolean(text);
    // parseDateTime answers milliseconds. Only a count that maps to a valid QDateTime is written
    // out with millisecond precision and parsed again, and the result must be the same count.
    if (const auto ms = cv::parseDateTime(text)) {
        const QDateTime dt = cv::msecsToDateTime(*ms);
        if (dt.isValid()) {
            const QByteArray again = dt.toString(u"yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
            cv::fuzz::require(cv::parseDateTime(std::string_view(again.constData(),
                                                                 std::size_t(again.size()))) == *ms,
                              "a date-time reads its own text");
        }
    }
    // 86'400'000 ms is one day, so a time must lie in 0 to 86,399,999.
    if (const auto ms = cv::parseTime(text))
        cv::fuzz::require(*ms >= 0 && *ms < 86'400'000, "a time lies within a day");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 2);
    delphiNumbers(parts[0]);
    tableValues(parts[0].toUtf8());
    // A leap-day date and a nonzero value in every time unit give each format letter something to
    // print.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 9, 7));
    formatDateTime(parts[1], when);
    // A null date and time check that formatting an invalid value still returns.
    formatDateTime(parts[1], QDate(), QTime());
    return 0;
}
