// Text to numbers: Delphi's Val (StrToInt, StrToInt64) and TextToFloat (StrToFloat).
#include "platform/abi/Exception.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Hex.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace cv::text {
namespace {

// The text up to the first NUL (Delphi reads the string as a null-terminated PChar).
QStringView untilNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}

// The reading position in a text being converted.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    qsizetype pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool at(QChar c) const { return !atEnd() && m_text[m_pos] == c; }
    bool atDigit() const { return !atEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9'; }
    QChar take() { return m_text[m_pos++]; }

    bool skip(QChar c)
    {
        if (!at(c))
            return false;
        ++m_pos;
        return true;
    }

    void skipBlanks()
    {
        while (skip(u' ')) {
        }
    }

    bool atSign() const { return at(u'-') || at(u'+'); }
    // Reads an optional sign: true for "-".
    bool takeSign()
    {
        if (skip(u'-'))
            return true;
        skip(u'+');
        return false;
    }

    // Reads a hexadecimal prefix: "$", "x", "X", "0x" or "0X".
    bool skipHexPrefix()
    {
        if (skip(u'$') || skip(u'x') || skip(u'X'))
            return true;
        if (at(u'0') && m_pos + 1 < m_text.size() &&
            (m_text[m_pos + 1] == u'x' || m_text[m_pos + 1] == u'X')) {
            m_pos += 2;
            return true;
        }
        return false;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// The rest of the text as at least one and at most bits/4 hexadecimal digits: the bits as
// they are, negated after a "-".
std::optional<std::int64_t> hexInteger(Cursor& in, int bits, bool negative)
{
    if (in.atEnd())
        return std::nullopt;
    std::uint64_t value = 0;
    while (!in.atEnd()) {
        const int digit = hexDigitValue(in.take());
        if (digit < 0 || value >> (bits - 4) != 0)
            return std::nullopt;
        value = value << 4 | std::uint64_t(digit);
    }
    if (negative)
        value = std::uint64_t(0) - value;
    return bits == 32 ? std::int64_t(std::int32_t(std::uint32_t(value))) : std::int64_t(value);
}

// The rest of the text as decimal digits within the signed range of `bits` bits.
std::optional<std::int64_t> decimalInteger(Cursor& in, int bits, bool negative)
{
    const std::uint64_t limit = (std::uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
    std::uint64_t value = 0;
    while (!in.atEnd()) {
        if (!in.atDigit())
            return std::nullopt;
        const std::uint64_t digit = in.take().unicode() - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? std::int64_t(std::uint64_t(0) - value) : std::int64_t(value);
}

// Delphi 7's Val for an integer of `bits` bits, 32 (_ValLong) or 64 (_ValInt64): blanks, an
// optional sign, then decimal digits, or a hexadecimal prefix and hexadecimal digits.
// _ValLong takes no sign before a hexadecimal number.
std::optional<std::int64_t> valInteger(const QString& text, int bits)
{
    Cursor in(untilNul(text));
    in.skipBlanks();
    const bool signGiven = in.atSign();
    const bool negative = in.takeSign();
    if (in.atEnd())
        return std::nullopt;
    if ((!signGiven || bits == 64) && in.skipHexPrefix())
        return hexInteger(in, bits, negative);
    return decimalInteger(in, bits, negative);
}

// Appends the decimal digits at the cursor; answers how many.
int takeDigits(Cursor& in, std::string& digits)
{
    int count = 0;
    for (; in.atDigit(); ++count)
        digits += char(in.take().unicode());
    return count;
}

// An optional sign and digits; reading stops once the value reaches 500.
long takeExponent(Cursor& in)
{
    const bool negative = in.takeSign();
    long exponent = 0;
    while (in.atDigit() && exponent < 500)
        exponent = exponent * 10 + (in.take().unicode() - u'0');
    return negative ? -exponent : exponent;
}

// Delphi TextToFloat: blanks, sign, digits, decimal separator and digits (at least one of
// these characters), "E"/"e" with an optional sign and digits (the exponent digits may be
// missing), blanks, end. The number comes back as "[-]<digits>e<exponent>" for strtod.
std::optional<std::string> floatNumberText(QStringView text, QChar decimalSeparator)
{
    Cursor in(text);
    in.skipBlanks();
    std::string number = in.takeSign() ? "-" : "";
    const qsizetype mantissaStart = in.pos();
    std::string digits;
    takeDigits(in, digits);
    const int fractionDigits = in.skip(decimalSeparator) ? takeDigits(in, digits) : 0;
    if (in.pos() == mantissaStart)
        return std::nullopt;
    const long exponent = in.skip(u'E') || in.skip(u'e') ? takeExponent(in) : 0;
    in.skipBlanks();
    if (!in.atEnd())
        return std::nullopt;
    number += digits.empty() ? std::string("0") : digits;
    number += 'e';
    number += std::to_string(exponent - fractionDigits);
    return number;
}

double strtodInCLocale(const std::string& number)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    return strtod_l(number.c_str(), &end, cLocale);
}

} // namespace

std::optional<std::int32_t> tryStrToInt(const QString& text)
{
    if (const auto value = valInteger(text, 32))
        return std::int32_t(*value);
    return std::nullopt;
}

std::int32_t strToInt(const QString& text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    throw Exception(QStringLiteral("'%1'不是有效的整数").arg(text));
}

std::int32_t strToIntDef(const QString& text, std::int32_t defaultValue)
{
    return tryStrToInt(text).value_or(defaultValue);
}

std::optional<std::int64_t> tryStrToInt64(const QString& text)
{
    return valInteger(text, 64);
}

std::int64_t strToInt64(const QString& text)
{
    if (const auto value = tryStrToInt64(text))
        return *value;
    throw Exception(QStringLiteral("'%1'不是有效的整数").arg(text));
}

std::int64_t strToInt64Def(const QString& text, std::int64_t defaultValue)
{
    return tryStrToInt64(text).value_or(defaultValue);
}

std::optional<double> tryStrToFloat(const QString& text)
{
    const auto number = floatNumberText(untilNul(text), formatSettings().decimalSeparator);
    if (!number)
        return std::nullopt;
    const double value = strtodInCLocale(*number);
    if (std::isinf(value))
        return std::nullopt; // overflow; an underflow gives 0 or a denormal, as Delphi does
    return value;
}

double strToFloat(const QString& text)
{
    if (const auto value = tryStrToFloat(text))
        return *value;
    throw Exception(QStringLiteral("'%1'不是有效的数值").arg(text));
}

double strToFloatDef(const QString& text, double defaultValue)
{
    return tryStrToFloat(text).value_or(defaultValue);
}

} // namespace cv::text
