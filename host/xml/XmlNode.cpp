/*
 * Wraps one element of an XmlDocument's pugixml tree as a TCVXMLNode and holds a reference to the
 * document for as long as the node lives. Every interface method runs its body through callNoted,
 * which turns exceptions into a status and copies a failure's reason onto the document. Each
 * method reaches the element through element(), which throws once the document's tree has been
 * replaced. While a freshly appended record is still appendable, new attribute names go into
 * RecordAttributes as text; reading an attribute, setting text or setting a name again first calls
 * leaveRecord, which moves that text into the tree.
 */
#include "XmlNode.h"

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

// pugixml keeps plain text and CDATA sections as separate child nodes, and both count as the
// element's own text for GetText and SetText.
bool isText(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

// The caller owns the reference taken here and gives it back with Release.
TCVXMLNode* XmlNode::create(XmlDocument& document, pugi::xml_node element,
                            RecordAttributes::Handle record)
{
    auto* node = new XmlNode(document, element, record);
    node->AddRef();
    return node;
}

// The generation is captured now, so that element() can tell when NewDocument or LoadXML has
// replaced the tree since.
XmlNode::XmlNode(XmlDocument& document, pugi::xml_node element, RecordAttributes::Handle record)
    : HostObject(document.faults()), m_document(document), m_element(element),
      m_generation(document.generation()), m_record(record)
{
    // Balanced by the Release in the destructor; the document owns the tree, so m_element stays
    // backed for the node's whole life.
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
    return HostObject::findInterface(iid);
}

pugi::xml_node XmlNode::element() const
{
    // After a replacement, m_element would point into the freed tree, so methods fetch the element
    // here before they change anything.
    if (m_document.generation() != m_generation)
        throw Exception(QStringLiteral("节点所在的文档已被重建或重新载入，节点不再可用"));
    return m_element;
}

template <class F> CvStatus XmlNode::callNoted(F&& body, const std::source_location& where)
{
    // call() reports the failure on this node; copying it to the document lets a caller that built
    // through several nodes read the reason there.
    const CvStatus status = call(std::forward<F>(body), where);
    if (CvFailed(status))
        m_document.noteError(lastError());
    return status;
}

const NameCache::Name& XmlNode::attributeName(const char16_t* name)
{
    // A plain lookup that does not move m_lastName, so reading an attribute leaves the prediction
    // for the next set unchanged.
    return m_document.names().find(name, "属性");
}

// Attributes set in turn, as on every record of a save, are named in the
// same order each time.
const NameCache::Name& XmlNode::nextAttributeName(const char16_t* name)
{
    // The name set last is the hint: a node that sets A, B, C passes A when looking up B and B
    // when looking up C.
    const NameCache::Name& found = m_document.names().findAfter(m_lastName, name, "属性");
    m_lastName = &found;
    return found;
}

bool XmlNode::appended(const NameCache::Name& name) const
{
    // Ids 0 to 63 are bits of one word (id 5 is bit 5, value 32); id 70 is searched in the vector.
    if (name.id < 64)
        return (m_appendedIds >> name.id) & 1;
    return std::find(m_appendedMore.begin(), m_appendedMore.end(), name.id) != m_appendedMore.end();
}

void XmlNode::noteName(const NameCache::Name& name)
{
    // Only reached for names that appended() rejects, so the vector holds no duplicates.
    if (name.id < 64)
        m_appendedIds |= std::uint64_t(1) << name.id;
    else
        m_appendedMore.push_back(name.id);
}

// A name new to the record goes to its text while it is the latest record.
bool XmlNode::keepsInRecord(const NameCache::Name& name) const
{
    // A name without a cache id cannot be tracked, so it goes to the tree. A name set a second
    // time fails the last test, and assign then updates that attribute in the tree.
    return m_record != RecordAttributes::kNone && name.id != NameCache::kUncached &&
           m_document.records().appendable(m_record) && !appended(name);
}

// From here on the element's attributes are in the tree, and are found there by name.
void XmlNode::leaveRecord()
{
    if (m_record == RecordAttributes::kNone)
        return;
    // Clearing the handle makes later calls return at once; from then on every set goes to the
    // tree.
    m_document.records().materialize(m_record); // nothing when another node's use moved them
    m_record = RecordAttributes::kNone;
}

// The attribute of that name, appended when the element has none.
pugi::xml_attribute XmlNode::attributeFor(pugi::xml_node element, const NameCache::Name& name)
{
    // Reusing an existing attribute makes a repeated set change the value instead of adding a
    // second attribute of that name.
    if (pugi::xml_attribute existing = element.attribute(name.utf8.c_str()))
        return existing;
    return element.append_attribute(name.utf8.c_str());
}

// Sets the attribute `name`: a name new to a record kept as text goes there
// (toRecord), anything else into the tree as the text toText writes.
template <class ToRecord, class ToText>
void XmlNode::assign(const char16_t* name, ToRecord&& toRecord, ToText&& toText)
{
    // Fetched first, so that a node whose tree was replaced throws before the record or the tree
    // is touched.
    pugi::xml_node target = element();
    const NameCache::Name& key = nextAttributeName(name);
    if (keepsInRecord(key)) {
        toRecord(m_document.records(), key.attributeStart);
        noteName(key);
        return;
    }
    // Needed before looking up the name: after a set of "a" that went to the record, a second set
    // of "a" finds the first "a" in the tree and overwrites it.
    leaveRecord();
    std::string& text = m_document.buffers().value;
    text.clear();
    toText(text);
    // set_value fails only when pugixml cannot allocate the copy.
    if (!attributeFor(target, key).set_value(text.c_str(), text.size()))
        throw std::bad_alloc();
}

CvStatus XmlNode::GetNodeName(CvBStr* name)
{
    return callNoted([&] {
        requireOut(name);
        *name = newBStr(element().name());
        return CV_OK;
    });
}

CvStatus XmlNode::SetText(const char16_t* text)
{
    return callNoted([&] {
        pugi::xml_node target = element();
        leaveRecord(); // a text is a child, which a kept record does not have
        std::string& value = m_document.buffers().value;
        value.clear();
        appendUtf8(value, text);
        // next is read before the removal, because the removed node no longer links to its
        // siblings; child elements are skipped and stay.
        for (pugi::xml_node child = target.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (isText(child))
                target.remove_child(child);
            child = next;
        }
        // Empty text leaves no text child. Otherwise the new text goes first, so <a>x<b/>y</a>
        // with "z" becomes <a>z<b/></a>.
        if (!value.empty() &&
            !target.prepend_child(pugi::node_pcdata).set_value(value.c_str(), value.size()))
            throw std::bad_alloc();
        return CV_OK;
    });
}

CvStatus XmlNode::GetXML(CvBStr* xml)
{
    return callNoted([&] {
        requireOut(xml);
        BStrBuilder text;
        // Does not leave the record; appendXml prints the kept attribute text where its element
        // is.
        appendXml(text, element(), m_document.records());
        *xml = text.release();
        return CV_OK;
    });
}

CvStatus XmlNode::GetLastError(CvBStr* text)
{
    return answerLastError(text);
}

CvStatus XmlNode::GetText(CvBStr* text)
{
    return callNoted([&] {
        requireOut(text);
        std::string joined;
        // Only direct children are joined, in order: <a>x<b>y</b>z</a> gives "xz".
        for (const pugi::xml_node child : element().children())
            if (isText(child))
                joined += child.value();
        *text = newBStr(joined);
        return CV_OK;
    });
}

CvStatus XmlNode::GetAttribute(const char16_t* name, CvBStr* value)
{
    return callNoted([&] {
        requireOut(value);
        pugi::xml_node target = element();
        // Moves kept attributes into the tree so the lookup by name finds them; a missing
        // attribute gives an empty string.
        leaveRecord();
        *value = newBStr(target.attribute(attributeName(name).utf8.c_str()).value());
        return CV_OK;
    });
}

CvStatus XmlNode::SetAttribute(const char16_t* name, const char16_t* value)
{
    return callNoted([&] {
        assign(
            name,
            [&](RecordAttributes& records, std::u16string_view start) {
                records.append(m_record, start, value);
            },
            [&](std::string& text) { appendUtf8(text, value); });
        return CV_OK;
    });
}

CvStatus XmlNode::SetAttributeValue(const char16_t* name, const CvVariant* value)
{
    return callNoted([&] {
        if (!value)
            throw Exception(QStringLiteral("属性值为空指针"), CV_E_POINTER);
        // A NUL would end the value: refused, never shortened.
        if (value->vt == CV_VT_BSTR && value->bstr &&
            std::char_traits<char16_t>::length(value->bstr) < CvStringLen(value->bstr))
            throw Exception(QStringLiteral("属性%1的文本含有NUL字符").arg(QString::fromUtf16(name)),
                            CV_E_INVALIDARG);
        assign(
            name,
            [&](RecordAttributes& records, std::u16string_view start) {
                if (value->vt == CV_VT_BSTR) {
                    records.append(m_record, start, value->bstr);
                    return;
                }
                // Reuses the shared value buffer; only one of the two callbacks runs on each call.
                std::string& text = m_document.buffers().value;
                text.clear();
                appendVariantText(text, *value); // digits and signs alone
                records.appendPlain(m_record, start, text);
            },
            [&](std::string& text) { appendVariantText(text, *value); });
        return CV_OK;
    });
}

} // namespace cv::host
