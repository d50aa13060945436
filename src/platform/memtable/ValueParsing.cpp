// Parsing of values written as text, and the date arithmetic of stored
// date-times (milliseconds since 1970-01-01 of the wall-clock time).
#include "FieldValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cv {
namespace {

// Stored date-times are days since 1970-01-01 times this, plus the time of day.
constexpr std::int64_t kMsPerDay = 86'400'000;
// QDate's Julian day number of 1970-01-01: an integer, unlike the astronomical Julian day, which
// starts at noon.
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;

std::string_view trimmed(std::string_view s)
{
    // Leading spaces and tabs go, trailing ones along with CR and LF; a leading newline stays and
    // makes the parse fail.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // Years count from March so the leap day falls at the end; 1970-01-01 gives y 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years so the era stays right before year 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
}

unsigned daysInMonth(int y, unsigned m)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Divisible by 4 but not by 100, or by 400; m must be 1 to 12, which isDate checks before
    // calling.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Years count from 1 as in Delphi's EncodeDate (there is no year 0).
bool isDate(int y, int m, int d)
{
    // The checks on m come first and short-circuit, so daysInMonth never indexes its table out of
    // range.
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && unsigned(d) <= daysInMonth(y, unsigned(m));
}

bool isClock(int h, int mi, int sec)
{
    // Only upper bounds: callers build h, mi and sec from digits, so they are never negative.
    return h <= 23 && mi <= 59 && sec <= 59;
}

std::int64_t clockMsecs(int h, int mi, int sec, int ms)
{
    // 01:02:03.004 gives ((1×60+2)×60+3)×1000+4 = 3,723,004.
    return ((std::int64_t(h) * 60 + mi) * 60 + sec) * 1000 + ms;
}

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int count, int& out)
{
    // On failure pos and out are left as they were.
    if (pos + std::size_t(count) > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[pos + std::size_t(i)];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += std::size_t(count);
    out = v;
    return true;
}

// "HH:MM[:SS[.zzz…]]" from pos to the end of s.
std::optional<std::int64_t> parseClock(std::string_view s, std::size_t pos)
{
    int h = 0, mi = 0, sec = 0, ms = 0;
    // Hours and minutes need exactly two digits each, so "8:30" is rejected.
    if (!readDigits(s, pos, 2, h) || pos >= s.size() || s[pos++] != ':' ||
        !readDigits(s, pos, 2, mi))
        return std::nullopt;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readDigits(s, pos, 2, sec))
            return std::nullopt;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
            ++pos;
            // Fraction digits weigh 100, 10 and 1 ms; from the fourth on scale is 0, so ".1239"
            // gives 123 ms, truncated, and ".5" gives 500.
            int scale = 100;
            const std::size_t start = pos;
            for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
                ms += (s[pos] - '0') * scale;
                scale /= 10;
            }
            // A separator with no digits after it, as in "12:00:00.", is rejected.
            if (pos == start)
                return std::nullopt;
        }
    }
    // The clock must run to the end of the string, so any trailing text fails.
    if (pos != s.size() || !isClock(h, mi, sec))
        return std::nullopt;
    return clockMsecs(h, mi, sec, ms);
}
} // namespace

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars takes no leading '+', so it is removed here; the whole text must be
    // consumed, so "12abc" fails, and an out-of-range value returns an error code.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<double> parseReal(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "inf" and "nan", which the isfinite check turns away.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseMoney(std::string_view text)
{
    text = trimmed(text);
    std::string_view s = text;
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    constexpr std::uint64_t kLimit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t v = 0;
    std::size_t pos = 0;
    int decimals = 0;
    bool any = false, point = false, roundUp = false;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        // Only the first '.' is a decimal point; a second one stops the loop and sends the text to
        // the fallback, where parseReal rejects it too.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        // Past four decimals only the fifth digit counts, rounding half away from zero once the
        // sign is applied; later digits are dropped, so "12.34567" reads 123456 and rounds up to
        // 123457.
        if (point && decimals >= 4) {
            if (decimals++ == 4)
                roundUp = c >= '5';
            continue;
        }
        decimals += point ? 1 : 0;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Checks that v × 10 + digit stays within int64 max before computing it.
        if (v > (kLimit - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    // Text that is not plain digits with at most one point, such as "1e3", or that has no digits,
    // is read as a double and scaled, rounding to nearest.
    if (pos != s.size() || !any) {
        // Exponent forms and the like: go through double.
        const auto d = parseReal(text);
        if (!d || std::fabs(*d) * double(kMoneyScale) > 9.2e18)
            return std::nullopt;
        return std::int64_t(std::round(*d * double(kMoneyScale)));
    }
    // Pads to exactly four decimals: "-1.5" reads 15 with one decimal, becomes 15000 and then
    // -15000.
    for (int i = std::min(decimals, 4); i < 4; ++i) {
        if (v > kLimit / 10)
            return std::nullopt;
        v *= 10;
    }
    v += roundUp ? 1 : 0;
    // The rounding increment can push v past the limit.
    if (v > kLimit)
        return std::nullopt;
    return negative ? -std::int64_t(v) : std::int64_t(v);
}

namespace {

// The layout SQLite's date functions write, "YYYY-MM-DD HH:MM:SS" with an
// optional ".mmm": the bulk of a large load, read without the general steps.
// Anything else, valid or not, is left to the general parser.
// A plain flag and an out value rather than an optional: it is called for
// every date-time cell, and the optional went through memory on its way out.
bool parseCanonicalDateTime(std::string_view s, std::int64_t& out)
{
    // Only length 19, or 23 with '.' at index 19, qualifies; nothing is trimmed here, so padded
    // text goes to the general parser.
    if (s.size() != 19 && (s.size() != 23 || s[19] != '.'))
        return false;
    const char* p = s.data();
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return false;
    // The digits are checked together at the end, without a branch each.
    bool notDigit = false;
    auto digit = [&](int i) {
        // Characters below '0' wrap to large unsigned values, so v > 9 catches non-digits on both
        // sides with one comparison.
        const unsigned v = unsigned(std::uint8_t(p[i])) - '0';
        notDigit |= v > 9;
        return int(v);
    };
    auto number = [&](int i, int count) {
        int v = 0;
        for (int k = 0; k < count; ++k)
            v = v * 10 + digit(i + k);
        return v;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    const int h = number(11, 2), mi = number(14, 2), sec = number(17, 2);
    const int ms = s.size() == 23 ? number(20, 3) : 0;
    // Fields are computed before notDigit is checked and are used only once it is false.
    if (notDigit || !isDate(y, m, d) || !isClock(h, mi, sec))
        return false;
    out = daysFromCivil(y, unsigned(m), unsigned(d)) * kMsPerDay + clockMsecs(h, mi, sec, ms);
    return true;
}

} // namespace

std::optional<std::int64_t> parseDateTime(std::string_view text)
{
    if (std::int64_t canonical = 0; parseCanonicalDateTime(text, canonical))
        return canonical;
    const std::string_view s = trimmed(text);
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0;
    if (!readDigits(s, pos, 4, y) || pos >= s.size() || (s[pos] != '-' && s[pos] != '/'))
        return std::nullopt;
    // The second separator must match the first, so mixing '-' and '/' fails.
    const char sep = s[pos++];
    if (!readDigits(s, pos, 2, m) || pos >= s.size() || s[pos++] != sep ||
        !readDigits(s, pos, 2, d))
        return std::nullopt;
    if (!isDate(y, m, d))
        return std::nullopt;
    const std::int64_t day = daysFromCivil(y, unsigned(m), unsigned(d)) * kMsPerDay;
    // A date alone stands for midnight of that day.
    if (pos == s.size())
        return day;
    // Date and time may be joined by a space or 'T'; the clock must then run to the end.
    if (s[pos] != ' ' && s[pos] != 'T')
        return std::nullopt;
    const auto clock = parseClock(s, pos + 1);
    return clock ? std::optional(day + *clock) : std::nullopt;
}

std::optional<std::int64_t> parseTime(std::string_view text)
{
    const std::string_view s = trimmed(text);
    // A bare clock is tried first; otherwise the time of day of a full date-time is taken.
    if (auto clock = parseClock(s, 0))
        return clock;
    const auto full = parseDateTime(s);
    return full ? std::optional(timeOfDay(*full)) : std::nullopt;
}

std::optional<bool> parseBoolean(std::string_view text)
{
    const QString s = QString::fromUtf8(trimmed(text).data(), qsizetype(trimmed(text).size()));
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Anything else is read as a number: "0" and "0.0" give false, "2" gives true; parseReal trims
    // again itself.
    if (const auto v = parseReal(text))
        return *v != 0.0;
    return std::nullopt;
}

std::int64_t dateToMsecs(QDate d)
{
    return (d.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay;
}

std::int64_t dateTimeToMsecs(const QDateTime& dt)
{
    return dateToMsecs(dt.date()) + dt.time().msecsSinceStartOfDay();
}

std::int64_t floorToDay(std::int64_t ms)
{
    // Floors toward negative infinity: -1 ms gives 0 − 1 = −1 day, i.e. −86,400,000, where plain
    // division would give 0.
    const std::int64_t days = ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
    return days * kMsPerDay;
}

std::int64_t timeOfDay(std::int64_t ms)
{
    // Always between 0 and 86,399,999; -1 ms gives 86,399,999.
    return ms - floorToDay(ms);
}

QDate msecsToDate(std::int64_t ms)
{
    // Flooring first maps a pre-1970 instant to the day it falls in rather than the day after.
    return QDate::fromJulianDay(floorToDay(ms) / kMsPerDay + kUnixEpochJulianDay);
}

QTime msecsToTime(std::int64_t msOfDay)
{
    // timeOfDay accepts a full date-time too and brings the value into int range for the cast.
    return QTime::fromMSecsSinceStartOfDay(int(timeOfDay(msOfDay)));
}

QDateTime msecsToDateTime(std::int64_t ms)
{
    return QDateTime(msecsToDate(ms), msecsToTime(ms));
}
} // namespace cv
