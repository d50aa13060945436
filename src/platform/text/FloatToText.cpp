// Floating-point and currency values to text: Delphi's FloatToDecimal and FloatToText.
#include "platform/text/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cv::text {
namespace {

// Delphi TFloatRec: value = 0.d1d2d3... * 10^exponent; no digits for zero.
struct FloatRec {
    // Inf and Nan carry no digits; Inf keeps its sign in negative, while Nan never sets it.
    enum Special { None, Inf, Nan };
    Special special = None;
    bool negative = false;
    // Where the decimal point sits relative to the digits. 123.45 is "12345" with length 5 and
    // exponent 3, and 0.00123 is "123" with exponent -2. Zero has length 0 and exponent 0.
    int exponent = 0;
    int length = 0;
    // Not null-terminated: only the first length chars count. 24 chars hold the 18 digits of a
    // double and the at most 19 digits of a currency quotient.
    char digits[24] = {};
};

// Every double is first expanded to this many significant digits, and only then rounded.
constexpr int kExtendedDigits = 18;

// Runs after rounding, so kept digits never end in '0'. The writers pad with '0' themselves where
// a format needs it.
void stripTrailingZeros(FloatRec& rec)
{
    while (rec.length > 0 && rec.digits[rec.length - 1] == '0')
        --rec.length;
}

// The 18 significant digits of a finite value other than zero, correctly rounded.
FloatRec extendedDigits(double value)
{
    // "d.ddddddddddddddddde+XX"
    char buffer[64];
    // Scientific notation with 17 decimals gives exactly 18 significant digits; for example, 123.0
    // becomes "1.23000000000000000e+02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, kExtendedDigits - 1);
    *result.ptr = '\0';
    FloatRec rec;
    rec.digits[0] = buffer[0];
    // Skips the '.' at buffer[1].
    std::memcpy(rec.digits + 1, buffer + 2, kExtendedDigits - 1);
    rec.length = kExtendedDigits;
    // to_chars puts the point after the first digit and FloatRec puts it before, so the exponent
    // is one more: e+02 becomes 3, for 0.123 × 10^3. The terminator written after the text is what
    // stops strchr and atoi.
    rec.exponent = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
    rec.negative = std::signbit(value);
    return rec;
}

// Adds one to the last kept digit; nines carry over and are dropped.
void roundUp(FloatRec& rec)
{
    // Each pass adds one to the last digit. A nine that overflows is dropped, and the carry moves
    // left. For example, "1999" drops three nines and ends as "2" at the same exponent.
    for (;;) {
        const int k = rec.length - 1;
        // Every digit was a nine: "999" at exponent 2 (99.9) becomes "1" at exponent 3, which is
        // 100.
        if (k < 0) {
            rec.digits[0] = '1';
            rec.length = 1;
            ++rec.exponent;
            return;
        }
        // Incrementing '9' gives ':', which is past '9', so that digit is dropped.
        if (++rec.digits[k] <= '9')
            return;
        rec.length = k;
    }
}

// Keeps the first `kept` digits, rounded half away from zero on the decimal digits.
void roundToDigits(FloatRec& rec, int kept)
{
    if (kept >= kExtendedDigits) {
        stripTrailingZeros(rec);
        return;
    }
    // digits[kept] is the first dropped digit. kept may be 0: for example, 0.6 at 0 decimals
    // (exponent 0, kept 0) sees '6' and becomes "1" at exponent 1.
    const bool up = rec.digits[kept] >= '5';
    rec.length = kept;
    if (up)
        roundUp(rec);
    else
        stripTrailingZeros(rec);
}

// FloatToDecimal for an Extended: 18 significant digits, then rounded to at most
// `precision` significant digits and at most `decimals` digits after the decimal point.
FloatRec extendedToDecimal(double value, int precision, int decimals)
{
    FloatRec rec;
    if (std::isnan(value)) {
        rec.special = FloatRec::Nan;
        return rec;
    }
    if (std::isinf(value)) {
        rec.special = FloatRec::Inf;
        rec.negative = std::signbit(value);
        return rec;
    }
    if (value == 0)
        return rec;
    rec = extendedDigits(value);
    // Counts the digits at or above the decimals-th place after the point. For example, 0.001234
    // (exponent -2) at 4 decimals keeps 2 digits, giving 0.0012. The min stops the sum from
    // overflowing on huge decimals.
    const int kept = rec.exponent + std::min(decimals, 9999);
    // A negative count means the first digit lies past the last kept decimal, so the value rounds
    // to zero.
    if (kept < 0)
        return FloatRec();
    roundToDigits(rec, std::min(kept, precision));
    // Everything was rounded away; clearing the sign keeps "-0" from being written.
    if (rec.length == 0)
        rec.negative = false;
    return rec;
}

// FloatToDecimal for a Currency: exact; at most 4 decimals, fewer rounded half to even.
FloatRec currencyToDecimal(std::int64_t scaled, int decimals)
{
    FloatRec rec;
    if (scaled == 0)
        return rec;
    // Negating in unsigned arithmetic keeps INT64_MIN representable.
    const std::uint64_t magnitude =
        scaled < 0 ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    // scaled has four implied decimals. General and Exponent pass 9999, which clamps to 4, so
    // every decimal is kept.
    const int kept = std::clamp(decimals, 0, 4);
    std::uint64_t divisor = 1;
    for (int i = kept; i < 4; ++i)
        divisor *= 10;
    std::uint64_t quotient = magnitude / divisor;
    const std::uint64_t remainder = magnitude % divisor;
    // Rounds half to even. At 2 decimals, 12345 gives 123 remainder 45, which stays 123. 12350
    // gives odd 123 with remainder exactly 50, which becomes 124. 12250 stays 122. remainder*2
    // stays small because the divisor is at most 10000.
    if (remainder * 2 > divisor || (remainder * 2 == divisor && (quotient & 1)))
        ++quotient;
    if (quotient == 0)
        return rec;
    const auto result = std::to_chars(rec.digits, rec.digits + sizeof rec.digits, quotient);
    rec.length = int(result.ptr - rec.digits);
    // The quotient has kept implied decimals: 124 at 2 decimals has length 3 and exponent 1, which
    // is 1.24. Stripping zeros afterwards leaves the exponent correct.
    rec.exponent = rec.length - kept;
    stripTrailingZeros(rec);
    rec.negative = scaled < 0;
    return rec;
}

// Writes a rounded FloatRec as text. It holds only a reference to the record, which must outlive
// text(). m_out and m_next are never reset, so each writer serves one text() call.
class FloatWriter {
public:
    FloatWriter(const FloatRec& rec, FloatFormat format, int precision, int digits,
                const FormatSettings& settings)
        : m_rec(rec), m_format(format), m_precision(precision), m_digits(digits),
          m_settings(settings)
    {
    }

    QString text()
    {
        if (m_rec.special != FloatRec::None) {
            putSign();
            m_out += m_rec.special == FloatRec::Inf ? u"INF" : u"NAN";
            return m_out;
        }
        FloatFormat format = m_format;
        // Fixed, Number and Currency cannot show more integer digits than precision. Such values
        // fall back to General, which then uses an exponent.
        if (format != FloatFormat::Exponent && format != FloatFormat::General &&
            m_rec.exponent > m_precision)
            format = FloatFormat::General;
        switch (format) {
        case FloatFormat::General:
            putGeneral();
            break;
        case FloatFormat::Exponent:
            putExponentFormat();
            break;
        case FloatFormat::Fixed:
        case FloatFormat::Number:
            putSign();
            putNumber(format);
            break;
        case FloatFormat::Currency:
            putCurrency();
            break;
        }
        return m_out;
    }

private:
    // Past the kept digits this returns '0', so every put method pads with zeros just by reading
    // on. m_next is the one cursor that all of them share.
    char nextDigit() { return m_next < m_rec.length ? m_rec.digits[m_next++] : '0'; }
    bool moreDigits() const { return m_next < m_rec.length; }
    void putNextDigit() { m_out += QChar::fromLatin1(nextDigit()); }

    void putSign()
    {
        if (m_rec.negative)
            m_out += u'-';
    }

    void putSeparator(QChar separator)
    {
        if (!separator.isNull())
            m_out += separator;
    }

    // The decimal separator and the digits not written yet, when there are any.
    void putFraction()
    {
        if (!moreDigits())
            return;
        m_out += m_settings.decimalSeparator;
        while (moreDigits())
            putNextDigit();
    }

    // "E", the sign ('-', or `positiveSign` when not 0), at least `minDigits` digits.
    void putExponent(char positiveSign, int minDigits)
    {
        m_out += u'E';
        // FloatRec's exponent is for the 0.d form and the printed one is for d.ddd, hence the
        // minus one. Zero prints exponent 0.
        int exponent = m_rec.length == 0 ? 0 : m_rec.exponent - 1;
        if (exponent < 0) {
            m_out += u'-';
            exponent = -exponent;
        } else if (positiveSign) {
            m_out += QChar::fromLatin1(positiveSign);
        }
        const QString number = QString::number(exponent);
        for (qsizetype i = number.size(); i < minDigits; ++i)
            m_out += u'0';
        m_out += number;
    }

    // A digits value from 0 to 4 is the minimum number of exponent digits; any other value means
    // no zero padding.
    int exponentDigits() const { return m_digits >= 0 && m_digits <= 4 ? m_digits : 0; }

    void putGeneral()
    {
        putSign();
        const int exponent = m_rec.exponent;
        // Switches to scientific when the integer part has more than precision digits or the value
        // is below 0.0001. For example, 0.0001234 (exponent -3) prints as 0.0001234, and
        // 0.00001234 (exponent -4) prints as 1.234E-5.
        if (exponent > m_precision || exponent < -3) {
            putNextDigit();
            putFraction();
            putExponent(0, exponentDigits());
        } else if (exponent <= 0) {
            m_out += u'0';
            if (moreDigits()) {
                m_out += m_settings.decimalSeparator;
                // -exponent zeros sit between the point and the first digit.
                m_out += QString(-exponent, u'0');
                while (moreDigits())
                    putNextDigit();
            }
        } else {
            // Integer places beyond the kept digits come out as '0': "12" at exponent 4 prints
            // 1200.
            for (int i = 0; i < exponent; ++i)
                putNextDigit();
            putFraction();
        }
    }

    void putExponentFormat()
    {
        putSign();
        putNextDigit();
        m_out += m_settings.decimalSeparator;
        // The mantissa always has exactly precision digits, padded with '0', and the point is
        // always written.
        for (int i = 1; i < m_precision; ++i)
            putNextDigit();
        putExponent('+', exponentDigits());
    }

    // The digits without sign, in fixed-point notation; thousands separators unless the
    // format is Fixed.
    void putNumber(FloatFormat format)
    {
        // Decimals outside 0..17 become 18.
        const int decimals = m_digits >= 0 && m_digits < 18 ? m_digits : 18;
        int exponent = m_rec.exponent;
        if (exponent <= 0) {
            m_out += u'0';
        } else {
            // group counts the digits left before the next separator, and the first group takes
            // the 1 to 3 leading digits. For example, exponent 7 (1234567) starts at 1 and gives
            // 1,234,567. Fixed starts at 0, which never reaches a separator.
            int group = format == FloatFormat::Fixed ? 0 : (exponent - 1) % 3 + 1;
            for (;;) {
                putNextDigit();
                if (--exponent == 0)
                    break;
                if (group != 0 && --group == 0) {
                    putSeparator(m_settings.thousandSeparator);
                    group = 3;
                }
            }
        }
        if (decimals == 0)
            return;
        putSeparator(m_settings.decimalSeparator);
        int remaining = decimals;
        // With an integer part of 0, exponent is still ≤ 0, and its negation is the number of
        // zeros after the point. For example, 0.0012 at 4 decimals writes "0", ".", "00", "12".
        // The digits were already rounded to decimals, so nextDigit only pads.
        for (int zeros = -exponent; zeros > 0 && remaining > 0; --zeros, --remaining)
            m_out += u'0';
        for (; remaining > 0; --remaining)
            putNextDigit();
    }

    void putCurrency()
    {
        // Entries 0-3 are for positive values and 4-19 for negative ones. '$' is the currency
        // string, '*' is the grouped number, and every other char is literal. The sign or
        // parentheses come only from the template.
        static const char* const templates[20] = {
            "$*",   "*$",   "$ *",  "* $",                                     // CurrencyFormat
            "($*)", "-$*",  "$-*",  "$*-",  "(*$)", "-*$",  "*-$",   "*$-",    // NegCurrFormat 0-7
            "-* $", "-$ *", "* $-", "$ *-", "$ -*", "*- $", "($ *)", "(* $)"}; // 8-15
        // Clamping keeps out-of-range settings inside the table.
        const int index = m_rec.negative ? std::clamp(m_settings.negCurrFormat, 0, 15) + 4
                                         : std::clamp(m_settings.currencyFormat, 0, 3);
        for (const char* p = templates[index]; *p; ++p) {
            if (*p == '$')
                m_out += m_settings.currencyString;
            else if (*p == '*')
                putNumber(FloatFormat::Currency);
            else
                m_out += QChar::fromLatin1(*p);
        }
    }

    const FloatRec& m_rec;
    FloatFormat m_format;
    int m_precision;
    int m_digits;
    const FormatSettings& m_settings;
    QString m_out;
    int m_next = 0;
};

// General and Exponent are not limited in their decimals.
int decimalsOf(FloatFormat format, int digits)
{
    // 9999 is the cap that extendedToDecimal applies anyway, so these formats are rounded by
    // precision alone. Currency clamps it to 4.
    return format == FloatFormat::General || format == FloatFormat::Exponent ? 9999 : digits;
}

} // namespace

QString floatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& settings)
{
    // The upper bound matches kExtendedDigits.
    precision = std::clamp(precision, 2, 18);
    const FloatRec rec = extendedToDecimal(value, precision, decimalsOf(format, digits));
    return FloatWriter(rec, format, precision, digits, settings).text();
}

QString currToStrF(std::int64_t scaled, FloatFormat format, int digits,
                   const FormatSettings& settings)
{
    const FloatRec rec = currencyToDecimal(scaled, decimalsOf(format, digits));
    // Precision 19 never triggers the General fallback or scientific notation here. A scaled
    // 64-bit value has at most 15 integer digits (exponent ≤ 15), and its smallest nonzero value,
    // 0.0001, has exponent -3.
    return FloatWriter(rec, format, 19, digits, settings).text();
}

QString floatToText(double value)
{
    // 15 significant digits, with no zero padding of the exponent.
    return floatToStrF(value, FloatFormat::General, 15, 0);
}

QString currencyToText(std::int64_t scaled)
{
    // Keeps all four decimals exactly and drops trailing zeros, so 12500 prints as 1.25.
    return currToStrF(scaled, FloatFormat::General, 0);
}

} // namespace cv::text
