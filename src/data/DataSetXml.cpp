#include "DataSetXml.h"

#include "SaveKey.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Hex.h"

#include <corvelian/Interfaces.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cv::data {

using namespace corvelian;

namespace {

const QString kRecordId = QStringLiteral("RecordID");

// How a field's value reaches the document.
enum class ValueKind { Typed, Money, DateTime, Binary };

ValueKind valueKindOf(FieldType type)
{
    switch (type) {
    case FieldType::Currency:
        return ValueKind::Money;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return ValueKind::DateTime;
    // Every binary kind goes as hexadecimal: raw bytes are no attribute text.
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return ValueKind::Binary;
    default:
        return ValueKind::Typed;
    }
}

struct Column {
    int field;
    QString name;
    ValueKind kind;
};

// The fields to write, in order; names that are no field, and hidden fields
// when only visible ones are asked for, are dropped here once.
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
        columns.push_back({i, def.name, valueKindOf(def.type)});
    }
    return columns;
}

char16_t* writePadded(char16_t* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char16_t(u'0' + value % 10);
    return out + width;
}

// "yyyy-mm-dd hh:mm:ss:zzz" of the stored wall-clock value; the hyphens are
// literal, the colons the time separator of the process settings. Written in
// place: a save writes one per date field and row.
QString dateTimeText(std::int64_t wallClock)
{
    const QDate date = msecsToDate(wallClock);
    const QTime time = msecsToTime(wallClock);
    const char16_t timeSeparator = text::formatSettings().timeSeparator.unicode();
    char16_t text[23];
    char16_t* out = writePadded(text, std::clamp(date.year(), 0, 9999), 4);
    *out++ = u'-';
    out = writePadded(out, date.month(), 2);
    *out++ = u'-';
    out = writePadded(out, date.day(), 2);
    *out++ = u' ';
    out = writePadded(out, time.hour(), 2);
    *out++ = timeSeparator;
    out = writePadded(out, time.minute(), 2);
    *out++ = timeSeparator;
    out = writePadded(out, time.second(), 2);
    *out++ = timeSeparator;
    writePadded(out, time.msec(), 3);
    QString result(reinterpret_cast<const QChar*>(text), 23);
    if (date.year() < 0 || date.year() > 9999) // the year's full number, at least four digits
        result.replace(0, 4, QString::number(date.year()).rightJustified(4, u'0'));
    return result;
}

// The value of a non-null field as it goes to the document; an invalid
// QVariant when there is nothing to write.
QVariant valueOf(const MemTable& table, const Column& column)
{
    switch (column.kind) {
    case ValueKind::Money:
        return table.asFloat(column.field);
    case ValueKind::DateTime: {
        const auto wallClock = table.asWallClock(column.field);
        return wallClock ? QVariant(dateTimeText(*wallClock)) : QVariant();
    }
    case ValueKind::Binary:
        return text::bytesToHex(table.asBytes(column.field));
    case ValueKind::Typed:
        break;
    }
    return table.value(column.field);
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
        : m_document(document), m_parent(parent), m_rowName(rowName), m_asAttributes(asAttributes),
          m_columns(std::move(columns))
    {
    }

    void write(const MemTable& table, int number)
    {
        ComPtr<TCVXMLNode> row = appendElement(m_parent, m_rowName);
        writeRecordId(*row, number);
        for (const Column& column : m_columns) {
            if (table.isNull(column.field))
                continue;
            writeField(table, *row, column);
        }
    }

private:
    ComPtr<TCVXMLNode> appendElement(TCVXMLNode& parent, const QString& name)
    {
        ComPtr<TCVXMLNode> child;
        checkHost(m_document.AppendChild(&parent, wideArg(name), child.put()), &m_document);
        if (!child)
            throw Exception(QStringLiteral("创建XML数据集节点失败."));
        return child;
    }

    void writeRecordId(TCVXMLNode& row, int number)
    {
        if (m_asAttributes) {
            const CallVariant value{QVariant(number)};
            checkHost(row.SetAttributeValue(wideArg(kRecordId), value.get()), &row);
        } else {
            ComPtr<TCVXMLNode> element = appendElement(row, kRecordId);
            checkHost(element->SetText(wideArg(QString::number(number))), element.get());
        }
    }

    void writeField(const MemTable& table, TCVXMLNode& row, const Column& column)
    {
        try {
            const QVariant value = valueOf(table, column);
            if (!value.isValid())
                return;
            if (m_asAttributes)
                setAttribute(row, column.name, value);
            else
                setElementText(row, column.name, value);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("XML节点赋值失败.") + failureText(row), e.code());
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("XML节点赋值失败.") + failureText(row));
        }
    }

    void setAttribute(TCVXMLNode& row, const QString& name, const QVariant& value)
    {
        // Text goes as it is, without a string of its own for the call.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            checkHost(row.SetAttribute(wideArg(name), wideArg(text)), &row);
            return;
        }
        const CallVariant variant(value);
        checkHost(row.SetAttributeValue(wideArg(name), variant.get()), &row);
    }

    void setElementText(TCVXMLNode& row, const QString& name, const QVariant& value)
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
    const QString& m_rowName;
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
