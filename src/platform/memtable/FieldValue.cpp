/*
 * Converts between QVariant values and the cells the column store keeps, according to the field
 * types of FieldType.h. encodeValue derives a ValueClass from the field's type, classifies the
 * variant by its meta-type, and dispatches to one encoder, which either yields a CellData or
 * throws an Exception naming the field. Integers, booleans, money scaled by kMoneyScale, reals
 * passed through doubleToSlot, and date-times in milliseconds all go in the 8-byte fixed slot;
 * text and bytes are stored as byte strings. The cellTo readers convert a cell back, reading a
 * null as an empty, zero or false value, and compareCells orders two cells of the same class.
 */
#include "FieldValue.h"

#include "platform/abi/Exception.h"

#include <bit>
#include <cmath>
#include <limits>

namespace cv {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr double kDelphiEpochToUnixDays = 25'569.0; // 1899-12-30 .. 1970-01-01

// The three-argument arg fills %1, %2 and %3 in number order, so `what` lands where %2 stands in
// the message even though %3 comes first in the text.
[[noreturn]] void throwInvalid(const QString& text, const char* what, const FieldDef& field)
{
    throw Exception(QStringLiteral("“%1”不是字段“%3”的有效%2值")
                        .arg(text, QString::fromUtf8(what), field.name));
}

[[noreturn]] void throwOutOfRange(const QString& text, const FieldDef& field)
{
    throw Exception(QStringLiteral("值 %1 超出了字段“%2”的范围").arg(text, field.name));
}

[[noreturn]] void throwWrongType(const QVariant& value, const FieldDef& field)
{
    throw Exception(QStringLiteral("不能把 %1 类型的值赋给字段“%2”")
                        .arg(QLatin1String(value.metaType().name()), field.name));
}

enum class VariantKind {
    Boolean,
    Integer,
    Unsigned,
    Real,
    Text,
    Bytes,
    Date,
    Time,
    DateTime,
    Other
};

// Classifies by meta-type alone. A QString holding digits is still Text, and any type not listed
// here is Other.
VariantKind variantKind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return VariantKind::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    // Char counts as an integer here, while QChar counts as text.
    case QMetaType::SChar:
    case QMetaType::Char:
        return VariantKind::Integer;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return VariantKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return VariantKind::Real;
    case QMetaType::QString:
    case QMetaType::QChar:
        return VariantKind::Text;
    case QMetaType::QByteArray:
        return VariantKind::Bytes;
    case QMetaType::QDate:
        return VariantKind::Date;
    case QMetaType::QTime:
        return VariantKind::Time;
    case QMetaType::QDateTime:
        return VariantKind::DateTime;
    default:
        return VariantKind::Other;
    }
}

// Returns nullopt when the value cannot be held as int64: an unsigned value above INT64_MAX, or a
// real that is not finite or lies beyond ±9.2e18 after rounding. That bound stays below 2^63 ≈
// 9.22e18, so the cast is defined.
std::optional<std::int64_t> variantToInt64(const QVariant& v, VariantKind kind)
{
    switch (kind) {
    case VariantKind::Boolean:
        return v.toBool() ? 1 : 0;
    case VariantKind::Integer:
        return v.toLongLong();
    case VariantKind::Unsigned: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    case VariantKind::Real: {
        // nearbyint uses the current rounding mode; under the default mode 2.5 rounds to 2 and 3.5
        // to 4.
        const double d = std::nearbyint(v.toDouble());
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return std::int64_t(d);
    }
    default:
        return std::nullopt;
    }
}

bool isNumericKind(VariantKind k)
{
    return k == VariantKind::Boolean || k == VariantKind::Integer || k == VariantKind::Unsigned ||
           k == VariantKind::Real;
}

// A byte array is passed on as it is; every other kind goes through its string form, so the
// parsers always see UTF-8 bytes.
QByteArray variantUtf8(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

std::string_view viewOf(const QByteArray& b)
{
    return {b.constData(), std::size_t(b.size())};
}

CellData fixedCell(std::int64_t v)
{
    CellData c;
    c.null = false;
    c.fixed = v;
    return c;
}

// Numbers are converted, text is parsed, and anything else, dates included, is refused. The result
// must then fit the field's range, so 300 into a Byte field throws as out of range.
CellData encodeInteger(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    std::optional<std::int64_t> v;
    if (isNumericKind(kind))
        v = variantToInt64(value, kind);
    else if (kind == VariantKind::Text || kind == VariantKind::Bytes)
        v = parseInteger(viewOf(variantUtf8(value)));
    else
        throwWrongType(value, field);
    // A text that does not parse, or an unsigned value too large for int64, arrives here as
    // nullopt and is reported as invalid rather than out of range.
    if (!v)
        throwInvalid(value.toString(), "整数", field);
    if (!integerFits(field.type, *v))
        throwOutOfRange(value.toString(), field);
    return fixedCell(*v);
}

CellData encodeBoolean(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    // Any nonzero number is true, 0.4 included, because the test is made on the double.
    if (isNumericKind(kind))
        return fixedCell(value.toDouble() != 0.0 ? 1 : 0);
    if (kind != VariantKind::Text && kind != VariantKind::Bytes)
        throwWrongType(value, field);
    const auto b = parseBoolean(viewOf(variantUtf8(value)));
    if (!b)
        throwInvalid(value.toString(), "布尔", field);
    return fixedCell(*b ? 1 : 0);
}

// Infinite and NaN reals are refused whether they arrive as numbers or are parsed from text.
CellData encodeReal(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    std::optional<double> d;
    if (isNumericKind(kind))
        d = value.toDouble();
    else if (kind == VariantKind::Text || kind == VariantKind::Bytes)
        d = parseReal(viewOf(variantUtf8(value)));
    else
        throwWrongType(value, field);
    if (!d || !std::isfinite(*d))
        throwInvalid(value.toString(), "浮点数", field);
    return fixedCell(doubleToSlot(*d));
}

// Reals are multiplied by kMoneyScale and rounded half away from zero. Integers are multiplied
// exactly, after a check against the int64 limits divided by kMoneyScale, so the product cannot
// overflow and large integers are not rounded through double.
CellData encodeMoney(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    std::optional<std::int64_t> v;
    if (kind == VariantKind::Text || kind == VariantKind::Bytes) {
        v = parseMoney(viewOf(variantUtf8(value)));
    } else if (kind == VariantKind::Real) {
        const double scaled = std::round(value.toDouble() * double(kMoneyScale));
        if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18)
            v = std::int64_t(scaled);
        else
            throwOutOfRange(value.toString(), field);
    } else if (isNumericKind(kind)) {
        const auto i = variantToInt64(value, kind);
        if (!i || *i > std::numeric_limits<std::int64_t>::max() / kMoneyScale ||
            *i < std::numeric_limits<std::int64_t>::min() / kMoneyScale)
            throwOutOfRange(value.toString(), field);
        v = *i * kMoneyScale;
    } else {
        throwWrongType(value, field);
    }
    // Only the text branch can leave v empty here; every other branch either sets it or throws.
    if (!v)
        throwInvalid(value.toString(), "货币", field);
    return fixedCell(*v);
}

std::int64_t delphiDateTimeToMsecs(double d)
{
    // Example: 25569.5 is noon of 1970-01-01, which gives (25569.5 − 25569) × 86,400,000 =
    // 43,200,000 ms. llround rounds to the nearest millisecond.
    return std::llround((d - kDelphiEpochToUnixDays) * double(kMsPerDay));
}

// A bare QTime is placed on 1899-12-30, the day numbered zero in the double form. Text is parsed
// as a date-time, and any other kind is read as a double number of days.
std::optional<std::int64_t> variantToMsecs(const QVariant& value, VariantKind kind)
{
    switch (kind) {
    case VariantKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional(dateTimeToMsecs(dt)) : std::nullopt;
    }
    case VariantKind::Date: {
        const QDate d = value.toDate();
        return d.isValid() ? std::optional(dateToMsecs(d)) : std::nullopt;
    }
    case VariantKind::Time: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return std::nullopt;
        return dateToMsecs(QDate(1899, 12, 30)) + t.msecsSinceStartOfDay();
    }
    case VariantKind::Text:
    case VariantKind::Bytes:
        return parseDateTime(viewOf(variantUtf8(value)));
    default: {
        const double d = value.toDouble();
        // A number that is not finite, or beyond ±3.0e6, is refused.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e6)
            return std::nullopt;
        return delphiDateTimeToMsecs(d);
    }
    }
}

// For a Time field, text goes to parseTime and a QTime to its milliseconds since midnight. Every
// other pairing takes the full date-time route and is then cut down: a Date field keeps floorToDay
// and a Time field keeps timeOfDay. So a QDateTime assigned to a Time field keeps only its time of
// day.
CellData encodeTemporal(const FieldDef& field, const QVariant& value, VariantKind kind,
                        ValueClass cls)
{
    // Booleans are refused as dates even though they count as numeric elsewhere.
    if (kind == VariantKind::Other || kind == VariantKind::Boolean)
        throwWrongType(value, field);
    std::optional<std::int64_t> ms;
    if (cls == ValueClass::Time && (kind == VariantKind::Text || kind == VariantKind::Bytes))
        ms = parseTime(viewOf(variantUtf8(value)));
    else if (cls == ValueClass::Time && kind == VariantKind::Time)
        ms = value.toTime().isValid()
                 ? std::optional<std::int64_t>(value.toTime().msecsSinceStartOfDay())
                 : std::nullopt;
    else
        ms = variantToMsecs(value, kind);
    if (!ms)
        throwInvalid(value.toString(), "日期时间", field);
    if (cls == ValueClass::Date)
        return fixedCell(floorToDay(*ms));
    if (cls == ValueClass::Time)
        return fixedCell(timeOfDay(*ms));
    return fixedCell(*ms);
}

CellData bytesCell(QByteArray bytes)
{
    CellData c;
    c.null = false;
    c.bytes = std::move(bytes);
    return c;
}

// Booleans become True/False and the date kinds use fixed year-month-day patterns instead of
// locale text, matching what cellToString writes for them.
QString variantText(const QVariant& value, VariantKind kind)
{
    switch (kind) {
    case VariantKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VariantKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case VariantKind::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case VariantKind::Time:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

// A byte array is stored exactly as given. Any other kind is turned into text first, and an Other
// kind only when QVariant can convert it to a string.
CellData encodeText(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    if (kind == VariantKind::Bytes)
        return bytesCell(value.toByteArray());
    if (kind == VariantKind::Other && !value.canConvert<QString>())
        throwWrongType(value, field);
    return bytesCell(variantText(value, kind).toUtf8());
}

// Only byte arrays and strings are accepted; numbers and dates are refused.
CellData encodeBytes(const FieldDef& field, const QVariant& value, VariantKind kind)
{
    if (kind == VariantKind::Bytes)
        return bytesCell(value.toByteArray());
    if (kind == VariantKind::Text)
        return bytesCell(value.toString().toUtf8());
    throwWrongType(value, field);
}

// Blank or whitespace-only text counts as null for every field outside Text and Bytes, so
// assigning "" to an Integer field stores null instead of failing to parse.
bool isEmptyText(const QVariant& value, VariantKind kind)
{
    return (kind == VariantKind::Text && value.toString().trimmed().isEmpty()) ||
           (kind == VariantKind::Bytes && value.toByteArray().trimmed().isEmpty());
}

// Works on the magnitude as uint64, so INT64_MIN negates without overflow. The fraction is padded
// to four digits and its trailing zeros are dropped: a remainder of 500 becomes "0500" and then
// ".05".
QString moneyToString(std::int64_t v)
{
    const bool negative = v < 0;
    const std::uint64_t abs = negative ? 0 - std::uint64_t(v) : std::uint64_t(v);
    QString text = QString::number(abs / kMoneyScale);
    std::uint64_t frac = abs % kMoneyScale;
    if (frac != 0) {
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

double msecsToDelphiDateTime(std::int64_t ms)
{
    return double(ms) / double(kMsPerDay) + kDelphiEpochToUnixDays;
}

QString fromUtf8(const CellView& cell)
{
    return QString::fromUtf8(cell.bytes.data(), qsizetype(cell.bytes.size()));
}

[[noreturn]] void throwCannotRead(const FieldDef& field, const char* what)
{
    throw Exception(
        QStringLiteral("字段“%1”的值不能读作%2").arg(field.name, QString::fromUtf8(what)));
}

} // namespace

// FmtBCD counts as Real while BCD counts as Money, and Guid is kept as text. Unknown, and any
// value outside the enum, gives None, which encodeValue refuses.
ValueClass valueClass(FieldType type)
{
    switch (type) {
    case FieldType::ShortInt:
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::LongWord:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return ValueClass::Integer;
    case FieldType::Boolean:
        return ValueClass::Boolean;
    case FieldType::Single:
    case FieldType::Float:
    case FieldType::FmtBCD:
        return ValueClass::Real;
    case FieldType::Currency:
    case FieldType::BCD:
        return ValueClass::Money;
    case FieldType::Date:
        return ValueClass::Date;
    case FieldType::Time:
        return ValueClass::Time;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return ValueClass::DateTime;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::FixedWideChar:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::WideMemo:
    case FieldType::Guid:
        return ValueClass::Text;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return ValueClass::Bytes;
    case FieldType::Unknown:
        break;
    }
    return ValueClass::None;
}

// LargeInt is not listed, so it gets the default-constructed range. Integer and AutoInc share the
// int32 range.
IntegerRange integerRange(FieldType type)
{
    switch (type) {
    case FieldType::ShortInt:
        return {-128, 127};
    case FieldType::Byte:
        return {0, 255};
    case FieldType::SmallInt:
        return {-32768, 32767};
    case FieldType::Word:
        return {0, 65535};
    case FieldType::Integer:
    case FieldType::AutoInc:
        return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case FieldType::LongWord:
        return {0, std::numeric_limits<std::uint32_t>::max()};
    default:
        return {};
    }
}

bool integerFits(FieldType type, std::int64_t v)
{
    return integerRange(type).contains(v);
}

CellData encodeValue(const FieldDef& field, const QVariant& value)
{
    // An invalid or null variant stores null for every field type.
    if (!value.isValid() || value.isNull())
        return {};
    const VariantKind kind = variantKind(value);
    const ValueClass cls = valueClass(field.type);
    if (cls != ValueClass::Text && cls != ValueClass::Bytes && isEmptyText(value, kind))
        return {};
    switch (cls) {
    case ValueClass::Integer:
        return encodeInteger(field, value, kind);
    case ValueClass::Boolean:
        return encodeBoolean(field, value, kind);
    case ValueClass::Real:
        return encodeReal(field, value, kind);
    case ValueClass::Money:
        return encodeMoney(field, value, kind);
    case ValueClass::DateTime:
    case ValueClass::Date:
    case ValueClass::Time:
        return encodeTemporal(field, value, kind, cls);
    case ValueClass::Text:
        return encodeText(field, value, kind);
    case ValueClass::Bytes:
        return encodeBytes(field, value, kind);
    case ValueClass::None:
        break;
    }
    // Only fields of class None reach this line; the error names the variant's type.
    throwWrongType(value, field);
}

// Integers come back as int, except LargeInt as qlonglong and LongWord as uint. Money comes back
// as the fixed value divided by kMoneyScale, as a double.
QVariant cellToVariant(FieldType type, const CellView& cell)
{
    if (cell.null)
        return {};
    switch (valueClass(type)) {
    case ValueClass::Integer:
        if (type == FieldType::LargeInt)
            return QVariant(qlonglong(cell.fixed));
        if (type == FieldType::LongWord)
            return QVariant(uint(cell.fixed));
        return QVariant(int(cell.fixed));
    case ValueClass::Boolean:
        return QVariant(cell.fixed != 0);
    case ValueClass::Real:
        return QVariant(slotToDouble(cell.fixed));
    case ValueClass::Money:
        return QVariant(double(cell.fixed) / double(kMoneyScale));
    case ValueClass::DateTime:
        return QVariant(msecsToDateTime(cell.fixed));
    case ValueClass::Date:
        return QVariant(msecsToDate(cell.fixed));
    case ValueClass::Time:
        return QVariant(msecsToTime(cell.fixed));
    case ValueClass::Text:
        return QVariant(fromUtf8(cell));
    case ValueClass::Bytes:
        return QVariant(QByteArray(cell.bytes.data(), qsizetype(cell.bytes.size())));
    case ValueClass::None:
        break;
    }
    return {};
}

// Reals print with 15 significant digits. A DateTime at exactly midnight prints as a date alone.
QString cellToString(FieldType type, const CellView& cell)
{
    if (cell.null)
        return {};
    switch (valueClass(type)) {
    case ValueClass::Integer:
        return QString::number(cell.fixed);
    case ValueClass::Boolean:
        return cell.fixed ? QStringLiteral("True") : QStringLiteral("False");
    case ValueClass::Real:
        return QString::number(slotToDouble(cell.fixed), 'g', 15);
    case ValueClass::Money:
        return moneyToString(cell.fixed);
    case ValueClass::DateTime:
        return msecsToDateTime(cell.fixed)
            .toString(timeOfDay(cell.fixed) == 0 ? QStringLiteral("yyyy-MM-dd")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ValueClass::Date:
        return msecsToDate(cell.fixed).toString(QStringLiteral("yyyy-MM-dd"));
    case ValueClass::Time:
        return msecsToTime(cell.fixed).toString(QStringLiteral("HH:mm:ss"));
    case ValueClass::Text:
    case ValueClass::Bytes:
        return fromUtf8(cell);
    case ValueClass::None:
        break;
    }
    return {};
}

// A null reads as 0. Reals and money are rounded to nearest and throw when outside ±9.2e18. The
// negated test also catches NaN.
std::int64_t cellToInt64(const FieldDef& field, const CellView& cell)
{
    if (cell.null)
        return 0;
    switch (valueClass(field.type)) {
    case ValueClass::Integer:
    case ValueClass::Boolean:
        return cell.fixed;
    case ValueClass::Real:
    case ValueClass::Money: {
        const double d = std::nearbyint(cellToDouble(field, cell));
        if (!(std::fabs(d) < 9.2e18))
            throwOutOfRange(cellToString(field.type, cell), field);
        return std::int64_t(d);
    }
    case ValueClass::Text:
        // Text is parsed again on every read. Date and byte fields cannot be read as integers at
        // all.
        if (const auto v = parseInteger(cell.bytes))
            return *v;
        throwInvalid(fromUtf8(cell), "整数", field);
    default:
        throwCannotRead(field, "整数");
    }
}

double cellToDouble(const FieldDef& field, const CellView& cell)
{
    if (cell.null)
        return 0.0;
    switch (valueClass(field.type)) {
    case ValueClass::Integer:
    case ValueClass::Boolean:
        return double(cell.fixed);
    case ValueClass::Real:
        return slotToDouble(cell.fixed);
    case ValueClass::Money:
        return double(cell.fixed) / double(kMoneyScale);
    case ValueClass::DateTime:
    case ValueClass::Date:
    case ValueClass::Time:
        // Date kinds read as days since 1899-12-30 with a fraction for the time of day, the
        // inverse of delphiDateTimeToMsecs.
        return msecsToDelphiDateTime(cell.fixed);
    case ValueClass::Text:
        if (const auto v = parseReal(cell.bytes))
            return *v;
        throwInvalid(fromUtf8(cell), "浮点数", field);
    default:
        throwCannotRead(field, "数值");
    }
}

bool cellToBoolean(const FieldDef& field, const CellView& cell)
{
    if (cell.null)
        return false;
    switch (valueClass(field.type)) {
    case ValueClass::Integer:
    case ValueClass::Boolean:
    // Money is tested on the scaled integer, which is zero exactly when the amount is.
    case ValueClass::Money:
        return cell.fixed != 0;
    case ValueClass::Real:
        return slotToDouble(cell.fixed) != 0.0;
    case ValueClass::Text:
        if (const auto v = parseBoolean(cell.bytes))
            return *v;
        throwInvalid(fromUtf8(cell), "布尔", field);
    default:
        throwCannotRead(field, "布尔值");
    }
}

// A number is taken as days in the double form. A Time field is placed on 1899-12-30, just as
// encoding does.
std::optional<std::int64_t> cellToWallClock(const FieldDef& field, const CellView& cell)
{
    if (cell.null)
        return std::nullopt;
    switch (valueClass(field.type)) {
    case ValueClass::DateTime:
    case ValueClass::Date:
        return cell.fixed;
    case ValueClass::Time:
        return dateToMsecs(QDate(1899, 12, 30)) + cell.fixed;
    case ValueClass::Real:
    case ValueClass::Money:
    case ValueClass::Integer:
        return delphiDateTimeToMsecs(cellToDouble(field, cell));
    case ValueClass::Text:
        if (const auto ms = parseDateTime(cell.bytes))
            return *ms;
        throwInvalid(fromUtf8(cell), "日期时间", field);
    default:
        throwCannotRead(field, "日期时间");
    }
}

QDateTime cellToDateTime(const FieldDef& field, const CellView& cell)
{
    const auto ms = cellToWallClock(field, cell);
    return ms ? msecsToDateTime(*ms) : QDateTime();
}

QByteArray cellToBytes(FieldType type, const CellView& cell)
{
    if (cell.null)
        return {};
    const ValueClass cls = valueClass(type);
    if (cls == ValueClass::Text || cls == ValueClass::Bytes)
        return QByteArray(cell.bytes.data(), qsizetype(cell.bytes.size()));
    // Every other class yields the UTF-8 of the text cellToString gives it.
    return cellToString(type, cell).toUtf8();
}

// Reals compare as doubles. Text compares byte by byte, which for UTF-8 is code point order,
// unless caseInsensitive is set. Every other class compares the fixed slot as int64, which orders
// integers, money and milliseconds by value.
int compareCells(ValueClass c, const CellView& a, const CellView& b, bool caseInsensitive)
{
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (c) {
    case ValueClass::Real:
        return order(slotToDouble(a.fixed), slotToDouble(b.fixed));
    case ValueClass::Text:
        if (caseInsensitive)
            return QString::compare(fromUtf8(a), fromUtf8(b), Qt::CaseInsensitive);
        // order(compare, 0) reduces compare's result to -1, 0 or 1.
        return order(a.bytes.compare(b.bytes), 0);
    case ValueClass::Bytes:
        return order(a.bytes.compare(b.bytes), 0);
    default:
        return order(a.fixed, b.fixed);
    }
}

} // namespace cv
