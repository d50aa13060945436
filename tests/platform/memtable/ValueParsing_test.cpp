/*
 * Tests the conversion of text into stored values: dates and times become millisecond counts, and
 * money becomes an integer scaled by 10,000. Each table entry maps input text to the expected
 * result, and an empty optional means the text must be rejected.
 */
#include "platform/memtable/FieldValue.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(ValueParsing, DateTimeTextParsing)
{
    // Builds every expected value with dateTimeToMsecs, so each expectation uses the same epoch as
    // the parser. Omitted time parts default to zero.
    const auto ms = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int z = 0) {
        return dateTimeToMsecs(QDateTime(QDate(y, mo, d), QTime(h, mi, s, z)));
    };
    // The parser trims outer spaces and accepts 'T' or ',' as separators. It truncates fractions
    // rather than rounding them, so ".123456" gives 123 ms and ".1" gives 100 ms. It rejects
    // one-digit month or day fields, invalid calendar days, hour 24 and trailing characters.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2024-03-05", ms(2024, 3, 5)},
        {" 2024-03-05 14:07:09 ", ms(2024, 3, 5, 14, 7, 9)},
        {"2024-03-05T14:07:09.1", ms(2024, 3, 5, 14, 7, 9, 100)},
        {"2024-03-05 14:07:09.123456", ms(2024, 3, 5, 14, 7, 9, 123)},
        {"2024-03-05 14:07", ms(2024, 3, 5, 14, 7)},
        {"2024/03/05", ms(2024, 3, 5)},
        {"1899-12-30", ms(1899, 12, 30)},
        {"2024-02-29", ms(2024, 2, 29)},
        {"2023-02-29", std::nullopt},
        {"0001-01-01", ms(1, 1, 1)},
        {"0000-02-22", std::nullopt}, // no year 0
        {"2024-03-05 24:00:00", std::nullopt},
        {"2024-3-5", std::nullopt},
        {"2024-03-05x", std::nullopt},
        {"", std::nullopt},
        // The layout SQLite writes, with and without milliseconds.
        {"2024-03-05 14:07:09.789", ms(2024, 3, 5, 14, 7, 9, 789)},
        {"2024-03-05 14:07:09", ms(2024, 3, 5, 14, 7, 9)},
        {"2024-03-05 14:07:09,789", ms(2024, 3, 5, 14, 7, 9, 789)},
        {"2023-02-29 10:00:00.000", std::nullopt},
        {"2024-13-05 10:00:00.000", std::nullopt},
        {"2024-03-05 23:60:00.000", std::nullopt},
        {"2024-03-05 10:00:60", std::nullopt},
        {"0000-01-01 10:00:00", std::nullopt},
        {"2024-03-05 10:0a:00", std::nullopt},
        {"2024-03-0/ 10:00:00.000", std::nullopt},
        {"2024-03-05 10:00:00.9\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseDateTime(text), expected);
    }
    // Checks that the zero day 1899-12-30 survives the round trip back to a QDateTime.
    EXPECT_EQ(msecsToDateTime(ms(1899, 12, 30, 6)), QDateTime(QDate(1899, 12, 30), QTime(6, 0)));
    // Gives milliseconds since midnight: 8·3,600,000 + 30·60,000 + 15,000 + 500 = 30,615,500.
    EXPECT_EQ(parseTime("08:30:15.5"), std::optional<std::int64_t>(30'615'500));
}

TEST(ValueParsing, MoneyTextIsExactWithFourDecimals)
{
    // Scales by 10,000 and rounds half away from zero. "-12.34565" is -123,456.5, which becomes
    // -123,457. "12.345649" is 123,456.49, which becomes 123,456. The ".5807" case is exactly
    // INT64_MAX, and one unit more overflows to an empty optional.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0.1", 1'000},
        {"-12.34565", -123'457},
        {"12.345649", 123'456},
        {"7", 70'000},
        {"1e3", 10'000'000},
        {"922337203685477.5807", INT64_MAX},
        {"922337203685477.5808", std::nullopt},
        {"1,5", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseMoney(text), expected);
    }
}
