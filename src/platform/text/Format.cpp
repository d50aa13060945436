/*
 * Builds text from a Delphi-style template and a list of tagged arguments. Each FormatArg factory
 * records a Kind and fills the field that kind reads. Formatter walks the template, copying
 * literal runs and parsing each "%[index:][-][width][.precision]type" specifier. It takes the
 * argument at its running index, turns it into a Piece through convert, and pads the piece with
 * spaces to the width. Text pieces are truncated and measured in code page 936 bytes, and
 * floating-point and currency values go through floatToStrF and currToStrF. A mismatch, a missing
 * argument or an oversize result throws an Exception quoting the specifier.
 */
#include "platform/text/Format.h"

#include "platform/abi/Exception.h"
#include "platform/text/Cp936.h"
#include "platform/text/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

namespace cv::text {

FormatArg FormatArg::integer(std::int32_t value)
{
    FormatArg a(Kind::Integer);
    a.m_int = value;
    return a;
}

// No conversion accepts a Boolean, so converting one always throws; a "*" width that takes it
// reads 0.
FormatArg FormatArg::boolean(bool value)
{
    FormatArg a(Kind::Boolean);
    a.m_int = value ? 1 : 0;
    return a;
}

// Stored as an unsigned byte so bytes above 0x7F are not sign-extended; "%s" later decodes it from
// code page 936.
FormatArg FormatArg::character(char value)
{
    FormatArg a(Kind::Char);
    a.m_int = static_cast<unsigned char>(value);
    return a;
}

FormatArg FormatArg::extended(double value)
{
    FormatArg a(Kind::Extended);
    a.m_float = value;
    return a;
}

FormatArg FormatArg::shortString(QString value)
{
    FormatArg a(Kind::ShortString);
    a.m_text = std::move(value);
    return a;
}

FormatArg FormatArg::pointer(const void* value)
{
    FormatArg a(Kind::Pointer);
    a.m_pointer = value;
    return a;
}

FormatArg FormatArg::pChar(QString value)
{
    FormatArg a(Kind::PChar);
    a.m_text = std::move(value);
    return a;
}

FormatArg FormatArg::object(QString className)
{
    FormatArg a(Kind::Object);
    a.m_text = std::move(className);
    return a;
}

FormatArg FormatArg::classRef(QString className)
{
    FormatArg a(Kind::Class);
    a.m_text = std::move(className);
    return a;
}

FormatArg FormatArg::wideChar(char16_t value)
{
    FormatArg a(Kind::WideChar);
    a.m_int = value;
    // "%s" uses only this text; m_int is set but convert never reads it for this kind.
    a.m_text = QString(QChar(value));
    return a;
}

FormatArg FormatArg::pWideChar(QString value)
{
    FormatArg a(Kind::PWideChar);
    a.m_text = std::move(value);
    return a;
}

FormatArg FormatArg::ansiString(QString value)
{
    FormatArg a(Kind::AnsiString);
    a.m_text = std::move(value);
    return a;
}

// scaled has four implied decimals: 12345 stands for 1.2345.
FormatArg FormatArg::currency(std::int64_t scaled)
{
    FormatArg a(Kind::Currency);
    a.m_int = scaled;
    return a;
}

FormatArg FormatArg::variant(QVariant value)
{
    FormatArg a(Kind::Variant);
    a.m_variant = std::move(value);
    return a;
}

FormatArg FormatArg::interfaceRef(const void* value)
{
    FormatArg a(Kind::Interface);
    a.m_pointer = value;
    return a;
}

FormatArg FormatArg::wideString(QString value)
{
    FormatArg a(Kind::WideString);
    a.m_text = std::move(value);
    return a;
}

FormatArg FormatArg::int64(std::int64_t value)
{
    FormatArg a(Kind::Int64);
    a.m_int = value;
    return a;
}

FormatArg FormatArg::unicodeString(QString value)
{
    FormatArg a(Kind::UnicodeString);
    a.m_text = std::move(value);
    return a;
}

namespace {

// A larger width throws as invalid rather than being clamped.
constexpr std::int64_t kMaxWidth = 1 << 24;
// A template cannot ask for more than this in all (a width is capped on its own, but a
// template may repeat it).
constexpr qsizetype kMaxResult = 1 << 24;

// Code page 936 size of one code point (1 for ASCII).
int narrowSize(QStringView codePoint)
{
    if (codePoint.size() == 1 && codePoint[0].unicode() < 0x80)
        return 1;
    return int(cp936Size(codePoint));
}

// Length of the code point starting at `i`.
qsizetype codePointLength(QStringView text, qsizetype i)
{
    // A surrogate pair counts as one code point, so truncation never splits it; a lone surrogate
    // counts alone.
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The longest prefix of whole characters within `maxBytes` code page 936 bytes.
QString truncateNarrow(const QString& text, std::int64_t maxBytes)
{
    // Returns the text unchanged when it already fits.
    if (text.size() <= maxBytes && cp936Size(text) <= maxBytes)
        return text;
    std::int64_t bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = codePointLength(text, i);
        const int size = narrowSize(QStringView(text).mid(i, len));
        // The first character that would cross the limit stops the walk. The result may fall short
        // of maxBytes but never splits a multi-byte character.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += len;
    }
    return text.left(i);
}

// The specifier quoted in an error: at most 31 code page 936 bytes.
QString errorSpecifier(QStringView specifier)
{
    return truncateNarrow(specifier.toString(), 31);
}

[[noreturn]] void throwInvalid(QStringView specifier)
{
    throw Exception(QStringLiteral("格式'%1'无效或与参数不符")
                        .arg(errorSpecifier(specifier)));
}

[[noreturn]] void throwTooLong(QStringView specifier)
{
    // One arg() call: a second would take the specifier's own "%0" for its place.
    throw Exception(QStringLiteral("格式'%1'使结果超过%2个字符")
                        .arg(errorSpecifier(specifier), QString::number(kMaxResult)));
}

[[noreturn]] void throwMissing(QStringView specifier)
{
    throw Exception(QStringLiteral("格式'%1'缺少参数").arg(errorSpecifier(specifier)));
}

QString digitsText(std::uint64_t value, int base)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Hex comes out in upper case. 32 chars hold any 64-bit value in base 10 or 16, the only bases
    // passed.
    return base == 16 ? text.toUpper() : text;
}

// Delphi CvtInt / CvtInt64. `precisionCap`: 16 for Integer, 32 for Int64.
QString integerText(std::int64_t value, bool is64, char conversion, std::int64_t precision)
{
    const int cap = is64 ? 32 : 16;
    // A precision above the cap is ignored, not clamped: "%.20d" on an Integer pads nothing.
    const std::int64_t minDigits = precision >= 0 && precision <= cap ? precision : 0;
    bool negative = false;
    std::uint64_t magnitude;
    int base = 10;
    if (conversion == 'D') {
        negative = value < 0;
        // Unsigned negation keeps INT64_MIN representable.
        magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    } else {
        // U and X show the raw bits: Integer -1 gives 4294967295 or FFFFFFFF, and Int64 -1 gives
        // the 64-bit equivalents.
        magnitude = is64 ? std::uint64_t(value) : std::uint64_t(std::uint32_t(value));
        if (conversion == 'X')
            base = 16;
    }
    QString digits = digitsText(magnitude, base);
    // Padding counts digits only, with the sign in front: -5 at precision 3 gives -005.
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), u'0'));
    if (negative)
        digits.prepend(u'-');
    return digits;
}

// An integral QVariant as (value, is 64-bit).
std::optional<std::pair<std::int64_t, bool>> variantInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return std::pair{v.toLongLong(), false};
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned 32-bit and smaller values keep their bits as int32. U and X print them as
        // given, while D prints them signed: UInt 4294967295 gives -1 under "%d".
        return std::pair{std::int64_t(std::int32_t(v.toUInt())), false};
    case QMetaType::Long:
    case QMetaType::LongLong:
        return std::pair{v.toLongLong(), true};
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Values above INT64_MAX wrap negative here; U and X still print the original bits.
        return std::pair{std::int64_t(v.toULongLong()), true};
    default:
        return std::nullopt;
    }
}

bool isVariantNumber(const QVariant& v)
{
    return variantInteger(v).has_value() || v.typeId() == QMetaType::Double ||
           v.typeId() == QMetaType::Float;
}

struct Piece {
    QString text;
    bool narrowCounted = false; // width counts code page 936 bytes (texts)
};

class Formatter {
public:
    Formatter(const QString& fmt, std::span<const FormatArg> args, const FormatSettings& settings)
        : m_fmt(fmt), m_args(args), m_settings(settings)
    {
    }

    QString run()
    {
        const qsizetype n = m_fmt.size();
        m_out.reserve(n + 16 * qsizetype(m_args.size()));
        while (m_pos < n) {
            const qsizetype percent = m_fmt.indexOf(u'%', m_pos);
            if (percent < 0) {
                appendLiteral(QStringView(m_fmt).mid(m_pos));
                break;
            }
            appendLiteral(QStringView(m_fmt).mid(m_pos, percent - m_pos));
            m_pos = percent + 1;
            // False means the template ended inside a specifier. That unfinished specifier writes
            // nothing, and the text built so far is returned.
            if (!specifier(percent))
                break; // cut off by the end of the format string
        }
        return m_out;
    }

private:
    void appendLiteral(QStringView text)
    {
        // The error quotes at most 31 chars of the literal in place of a specifier.
        if (m_out.size() + text.size() > kMaxResult)
            throwTooLong(text.left(31));
        m_out += text;
    }

    bool next(QChar& c)
    {
        if (m_pos >= m_fmt.size())
            return false;
        c = m_fmt[m_pos++];
        return true;
    }

    // Delphi @Specifier: a number or "*"; `c` holds the first character and receives the
    // one after the number. False when the format string ends.
    bool number(QChar& c, std::int64_t& value)
    {
        value = 0;
        if (c == u'*') {
            // "*" consumes the next argument even when it is not an Integer, and then reads 0.
            // Past the last argument nothing is consumed and the value is 0.
            if (m_argIndex >= 0 && m_argIndex < std::int64_t(m_args.size())) {
                const FormatArg& arg = m_args[size_t(m_argIndex++)];
                if (arg.kind() == FormatArg::Kind::Integer)
                    value = arg.intValue();
            }
            return next(c);
        }
        while (c >= u'0' && c <= u'9') {
            // Capped at INT_MAX so a long digit run cannot overflow. With no digits, value stays 0
            // and c is unchanged.
            value = std::min<std::int64_t>(value * 10 + (c.unicode() - u'0'), INT_MAX);
            if (!next(c))
                return false;
        }
        return true;
    }

    bool specifier(qsizetype start)
    {
        QChar c;
        if (!next(c))
            return false;
        if (c == u'%') {
            m_out += c;
            return true;
        }
        bool leftJustify = false;
        std::int64_t width = 0;
        for (;;) {
            // Each pass reads "[-]number"; a ':' after it makes that number the argument index and
            // starts a new pass. For example, "%1:-5d" sets index 1, then reads left-justify and
            // width 5. A '-' before the index is reset by the later pass.
            leftJustify = c == u'-';
            if (leftJustify && !next(c))
                return false;
            if (!number(c, width))
                return false;
            if (c != u':')
                break;
            m_argIndex = width;
            if (!next(c))
                return false;
        }
        std::int64_t precision = -1;
        // A '.' with no digits gives precision 0, so "%.s" writes an empty text.
        if (c == u'.') {
            if (!next(c) || !number(c, precision))
                return false;
        }
        // Runs from '%' through the conversion char, since m_pos is already past c.
        const QStringView specifier = QStringView(m_fmt).mid(start, m_pos - start);
        // A non-ASCII conversion becomes '\0', which no case accepts, so it throws as invalid.
        const char conversion = c.unicode() < 0x80 ? char(QChar::toUpper(c.unicode())) : '\0';

        // The index can be negative when a negative Integer taken by "*" was then used as an
        // index.
        if (m_argIndex < 0 || m_argIndex >= std::int64_t(m_args.size()))
            throwMissing(specifier);
        // The post-increment makes the next specifier without an index take the following
        // argument.
        const FormatArg& arg = m_args[size_t(m_argIndex++)];
        Piece piece = convert(arg, conversion, precision, specifier);

        // A negative width from "*" means no padding.
        if (width < 0)
            width = 0;
        if (width > kMaxWidth)
            throwInvalid(specifier);
        // Text pieces are measured in code page 936 bytes, and only when there is a width to fill.
        // For example, two 2-byte characters at width 6 have length 4 and get 2 spaces.
        const std::int64_t length =
            piece.narrowCounted && width > 0 ? cp936Size(piece.text) : piece.text.size();
        const qsizetype padding = width > length ? qsizetype(width - length) : 0;
        if (m_out.size() + padding + piece.text.size() > kMaxResult)
            throwTooLong(specifier);
        if (leftJustify) {
            m_out += piece.text;
            m_out += QString(padding, u' ');
        } else {
            m_out += QString(padding, u' ');
            m_out += piece.text;
        }
        return true;
    }

    Piece text(QString value, std::int64_t precision)
    {
        // Precision on text is a byte limit that keeps whole characters.
        if (precision >= 0)
            value = truncateNarrow(value, precision);
        return {std::move(value), true};
    }

    Piece floatPiece(const FormatArg& arg, double value, bool isCurrency, char conversion,
                     std::int64_t precision, QStringView specifier)
    {
        FloatFormat format;
        int floatPrecision;
        int digits;
        switch (conversion) {
        case 'G':
        case 'E':
            format = conversion == 'G' ? FloatFormat::General : FloatFormat::Exponent;
            // Outside 0..18, precision means 15 significant digits, and floatToStrF raises 0 and 1
            // to 2. digits 3 gives the exponent at least three digits.
            floatPrecision = precision >= 0 && precision <= 18 ? int(precision) : 15;
            digits = 3;
            break;
        case 'F':
        case 'N':
        case 'M':
            format = conversion == 'F'   ? FloatFormat::Fixed
                     : conversion == 'N' ? FloatFormat::Number
                                         : FloatFormat::Currency;
            // These round by decimals, so all 18 significant digits are allowed. precision gives
            // the decimals, defaulting to 2, or to currencyDecimals for M.
            floatPrecision = 18;
            digits = precision >= 0 && precision <= 18
                         ? int(precision)
                         : (conversion == 'M' ? m_settings.currencyDecimals : 2);
            break;
        // Throwing here guarantees that format, floatPrecision and digits are set below.
        default:
            throwInvalid(specifier);
        }
        // Currency uses its scaled integer; the value passed in is ignored.
        if (isCurrency)
            return {currToStrF(arg.intValue(), format, digits, m_settings)};
        return {floatToStrF(value, format, floatPrecision, digits, m_settings)};
    }

    Piece convert(const FormatArg& arg, char conversion, std::int64_t precision,
                  QStringView specifier)
    {
        using Kind = FormatArg::Kind;
        switch (arg.kind()) {
        case Kind::Integer:
        case Kind::Int64:
            if (conversion == 'D' || conversion == 'U' || conversion == 'X')
                return {
                    integerText(arg.intValue(), arg.kind() == Kind::Int64, conversion, precision)};
            break;
        case Kind::Extended:
            return floatPiece(arg, arg.floatValue(), false, conversion, precision, specifier);
        case Kind::Currency:
            return floatPiece(arg, 0, true, conversion, precision, specifier);
        case Kind::Char:
            if (conversion == 'S')
                return {fromCp936(QByteArray(1, char(arg.intValue()))), true};
            break;
        case Kind::WideChar:
            if (conversion == 'S')
                return {arg.text(), true};
            break;
        case Kind::ShortString:
        case Kind::AnsiString:
        case Kind::PChar:
        case Kind::WideString:
        case Kind::UnicodeString:
        case Kind::PWideChar:
            if (conversion == 'S')
                return text(arg.text(), precision);
            break;
        case Kind::Variant: {
            const QVariant& v = arg.variantValue();
            if (conversion == 'S')
                return text(variantToText(v), precision);
            if (conversion == 'D' || conversion == 'U' || conversion == 'X') {
                // Only integral variants pass; a floating variant with D, U or X ends in invalid.
                if (const auto integer = variantInteger(v))
                    return {integerText(integer->first, integer->second, conversion, precision)};
            } else if (isVariantNumber(v)) {
                // A numeric variant with any other conversion comes here, including an integral
                // one with F; floatPiece throws for conversions it does not handle.
                return floatPiece(arg, v.toDouble(), false, conversion, precision, specifier);
            }
            break;
        }
        case Kind::Pointer:
            if (conversion == 'P') {
                QString digits =
                    digitsText(reinterpret_cast<std::uintptr_t>(arg.pointerValue()), 16);
                // Zero-padded to two hex digits per pointer byte, so 16 digits with 8-byte
                // pointers.
                const qsizetype size = 2 * qsizetype(sizeof(void*));
                if (digits.size() < size)
                    digits.prepend(QString(size - digits.size(), u'0'));
                return {digits};
            }
            break;
        // These kinds take no conversion, so they always reach the throw below.
        case Kind::Boolean:
        case Kind::Object:
        case Kind::Class:
        case Kind::Interface:
            break;
        }
        throwInvalid(specifier);
    }

    const QString& m_fmt;
    std::span<const FormatArg> m_args;
    const FormatSettings& m_settings;
    QString m_out;
    qsizetype m_pos = 0;
    // The next argument to read. "N:" sets it, and both "*" and each conversion advance it.
    std::int64_t m_argIndex = 0;
};

} // namespace

QString format(const QString& fmt, std::span<const FormatArg> args, const FormatSettings& settings)
{
    return Formatter(fmt, args, settings).run();
}

QString format(const QString& fmt, std::span<const FormatArg> args)
{
    return format(fmt, args, formatSettings());
}

QString format(const QString& fmt, std::initializer_list<FormatArg> args)
{
    return format(fmt, std::span<const FormatArg>(args.begin(), args.size()), formatSettings());
}

QString quotedStr(const QString& text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += u'\'';
    // Doubles each embedded quote inside the wrapping pair: it's becomes 'it''s'.
    for (QChar c : text) {
        if (c == u'\'')
            result += u'\'';
        result += c;
    }
    result += u'\'';
    return result;
}

} // namespace cv::text
