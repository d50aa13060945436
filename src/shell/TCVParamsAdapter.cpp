/*
 * Backs the host's parameter list. Each entry keeps its value as text plus a kind code (1 integer,
 * 2 floating point, 0 text), which SetValue takes from the variant type. GetValue always hands the
 * text back as a string variant. FormatText rebuilds typed format arguments from the entries in
 * order and substitutes them into the caller's format string, reporting a format error through the
 * done flag and the last error rather than through the status. ArgumentToVariant maps a single
 * format argument to a QVariant.
 */
#include "TCVParamsAdapter.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"
#include "platform/text/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace cv::shell {

using namespace corvelian;
using text::FormatArg;

namespace {
// Converts the stored text back according to its kind, so an entry set from an integer variant
// formats as an integer; kind 0 and any other kind format as a string.
FormatArg argumentOfEntry(const TCVParamsAdapter::Entry& entry)
{
    switch (entry.kind) {
    case 1:
        return FormatArg::integer(text::strToInt(entry.text));
    case 2:
        return FormatArg::extended(text::strToFloat(entry.text));
    case 3:
        return FormatArg::int64(text::strToInt64(entry.text));
    default:
        return FormatArg::ansiString(entry.text);
    }
}

bool isDateVariant(const QVariant& v)
{
    const int type = v.typeId();
    return type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
}
} // namespace

// Throws for negative or too-large indexes, for example index 3 in a list of 3; guardBoundary
// turns that into the returned status.
TCVParamsAdapter::Entry& TCVParamsAdapter::entryAt(std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= m_entries.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_entries[std::size_t(index)];
}

int TCVParamsAdapter::KindOfVariant(const CvVariant& value)
{
    switch (value.vt) {
    case CV_VT_I2:
    case CV_VT_I4:
    case CV_VT_UI1:
    case CV_VT_UI2:
    case CV_VT_UI4:
        return 1;
    case CV_VT_R4:
    case CV_VT_R8:
    case CV_VT_CY:
        return 2;
    default:
        // Text stays text: a 64-bit-integer kind would make FormatText refuse
        // every value that is not a number.
        return 0;
    }
}

CvStatus CV_CALL TCVParamsAdapter::GetLastError(CvBStr* text)
{
    return guardBoundary([&] {
        requirePointer(text);
        *text = allocWide(m_lastError);
    });
}

CvStatus CV_CALL TCVParamsAdapter::GetCount(std::int32_t* count)
{
    return guardBoundary([&] {
        requirePointer(count);
        *count = std::int32_t(m_entries.size());
    });
}

CvStatus CV_CALL TCVParamsAdapter::SetCount(std::int32_t count)
{
    return guardBoundary([&] {
        requireListCount(count);
        // Growing adds default entries at the end; shrinking drops the last ones.
        m_entries.resize(std::size_t(count));
    });
}

CvStatus CV_CALL TCVParamsAdapter::GetValue(std::int32_t index, CvVariant* value)
{
    return guardBoundary([&] {
        requirePointer(value);
        const Entry& entry = entryAt(index);
        CvVariantInit(value); // [out]: what the caller passed is not ours to free
        value->vt = CV_VT_BSTR;
        value->bstr = allocWide(entry.text);
    });
}

CvStatus CV_CALL TCVParamsAdapter::SetValue(std::int32_t index, CvVariant value)
{
    return guardBoundary([&] {
        Entry& entry = entryAt(index);
        // The kind comes from the variant's own type before the value becomes text, so a 4-byte
        // integer gets kind 1 and a double kind 2.
        entry.kind = KindOfVariant(value);
        entry.text = text::variantToText(fromCvVariant(value));
    });
}

CvStatus CV_CALL TCVParamsAdapter::FormatText(CvBStr* text, CvWordBool* done)
{
    return guardBoundary([&] {
        requirePointer(text);
        requirePointer(done);
        // Only this module's Exception is caught here: it clears done and keeps the message, while
        // any other failure still reaches guardBoundary.
        try {
            std::vector<FormatArg> arguments;
            arguments.reserve(m_entries.size());
            for (const Entry& entry : m_entries)
                arguments.push_back(argumentOfEntry(entry));
            const QString formatted = text::format(fromWide(*text), arguments);
            // The caller's text is replaced only after formatting has succeeded.
            assignWide(text, formatted);
            *done = CV_TRUE;
        } catch (const Exception& e) {
            m_lastError = e.message();
            *done = CV_FALSE_BOOL;
        }
    });
}

// Object and Class arguments throw, and pointer-like kinds become a variant holding a null
// pointer. A date, list or byte-array variant is kept as it is, and any other variant becomes
// text.
QVariant TCVParamsAdapter::ArgumentToVariant(const FormatArg& argument)
{
    using Kind = FormatArg::Kind;
    switch (argument.kind()) {
    case Kind::Integer:
        return int(argument.intValue());
    case Kind::Boolean:
        return argument.intValue() != 0;
    case Kind::Char:
        return QString(QChar(char16_t(argument.intValue() & 0xFF)));
    case Kind::Extended:
        return argument.floatValue();
    case Kind::ShortString:
    case Kind::AnsiString:
    case Kind::PChar:
    case Kind::WideString:
    case Kind::UnicodeString:
        return argument.text();
    case Kind::Currency:
        return text::currencyToText(argument.intValue());
    case Kind::Variant: {
        const QVariant& v = argument.variantValue();
        if (isDateVariant(v) || v.typeId() == QMetaType::QVariantList ||
            v.typeId() == QMetaType::QByteArray)
            return v;
        return text::variantToText(v);
    }
    case Kind::Int64:
        return qlonglong(argument.intValue());
    case Kind::Object:
        throw Exception(
            QStringLiteral("不支持对象类型:%1！请将其转换为 varray of byte ").arg(argument.text()));
    case Kind::Class:
        throw Exception(QStringLiteral("不支持Class类型:%1！ ").arg(QStringLiteral("vtClass")));
    case Kind::Pointer:
    case Kind::WideChar:
    case Kind::PWideChar:
    case Kind::Interface:
        return QVariant::fromValue(nullptr);
    }
    return {};
}

} // namespace cv::shell
