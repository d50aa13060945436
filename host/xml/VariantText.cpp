/*
 * Appends the attribute text of a variant to a UTF-8 string, switching on its type tag. Integers
 * go through std::to_chars, floats and currency through their own formatters, dates through
 * std::chrono's civil calendar, and strings through UTF-8 conversion. A type with no case leaves
 * the switch and is refused with an exception, and so is a date outside years 100 to 9999.
 */
#include "VariantText.h"

#include "Utf16.h"

#include "platform/abi/Exception.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace cv::host {

namespace {

template <class T> void appendNumber(std::string& out, T value)
{
    // 32 characters hold any 64-bit integer in decimal with its sign.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class T> void appendFloat(std::string& out, T value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) {
        out += '0'; // also for -0
        return;
    }
    const T magnitude = std::fabs(value);
    // Inside the range fixed notation still gives the shortest round-trip digits, so 0.5 gives
    // "0.5". Outside it the shortest form switches to exponent notation, so 1e-7 gives "1e-07".
    const bool plain = magnitude >= T(1e-6) && magnitude < T(1e21);
    char buffer[64];
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Currency is an integer count of ten-thousandths; format it exactly.
void appendCurrency(std::string& out, std::int64_t value)
{
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    if (value < 0)
        out += '-';
    appendNumber(out, magnitude / 10000);
    unsigned fraction = unsigned(magnitude % 10000);
    if (fraction == 0)
        return;
    // The fraction is written as four digits with leading zeros, then trailing zeros are dropped.
    // 120050 gives 12 and fraction 50, so "0050" becomes "005" and the text is "12.005".
    char digits[5] = {char('0' + fraction / 1000), char('0' + fraction / 100 % 10),
                      char('0' + fraction / 10 % 10), char('0' + fraction % 10), 0};
    std::size_t length = 4;
    while (digits[length - 1] == '0')
        --length;
    out += '.';
    out.append(digits, length);
}

// An OLE date counts days from 1899-12-30; the fraction is the time of day,
// also for days before that (-1.25 is 1899-12-29 06:00).
void appendDate(std::string& out, double value)
{
    constexpr std::int64_t kFirstDay = -657434; // 0100-01-01
    constexpr std::int64_t kLastDay = 2958465;  // 9999-12-31
    constexpr std::int64_t kMsPerDay = 86400000;
    // Written as a negated conjunction so that NaN, which fails both comparisons, is refused too.
    if (!(value > double(kFirstDay - 1) && value < double(kLastDay + 1)))
        throw Exception(QStringLiteral("日期值超出范围"), corvelian::CV_E_INVALIDARG);
    // The day is truncated toward zero and the fraction taken as a magnitude. -1.25 gives day -1
    // and ms 0.25 × 86400000 = 21600000, which is 06:00:00.
    std::int64_t day = std::int64_t(std::trunc(value));
    std::int64_t ms = std::llround(std::fabs(value - double(day)) * double(kMsPerDay));
    // Rounding can reach a whole day. 0.9999999999 gives ms 86400000, so the day becomes 1 at
    // 00:00:00.
    if (ms >= kMsPerDay) {
        ++day;
        ms -= kMsPerDay;
    }
    // The carry can push a value just below the upper bound past the last day.
    if (day > kLastDay)
        throw Exception(QStringLiteral("日期值超出范围"), corvelian::CV_E_INVALIDARG);
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day - 25569}}}; // 25569: 1899-12-30 to 1970-01-01
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d",
                               int(date.year()), unsigned(date.month()), unsigned(date.day()),
                               int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60));
    if (ms % 1000)
        length += std::snprintf(buffer + length, sizeof buffer - std::size_t(length), ".%03d",
                                int(ms % 1000));
    out.append(buffer, std::size_t(length));
}

} // namespace

void appendVariantText(std::string& out, const corvelian::CvVariant& value)
{
    using namespace corvelian;
    switch (value.vt) {
    case CV_VT_EMPTY:
    case CV_VT_NULL:
        return;
    case CV_VT_I2:
        return appendNumber(out, value.i2);
    case CV_VT_I4:
        return appendNumber(out, value.i4);
    case CV_VT_I1:
        return appendNumber(out, int(value.i1));
    case CV_VT_UI1:
        return appendNumber(out, unsigned(value.ui1));
    case CV_VT_UI2:
        return appendNumber(out, value.ui2);
    case CV_VT_UI4:
        return appendNumber(out, value.ui4);
    case CV_VT_I8:
        return appendNumber(out, value.i8);
    case CV_VT_UI8:
        return appendNumber(out, value.ui8);
    case CV_VT_R4:
        return appendFloat(out, value.r4);
    case CV_VT_R8:
        return appendFloat(out, value.r8);
    case CV_VT_CY:
        return appendCurrency(out, value.cy);
    case CV_VT_DATE:
        return appendDate(out, value.date);
    case CV_VT_BOOL:
        // Any nonzero boolean writes "1".
        out += value.boolVal ? '1' : '0';
        return;
    case CV_VT_BSTR:
        // A null string appends nothing, the same as empty text.
        return appendUtf8(out, value.bstr);
    }
    throw Exception(QStringLiteral("不支持的变体类型 %1").arg(value.vt), CV_E_INVALIDARG);
}

} // namespace cv::host
