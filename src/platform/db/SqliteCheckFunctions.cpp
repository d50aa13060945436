/*
 * Registers four SQL functions on a SQLite connection; each returns NULL for a NULL first
 * argument. cv_decimal checks that a value fits a given precision and scale and returns it rounded
 * to that scale, or NULL when it does not fit. cv_sha256 returns the hex SHA-256 of a value's
 * UTF-8 text. The two length functions walk the UTF-8 sequences and weigh each by its byte count.
 * Registration failures are thrown through throwSqliteError.
 */
#include "SqliteCheckFunctions.h"

#include "SqliteStatement.h"

#include <QCryptographicHash>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace cv::db {

namespace {

std::string_view textOf(sqlite3_value* value)
{
    // SQLite renders a number as text here. The byte count is read after the text so that it
    // measures that rendering; a null pointer becomes an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, std::size_t(sqlite3_value_bytes(value)))
                : std::string_view();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct DecimalText {
    std::string_view whole; // without sign and leading zeros
    std::string_view fraction;
    bool valid = false;
};

// "-?digits(.digits)?", nothing else.
DecimalText splitDecimal(std::string_view text)
{
    // Examples: "-007.50" gives whole "7" and fraction "50", and "0.5" gives an empty whole; "5.",
    // ".5", "+1" and "1e3" are invalid.
    DecimalText out;
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
        return out;
    for (const char c : whole)
        if (!isDigit(c))
            return out;
    for (const char c : fraction)
        if (!isDigit(c))
            return out;
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    // A zero integer part takes no digit of the precision.
    out.whole = whole == "0" ? std::string_view() : whole;
    out.fraction = fraction;
    out.valid = true;
    return out;
}

void decimalFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Only integer digits are checked against the text: for precision 5 and scale 2, "123.45"
    // passes (3 ≤ 3) and "1234.5" gives NULL. Extra fraction digits are judged by the rounding
    // test below.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const std::string_view text = textOf(argv[0]);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const DecimalText parts = splitDecimal(text);
    if (!parts.valid || scale < 0 || scale > 15 || precision <= scale || precision > 18 ||
        int(parts.whole.size()) > precision - scale)
        return sqlite3_result_null(context);
    const double value = sqlite3_value_double(argv[0]);
    const double unit = std::pow(10.0, scale);
    const double rounded = std::round(value * unit) / unit;
    // The value must equal itself rounded to the scale, within a relative 1e-9 that absorbs binary
    // error: at scale 2, 1.23 passes and 1.234 (off by 0.004) gives NULL.
    if (std::fabs(value - rounded) > 1e-9 * std::fmax(1.0, std::fabs(value)))
        return sqlite3_result_null(context);
    if (scale == 0)
        return sqlite3_result_int64(context, sqlite3_int64(rounded));
    sqlite3_result_double(context, rounded);
}

void sha256Function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const std::string_view text = textOf(argv[0]);
    // Hashes the bytes of the text form. SQLITE_TRANSIENT makes SQLite copy the hex before `hex`
    // goes out of scope.
    const QByteArray hex =
        QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    sqlite3_result_text64(context, hex.constData(), sqlite3_uint64(hex.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// Bytes a UTF-8 sequence starting with `lead` takes.
int sequenceLength(unsigned char lead)
{
    // Any byte from 0x80 up to 0xDF counts as a two-byte lead.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

template <class Weight>
void lengthFunction(sqlite3_context* context, sqlite3_value* arg, Weight weight)
{
    if (sqlite3_value_type(arg) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const std::string_view text = textOf(arg);
    sqlite3_int64 length = 0;
    // A sequence cut short by the end of the text still counts once, and the loop stops because i
    // passes the size.
    for (std::size_t i = 0; i < text.size();) {
        const int bytes = sequenceLength(static_cast<unsigned char>(text[i]));
        length += weight(bytes);
        i += std::size_t(bytes);
    }
    sqlite3_result_int64(context, length);
}

void ncharLengthFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Four-byte sequences count 2, all others 1, which is the UTF-16 code-unit count: "aé😀" gives
    // 1+1+2 = 4.
    lengthFunction(context, argv[0], [](int bytes) { return bytes == 4 ? 2 : 1; });
}

void charLengthFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // One-byte sequences count 1, two- and three-byte ones 2, four-byte ones 4: "aé😀" gives 1+2+4
    // = 7.
    lengthFunction(context, argv[0], [](int bytes) { return bytes == 1 ? 1 : bytes == 4 ? 4 : 2; });
}

void add(sqlite3* db, const char* name, int arguments,
         void (*function)(sqlite3_context*, int, sqlite3_value**))
{
    // SQLITE_DETERMINISTIC declares that the result depends only on the arguments, which SQLite
    // requires before a function may appear in an index expression.
    const int rc =
        sqlite3_create_function_v2(db, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
}

} // namespace

void registerSqliteCheckFunctions(sqlite3* db)
{
    // Each function takes a fixed number of arguments; a call with any other count fails in SQLite
    // as an unknown function.
    add(db, "cv_decimal", 3, decimalFunction);
    add(db, "cv_sha256", 1, sha256Function);
    add(db, "cv_nchar_length", 1, ncharLengthFunction);
    add(db, "cv_char_length", 1, charLengthFunction);
}

} // namespace cv::db
