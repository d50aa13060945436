/*
 * Serialises pugixml subtrees into UTF-8 strings or UTF-16 BStr builders, and checks XML names.
 * TreeWriter walks a subtree without recursion and writes start tags with their attributes,
 * escaped text, CDATA sections and end tags through a sink. The two sinks differ only in how they
 * convert each piece. A childless element also gets the attribute text that RecordAttributes keeps
 * for it, inside its empty-element tag.
 */
#include "XmlText.h"

#include "RecordAttributes.h"
#include "Utf16.h"

#include "platform/abi/Exception.h"

#include <corvelian/Types.h>

namespace cv::host {

namespace {

// Collects pugixml's print output into a string, for the node kinds TreeWriter does not write
// itself.
class StringWriter final : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& target) : m_target(target) {}
    void write(const void* data, size_t size) override
    {
        m_target.append(static_cast<const char*>(data), size);
    }

private:
    std::string& m_target;
};

// Where the text goes: pugixml's UTF-8, the records' UTF-16 and markup.
class Utf8Sink {
public:
    explicit Utf8Sink(std::string& out) : m_out(out) {}
    void ascii(std::string_view text) { m_out.append(text); }
    void utf8(std::string_view text) { m_out.append(text); }
    void utf16(std::u16string_view text) { appendUtf8(m_out, text); }

private:
    std::string& m_out;
};

class Utf16Sink {
public:
    explicit Utf16Sink(BStrBuilder& out) : m_out(out) {}
    void ascii(std::string_view text) { m_out.appendAscii(text); }
    void utf8(std::string_view text) { m_out.appendUtf8(text); }
    void utf16(std::u16string_view text) { m_out.appendUtf16(text); }

private:
    BStrBuilder& m_out;
};

// Raw output without a declaration, matching the rest of TreeWriter's output; callers add
// kDeclaration or kFileDeclaration themselves.
constexpr unsigned kFlags = pugi::format_raw | pugi::format_no_declaration;

bool isNameStart(unsigned char c)
{
    // Every byte from 0x80 up passes, so each byte of a multi-byte UTF-8 name counts as a letter.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Writes a tree as pugixml prints it without indentation, going through it
// without recursion: a loaded document may nest as deep as its text allows.
template <class Sink> class TreeWriter {
public:
    TreeWriter(Sink sink, RecordAttributes& records) : m_sink(sink), m_records(records) {}

    void write(const pugi::xml_node& top)
    {
        // enter writes a node's opening and descends to its first child. At a leaf the walk
        // climbs, writing end tags, until it reaches a node with a next sibling. For <a><b/>t</a>:
        // "<a>", "<b/>", "t", then "</a>" on the climb back to a, where the walk stops; siblings
        // of top are never written.
        pugi::xml_node node = top;
        for (;;) {
            if (const pugi::xml_node child = enter(node)) {
                node = child;
                continue;
            }
            while (node != top && !node.next_sibling()) {
                node = node.parent();
                leave(node);
            }
            if (node == top)
                return;
            node = node.next_sibling();
        }
    }

private:
    // Writes what comes before the node's children; answers the first child.
    pugi::xml_node enter(const pugi::xml_node& node)
    {
        switch (node.type()) {
        case pugi::node_document:
            return node.first_child();
        case pugi::node_element:
            return startTag(node);
        case pugi::node_pcdata:
            escaped(node.value(), kTextSpecials);
            return {};
        case pugi::node_cdata:
            cdata(node.value());
            return {};
        default: { // declarations, comments and the like: never made by the document
            std::string text;
            StringWriter writer(text);
            node.print(writer, "", kFlags, pugi::encoding_utf8);
            m_sink.utf8(text);
            return {};
        }
        }
    }

    void leave(const pugi::xml_node& node)
    {
        if (node.type() != pugi::node_element)
            return;
        m_sink.ascii("</");
        name(node.name());
        m_sink.ascii(">");
    }

    pugi::xml_node startTag(const pugi::xml_node& element)
    {
        m_sink.ascii("<");
        name(element.name());
        for (const pugi::xml_attribute attribute : element.attributes()) {
            m_sink.ascii(" ");
            name(attribute.name());
            m_sink.ascii("=\"");
            escaped(attribute.value(), kAttributeSpecials);
            m_sink.ascii("\"");
        }
        if (const pugi::xml_node child = element.first_child()) {
            m_sink.ascii(">");
            return child;
        }
        // Reached only for an element with no children; the kept attribute text follows the
        // attributes already in the tree.
        if (const auto record = m_records.find(element); record != RecordAttributes::kNone)
            m_sink.utf16(m_records.text(record));
        m_sink.ascii("/>");
        return {};
    }

    // An empty name is printed as ":anonymous".
    void name(const char* text) { m_sink.utf8(*text ? text : ":anonymous"); }

    void escaped(std::string_view text, std::uint64_t specials)
    {
        // Unescaped runs are written in one piece, with a reference for each special byte: "a<b"
        // becomes "a", "&lt;", "b". Six bytes hold the longest reference, "&quot;".
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!isSpecial(text[i], specials))
                continue;
            m_sink.utf8(text.substr(run, i - run));
            char entity[6];
            const char* end = putEntity(static_cast<unsigned char>(text[i]), entity);
            m_sink.ascii(std::string_view(entity, std::size_t(end - entity)));
            run = i + 1;
        }
        m_sink.utf8(text.substr(run));
    }

    // "]]>" cannot stand inside a section: it ends one and starts the next.
    void cdata(std::string_view text)
    {
        m_sink.ascii("<![CDATA[");
        // "x]]>y" is written as <![CDATA[x]]]]><![CDATA[>y]]>: the first section keeps "]]" and
        // the second starts with ">".
        for (std::size_t end; (end = text.find("]]>")) != std::string_view::npos;) {
            m_sink.utf8(text.substr(0, end + 2));
            m_sink.ascii("]]><![CDATA[");
            text.remove_prefix(end + 2);
        }
        m_sink.utf8(text);
        m_sink.ascii("]]>");
    }

    Sink m_sink;
    RecordAttributes& m_records;
};

} // namespace

void appendXml(std::string& out, const pugi::xml_node& node, RecordAttributes& records)
{
    // The same walk as below; only the sink's conversion differs.
    TreeWriter(Utf8Sink(out), records).write(node);
}

void appendXml(BStrBuilder& out, const pugi::xml_node& node, RecordAttributes& records)
{
    TreeWriter(Utf16Sink(out), records).write(node);
}

void requireName(std::string_view name, const char* what)
{
    // Empty names are refused, and the first byte may not be a digit, '-' or '.': "1a" is refused,
    // "a-1" accepted.
    bool valid = !name.empty() && isNameStart(static_cast<unsigned char>(name.front()));
    for (std::size_t i = 1; valid && i < name.size(); ++i)
        valid = isNameChar(static_cast<unsigned char>(name[i]));
    if (!valid)
        throw Exception(
            QString::fromStdString(std::string(what) + "名称无效: \"" + std::string(name) + "\""),
            corvelian::CV_E_INVALIDARG);
}

} // namespace cv::host
