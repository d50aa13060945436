// An element of an XmlDocument behind TCVXMLNode. The node holds a reference
// to its document, which keeps the pugixml element alive.
//
// SetText replaces the element's own text and leaves child elements in place;
// GetText gives the element's own text (its direct text children joined).
// Setting an attribute that exists changes its value in place.
#pragma once

#include "NameCache.h"
#include "RecordAttributes.h"

#include "host/HostObject.h"

#include <corvelian/Interfaces.h>

#include <pugixml.hpp>

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

namespace cv::host {

class XmlDocument;

class XmlNode final : public HostObject<corvelian::TCVXMLNode> {
public:
    // Answered by QueryInterface with the XmlNode itself, so that a document
    // can recognise its own nodes among any TCVXMLNode it is given.
    static constexpr corvelian::CvGuid implementationIid()
    {
        return {0x3B8E51D4, 0x7F0A, 0x4C62, {0x9D, 0x15, 0xA2, 0x6E, 0x40, 0xC7, 0x18, 0x93}};
    }

    // A new node with one reference for the caller. `record` is given for an
    // element just appended, whose attributes the document keeps as text
    // (RecordAttributes) while this node appends them.
    static corvelian::TCVXMLNode* create(XmlDocument& document, pugi::xml_node element,
                                         RecordAttributes::Handle record = RecordAttributes::kNone);

    corvelian::CvStatus CV_CALL GetNodeName(corvelian::CvBStr* name) override;
    corvelian::CvStatus CV_CALL SetText(const char16_t* text) override;
    corvelian::CvStatus CV_CALL GetXML(corvelian::CvBStr* xml) override;
    corvelian::CvStatus CV_CALL GetLastError(corvelian::CvBStr* text) override;
    corvelian::CvStatus CV_CALL GetText(corvelian::CvBStr* text) override;
    corvelian::CvStatus CV_CALL GetAttribute(const char16_t* name,
                                             corvelian::CvBStr* value) override;
    corvelian::CvStatus CV_CALL SetAttribute(const char16_t* name, const char16_t* value) override;
    corvelian::CvStatus CV_CALL SetAttributeValue(const char16_t* name,
                                                  const corvelian::CvVariant* value) override;

    const XmlDocument& document() const { return m_document; }
    // The element; throws when the document's tree was replaced since.
    pugi::xml_node element() const;

protected:
    void* findInterface(const corvelian::CvGuid& iid) override;

private:
    XmlNode(XmlDocument& document, pugi::xml_node element, RecordAttributes::Handle record);
    ~XmlNode() override;

    // call(), and a failure is also left on the document: callers that build
    // a document through several nodes read the reason there.
    template <class F>
    corvelian::CvStatus
    callNoted(F&& body, const std::source_location& where = std::source_location::current());
    const NameCache::Name& attributeName(const char16_t* name);
    const NameCache::Name& nextAttributeName(const char16_t* name);
    pugi::xml_attribute attributeFor(pugi::xml_node element, const NameCache::Name& name);
    bool appended(const NameCache::Name& name) const;
    void noteName(const NameCache::Name& name);
    bool keepsInRecord(const NameCache::Name& name) const;
    void leaveRecord();
    template <class ToRecord, class ToText>
    void assign(const char16_t* name, ToRecord&& toRecord, ToText&& toText);

    XmlDocument& m_document;
    pugi::xml_node m_element;
    std::uint64_t m_generation;
    // The element's attributes kept as text, until it is left for the tree,
    // and the names set there by their ids (a name set again leaves it).
    RecordAttributes::Handle m_record;
    std::uint64_t m_appendedIds = 0;             // ids below 64, one bit each
    std::vector<std::uint32_t> m_appendedMore;   // the others
    const NameCache::Name* m_lastName = nullptr; // the name last set, to predict the next
};

} // namespace cv::host
