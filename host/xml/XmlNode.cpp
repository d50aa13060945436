#include "XmlNode.h"

#include "GuardedCall.h"
#include "Utf16.h"
#include "VariantText.h"
#include "XmlDocument.h"
#include "XmlText.h"

#include <algorithm>
#include <new>
#include <utility>

namespace cv::host {

using namespace corvelian;

namespace {

bool isText(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

TCVXMLNode* XmlNode::create(XmlDocument& document, pugi::xml_node element,
                            RecordAttributes::Handle record)
{
    auto* node = new XmlNode(document, element, record);
    node->AddRef();
    return node;
}

XmlNode::XmlNode(XmlDocument& document, pugi::xml_node element, RecordAttributes::Handle record)
    : m_document(document), m_element(element), m_generation(document.generation()),
      m_record(record), m_ownsAttributes(record != RecordAttributes::kNone),
      m_otherAppendsSeen(document.otherAppends())
{
    m_document.AddRef();
}

XmlNode::~XmlNode()
{
    m_document.Release();
}

void* XmlNode::findInterface(const CvGuid& iid)
{
    if (iid == implementationIid())
        return this;
    return ComObject::findInterface(iid);
}

pugi::xml_node XmlNode::element() const
{
    if (m_document.generation() != m_generation)
        throw Exception(QStringLiteral("节点所在的文档已被重建或重新载入，节点不再可用"));
    return m_element;
}

// A failure is also left on the document: callers that build a document
// through several nodes read the reason there.
template <class F> CvStatus XmlNode::guarded(F&& body, const std::source_location& where) noexcept
{
    const CvStatus status = guardedCall(m_lastError, [&] {
        enterHostCall(m_document.faults(), where);
        return body();
    });
    if (CvFailed(status))
        m_document.noteError(m_lastError);
    return status;
}

const NameCache::Name& XmlNode::attributeName(const char16_t* name)
{
    return m_document.names().find(name, "属性");
}

// Attributes set in turn, as on every record of a save, are named in the
// same order each time.
const NameCache::Name& XmlNode::nextAttributeName(const char16_t* name)
{
    const NameCache::Name& found = m_document.names().findAfter(m_lastName, name, "属性");
    m_lastName = &found;
    return found;
}

// Nothing removes attributes, so the element's last attribute tells whether
// another node appended one since; that is looked at only when some node did.
bool XmlNode::knowsEveryAttribute(const pugi::xml_node& element)
{
    if (!m_ownsAttributes || m_document.otherAppends() == m_otherAppendsSeen)
        return m_ownsAttributes;
    m_ownsAttributes = element.last_attribute() == m_lastAppended;
    m_otherAppendsSeen = m_document.otherAppends();
    return m_ownsAttributes;
}

bool XmlNode::appended(const NameCache::Name& name) const
{
    if (name.id < 64)
        return (m_appendedIds >> name.id) & 1;
    return std::find(m_appendedMore.begin(), m_appendedMore.end(), name.id) != m_appendedMore.end();
}

void XmlNode::noteName(const NameCache::Name& name)
{
    if (name.id == NameCache::kUncached)
        m_ownsAttributes = false;
    else if (name.id < 64)
        m_appendedIds |= std::uint64_t(1) << name.id;
    else
        m_appendedMore.push_back(name.id);
}

void XmlNode::noteAppended(const NameCache::Name& name, pugi::xml_attribute attribute)
{
    m_lastAppended = attribute;
    noteName(name);
}

// A name new to the record goes to its text while it is the latest record.
bool XmlNode::keepsInRecord(const NameCache::Name& name) const
{
    return m_record != RecordAttributes::kNone && name.id != NameCache::kUncached &&
           m_document.records().appendable(m_record) && !appended(name);
}

// From here on the element's attributes are in the tree. When another node
// moved them there it may have added its own: this node no longer knows them all.
void XmlNode::leaveRecord(const pugi::xml_node& element)
{
    if (m_record == RecordAttributes::kNone)
        return;
    RecordAttributes& records = m_document.records();
    if (records.kept(m_record)) {
        records.materialize(m_record);
        m_lastAppended = element.last_attribute();
    } else {
        m_ownsAttributes = false;
    }
    m_record = RecordAttributes::kNone;
}

// The attribute of that name, appended when the element has none.
pugi::xml_attribute XmlNode::attributeFor(pugi::xml_node element, const NameCache::Name& name)
{
    if (!knowsEveryAttribute(element)) {
        m_ownsAttributes = false;
        if (pugi::xml_attribute existing = element.attribute(name.utf8.c_str()))
            return existing;
        m_document.noteOtherAppend();
        return element.append_attribute(name.utf8.c_str());
    }
    if (appended(name))
        return element.attribute(name.utf8.c_str());
    pugi::xml_attribute attribute = element.append_attribute(name.utf8.c_str());
    if (attribute)
        noteAppended(name, attribute);
    return attribute;
}

CvStatus XmlNode::GetNodeName(CvBStr* name)
{
    return guarded([&] {
        requireOut(name);
        *name = newBStr(element().name());
        return CV_OK;
    });
}

CvStatus XmlNode::SetText(const char16_t* text)
{
    return guarded([&] {
        pugi::xml_node target = element();
        leaveRecord(target); // a text is a child, which a kept record does not have
        std::string& value = m_document.buffers().value;
        value.clear();
        appendUtf8(value, text);
        for (pugi::xml_node child = target.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (isText(child))
                target.remove_child(child);
            child = next;
        }
        if (!value.empty() &&
            !target.prepend_child(pugi::node_pcdata).set_value(value.c_str(), value.size()))
            throw std::bad_alloc();
        return CV_OK;
    });
}

CvStatus XmlNode::GetXML(CvBStr* xml)
{
    return guarded([&] {
        requireOut(xml);
        BStrBuilder text;
        appendXml(text, element(), m_document.records());
        *xml = text.release();
        return CV_OK;
    });
}

CvStatus XmlNode::GetLastError(CvBStr* text)
{
    std::string unrecorded; // a failure here leaves the text for a later, correct call
    const std::source_location where = std::source_location::current();
    return guardedCall(unrecorded, [&] {
        enterHostCall(m_document.faults(), where);
        requireOut(text);
        *text = newBStr(m_lastError);
        return CV_OK;
    });
}

CvStatus XmlNode::GetText(CvBStr* text)
{
    return guarded([&] {
        requireOut(text);
        std::string joined;
        for (const pugi::xml_node child : element().children())
            if (isText(child))
                joined += child.value();
        *text = newBStr(joined);
        return CV_OK;
    });
}

CvStatus XmlNode::GetAttribute(const char16_t* name, CvBStr* value)
{
    return guarded([&] {
        requireOut(value);
        pugi::xml_node target = element();
        leaveRecord(target);
        *value = newBStr(target.attribute(attributeName(name).utf8.c_str()).value());
        return CV_OK;
    });
}

CvStatus XmlNode::SetAttribute(const char16_t* name, const char16_t* value)
{
    return guarded([&] {
        pugi::xml_node target = element();
        const NameCache::Name& key = nextAttributeName(name);
        if (keepsInRecord(key)) {
            m_document.records().append(m_record, key.attributeStart, value);
            noteName(key);
            return CV_OK;
        }
        leaveRecord(target);
        std::string& text = m_document.buffers().value;
        text.clear();
        appendUtf8(text, value);
        if (!attributeFor(target, key).set_value(text.c_str(), text.size()))
            throw std::bad_alloc();
        return CV_OK;
    });
}

void XmlNode::setRecordValue(const NameCache::Name& name, const CvVariant& value)
{
    RecordAttributes& records = m_document.records();
    if (value.vt == CV_VT_BSTR) {
        records.append(m_record, name.attributeStart, value.bstr);
    } else {
        std::string& text = m_document.buffers().value;
        text.clear();
        appendVariantText(text, value); // digits and signs alone
        records.appendPlain(m_record, name.attributeStart, text);
    }
    noteName(name);
}

CvStatus XmlNode::SetAttributeValue(const char16_t* name, const CvVariant* value)
{
    return guarded([&] {
        if (!value)
            throw Exception(QStringLiteral("属性值为空指针"), CV_E_POINTER);
        pugi::xml_node target = element();
        const NameCache::Name& key = nextAttributeName(name);
        if (keepsInRecord(key)) {
            setRecordValue(key, *value);
            return CV_OK;
        }
        leaveRecord(target);
        std::string& text = m_document.buffers().value;
        text.clear();
        appendVariantText(text, *value);
        if (!attributeFor(target, key).set_value(text.c_str(), text.size()))
            throw std::bad_alloc();
        return CV_OK;
    });
}

} // namespace cv::host
