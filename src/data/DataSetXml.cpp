#include "DataSetXml.h"

#include "SaveKey.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"
#include "platform/memtable/FieldValue.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Hex.h"

#include <corvelian/Interfaces.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cv::data {

using namespace corvelian;

namespace {

constexpr char16_t kRecordIdName[] = u"RecordID";

// How a field's value reaches the document: typed as the table answers it
// (32-bit, unsigned 32-bit and 64-bit integers, reals, booleans), as text,
// or converted here.
enum class ValueKind { Int32, UInt32, Int64, Real, Boolean, Text, Money, DateTime, Binary, None };

ValueKind valueKindOf(FieldType type)
{
    switch (valueClass(type)) {
    case ValueClass::Integer:
        return type == FieldType::LargeInt   ? ValueKind::Int64
               : type == FieldType::LongWord ? ValueKind::UInt32
                                             : ValueKind::Int32;
    case ValueClass::Boolean:
        return ValueKind::Boolean;
    case ValueClass::Real:
        return ValueKind::Real;
    case ValueClass::Money:
        return ValueKind::Money;
    case ValueClass::Date:
    case ValueClass::Time:
    case ValueClass::DateTime:
        return ValueKind::DateTime;
    case ValueClass::Text:
        return ValueKind::Text;
    // Every binary kind goes as hexadecimal: raw bytes are no attribute text.
    case ValueClass::Bytes:
        return ValueKind::Binary;
    case ValueClass::None:
        break;
    }
    return ValueKind::None;
}

struct Column {
    int field;
    std::u16string name; // ready for every call of the write
    ValueKind kind;
};

std::vector<Column> columnsToWrite(const MemTable& table, const QStringList& names,
                                   bool visibleOnly)
{
    std::vector<int> fields;
    if (names.isEmpty()) {
        for (int i = 0; i < table.fieldCount(); ++i)
            fields.push_back(i);
    } else {
        for (const QString& name : names)
            if (const int i = table.fieldIndex(name); i >= 0)
                fields.push_back(i);
    }
    std::vector<Column> columns;
    for (const int i : fields) {
        const FieldDef& def = table.fieldDef(i);
        if (visibleOnly && !def.visible)
            continue;
        columns.push_back({i, def.name.toStdU16String(), valueKindOf(def.type)});
    }
    return columns;
}

// "yyyy-mm-dd hh:mm:ss:zzz" of the stored wall-clock value; the hyphens are
// literal, the colons the time separator of the process settings. Written in
// place: a save writes one per date field and row.
class DateTimeText {
public:
    explicit DateTimeText(std::int64_t wallClock)
    {
        int year = 0, month = 0, day = 0; // the calendar's parts at once, not one by one
        msecsToDate(wallClock).getDate(&year, &month, &day);
        const QTime time = msecsToTime(wallClock);
        const char16_t timeSeparator = text::formatSettings().timeSeparator.unicode();
        char16_t* out = writePadded(m_text, std::clamp(year, 0, 9999), 4);
        *out++ = u'-';
        out = writePadded(out, month, 2);
        *out++ = u'-';
        out = writePadded(out, day, 2);
        *out++ = u' ';
        out = writePadded(out, time.hour(), 2);
        *out++ = timeSeparator;
        out = writePadded(out, time.minute(), 2);
        *out++ = timeSeparator;
        out = writePadded(out, time.second(), 2);
        *out++ = timeSeparator;
        *writePadded(out, time.msec(), 3) = 0;
        if (year < 0 || year > 9999) // the year's full number, at least four digits
            m_wide = toQString().replace(0, 4, QString::number(year).rightJustified(4, u'0'));
    }

    // NUL-terminated, valid while the object lives.
    const char16_t* get() const { return m_wide.isEmpty() ? m_text : wideArg(m_wide); }
    QString toQString() const
    {
        return m_wide.isEmpty() ? QString(reinterpret_cast<const QChar*>(m_text), kLength) : m_wide;
    }

private:
    static constexpr int kLength = 23;

    static char16_t* writePadded(char16_t* out, int value, int width)
    {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = char16_t(u'0' + value % 10);
        return out + width;
    }

    char16_t m_text[kLength + 1];
    QString m_wide; // a year outside 0..9999
};

// The value of a non-null field as it goes to an element's text; an invalid
// QVariant when there is nothing to write.
QVariant valueOf(const MemTable& table, const Column& column)
{
    switch (column.kind) {
    case ValueKind::Money:
        return table.asFloat(column.field);
    case ValueKind::DateTime: {
        const auto wallClock = table.asWallClock(column.field);
        return wallClock ? QVariant(DateTimeText(*wallClock).toQString()) : QVariant();
    }
    case ValueKind::Binary:
        return text::bytesToHex(table.asBytes(column.field));
    default:
        break;
    }
    return table.value(column.field);
}

CvVariant typedVariant(std::uint16_t type)
{
    CvVariant value;
    CvVariantInit(&value);
    value.vt = type;
    return value;
}

template <class I> QString lastErrorOf(I* object)
{
    WideString text;
    if (object && CvSucceeded(object->GetLastError(text.put())))
        return text.toQString();
    return {};
}

// A variant for one call: cleared (its string freed) however the call ends.
class CallVariant {
public:
    explicit CallVariant(const QVariant& value)
    {
        CvVariantInit(&m_value);
        toCvVariant(value, &m_value);
    }
    ~CallVariant() { CvVariantClear(&m_value); }
    CallVariant(const CallVariant&) = delete;
    CallVariant& operator=(const CallVariant&) = delete;
    const CvVariant* get() const { return &m_value; }

private:
    CvVariant m_value;
};

class RecordWriter {
public:
    RecordWriter(ICVXMLDocument& document, TCVXMLNode& parent, const QString& rowName,
                 bool asAttributes, std::vector<Column> columns)
        : m_document(document), m_parent(parent), m_rowName(rowName.toStdU16String()),
          m_asAttributes(asAttributes), m_columns(std::move(columns))
    {
    }

    void write(const MemTable& table, int number)
    {
        ComPtr<TCVXMLNode> row = appendElement(m_parent, m_rowName.c_str());
        writeRecordId(*row, number);
        for (const Column& column : m_columns) {
            if (table.isNull(column.field))
                continue;
            writeField(table, *row, column);
        }
    }

private:
    ComPtr<TCVXMLNode> appendElement(TCVXMLNode& parent, const char16_t* name)
    {
        ComPtr<TCVXMLNode> child;
        checkHost(m_document.AppendChild(&parent, name, child.put()), &m_document);
        if (!child)
            throw Exception(QStringLiteral("创建XML数据集节点失败."));
        return child;
    }

    void writeRecordId(TCVXMLNode& row, int number)
    {
        if (m_asAttributes) {
            CvVariant value = typedVariant(CV_VT_I4);
            value.i4 = number;
            checkHost(row.SetAttributeValue(kRecordIdName, &value), &row);
        } else {
            ComPtr<TCVXMLNode> element = appendElement(row, kRecordIdName);
            checkHost(element->SetText(wideArg(QString::number(number))), element.get());
        }
    }

    void writeField(const MemTable& table, TCVXMLNode& row, const Column& column)
    {
        try {
            if (m_asAttributes) {
                setAttribute(table, row, column);
                return;
            }
            const QVariant value = valueOf(table, column);
            if (value.isValid())
                setElementText(row, column.name.c_str(), value);
        } catch (const Exception& e) {
            // The host's reason, or the writer's own when the host was not asked.
            const QString reason = failureText(row);
            throw Exception(QStringLiteral("XML节点赋值失败.") +
                                (reason.isEmpty() ? e.message() : reason),
                            e.code());
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("XML节点赋值失败.") + failureText(row));
        }
    }

    // One call per field, its value read straight from the table: numbers and
    // booleans go typed, the rest as text without a string of its own.
    void setAttribute(const MemTable& table, TCVXMLNode& row, const Column& column)
    {
        const char16_t* name = column.name.c_str();
        const int field = column.field;
        switch (column.kind) {
        case ValueKind::Int32:
            return setTyped(row, name, CV_VT_I4, &CvVariant::i4, table.asInt64(field));
        case ValueKind::UInt32:
            return setTyped(row, name, CV_VT_UI4, &CvVariant::ui4, table.asInt64(field));
        case ValueKind::Int64:
            return setTyped(row, name, CV_VT_I8, &CvVariant::i8, table.asInt64(field));
        case ValueKind::Real:
        case ValueKind::Money:
            return setTyped(row, name, CV_VT_R8, &CvVariant::r8, table.asFloat(field));
        case ValueKind::Boolean:
            return setTyped(row, name, CV_VT_BOOL, &CvVariant::boolVal,
                            table.asBoolean(field) ? CV_TRUE : CV_FALSE_BOOL);
        case ValueKind::Text:
            return setText(row, name, table.asString(field));
        case ValueKind::DateTime:
            if (const auto wallClock = table.asWallClock(field))
                checkHost(row.SetAttribute(name, DateTimeText(*wallClock).get()), &row);
            return;
        case ValueKind::Binary:
            return setText(row, name, text::bytesToHex(table.asBytes(field)));
        case ValueKind::None:
            return;
        }
    }

    template <class T, class V>
    void setTyped(TCVXMLNode& row, const char16_t* name, std::uint16_t type, T CvVariant::*member,
                  V value)
    {
        CvVariant variant = typedVariant(type);
        variant.*member = T(value);
        checkHost(row.SetAttributeValue(name, &variant), &row);
    }

    // A NUL would end the text at the host: refused, never shortened.
    void setText(TCVXMLNode& row, const char16_t* name, const QString& text)
    {
        if (text.contains(QChar(u'\0')))
            throw Exception(
                QStringLiteral("字段%1的文本含有NUL字符，不能保存.").arg(QString::fromUtf16(name)));
        checkHost(row.SetAttribute(name, wideArg(text)), &row);
    }

    void setElementText(TCVXMLNode& row, const char16_t* name, const QVariant& value)
    {
        ComPtr<TCVXMLNode> element = appendElement(row, name);
        checkHost(element->SetText(wideArg(text::variantToText(value))), element.get());
    }

    // Attribute form reads the reason on the row element, element form on
    // the document, where the failing call left it.
    QString failureText(TCVXMLNode& row)
    {
        return m_asAttributes ? lastErrorOf(&row) : lastErrorOf(&m_document);
    }

    ICVXMLDocument& m_document;
    TCVXMLNode& m_parent;
    std::u16string m_rowName;
    bool m_asAttributes;
    std::vector<Column> m_columns;
};

// With no limit the caller's current record is restored after the write,
// also when the write fails; a record that cannot be found again is no error.
class CursorRestore {
public:
    CursorRestore(MemTable& table, bool restore)
        : m_table(table), m_bookmark(table.bookmark()), m_restore(restore)
    {
    }
    ~CursorRestore()
    {
        if (!m_restore)
            return;
        try {
            m_table.gotoBookmark(m_bookmark);
        } catch (...) {
        }
    }
    CursorRestore(const CursorRestore&) = delete;
    CursorRestore& operator=(const CursorRestore&) = delete;

private:
    MemTable& m_table;
    MemTable::Bookmark m_bookmark;
    bool m_restore;
};

} // namespace

void WriteRecordNodes(MemTable& table, ICVXMLDocument* document, TCVXMLNode* parent,
                      const XmlWriteOptions& options)
{
    if (!table.active())
        throw Exception(QStringLiteral("源数据集未打开."));
    if (!parent || !document)
        throw Exception(QStringLiteral("创建XML数据集节点失败."));
    const int limit = options.limit;
    // A whole-table write leaves the cursor where it was: the bound grids
    // need not follow it row by row (nor hand in an editor on the way).
    std::optional<DisplayFreeze> freeze;
    if (limit == 0)
        freeze.emplace(table);
    const CursorRestore restore(table, limit == 0);
    if (limit == 0)
        table.first();
    RecordWriter writer(*document, *parent, options.rowName, options.asAttributes,
                        columnsToWrite(table, options.fieldNames, options.visibleOnly));
    int number = 0;
    while (!table.eof()) {
        writer.write(table, ++number);
        if (limit == 0 || number != limit) {
            table.next();
            continue;
        }
        if (options.advance)
            table.next();
        break;
    }
}

void DataSetToXML(MemTable& table, ICVXMLDocument* document, const QString& path,
                  const XmlWriteOptions& options)
{
    ComPtr<TCVXMLNode> parent;
    if (document)
        checkHost(document->ForceNodeByPath(wideArg(path), parent.put()), document);
    WriteRecordNodes(table, document, parent.get(), options);
}

void DataSetFieldsToXML(MemTable& table, ICVXMLDocument* document, const QString& path,
                        const QStringList& fieldNames, XmlWriteOptions options)
{
    options.fieldNames = fieldNames;
    DataSetToXML(table, document, path, options);
}

namespace {

ComPtr<TCVXMLNode> rootElement(ICVXMLDocument& document)
{
    ComPtr<TCVXMLNode> root;
    checkHost(document.GetRootElement(root.put()), &document);
    return root;
}

QString nodeXml(TCVXMLNode& node)
{
    WideString xml;
    checkHost(node.GetXML(xml.put()), &node);
    return xml.toQString();
}

} // namespace

bool HasRootElement(ICVXMLDocument& document)
{
    return bool(rootElement(document));
}

QString WriteSaveKey(ICVXMLDocument& document, SaveKey& key, const QString& call)
{
    const ComPtr<TCVXMLNode> root = rootElement(document);
    if (!root)
        throw Exception(QStringLiteral("XML文档没有根节点."));
    const QString request = nodeXml(*root) + QLatin1Char('\n') + call;
    const CallVariant value{QVariant(key.keyFor(request))};
    checkHost(root->SetAttributeValue(wideArg(SaveKeyAttribute), value.get()), root.get());
    return nodeXml(*root);
}

} // namespace cv::data
