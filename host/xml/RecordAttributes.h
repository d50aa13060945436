// The attributes of record elements, kept as the text the document writes for
// them until something needs them in the pugixml tree.
//
// A save appends one element per record and sets each of its attributes once,
// through the node AppendChild answered, before it appends the next record.
// As pugixml attributes, every name and value would be a copy of its own in
// the tree's pages, and printing would walk and escape them all again. Here
// they are appended, already escaped, to one UTF-16 text that the document's
// XML text copies as it is.
//
// An element whose attributes are kept here has no attributes in the tree and
// no children. Only its latest element (the one opened last) takes more
// attributes; anything else that touches a kept element (another node of it, a
// child, its text, reading an attribute, an attribute set again) first moves
// its attributes into the tree with `materialize`, after which the element is
// an ordinary pugixml element.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cv::host {

class RecordAttributes {
public:
    using Handle = std::uint32_t;
    static constexpr Handle kNone = UINT32_MAX;

    RecordAttributes() = default;
    RecordAttributes(const RecordAttributes&) = delete;
    RecordAttributes& operator=(const RecordAttributes&) = delete;

    // Keeps the attributes of a new element, which has none yet.
    Handle open(const pugi::xml_node& element);
    // Whether the element's attributes are still kept here.
    bool kept(Handle record) const { return record < m_entries.size() && m_entries[record].kept; }
    // Whether `append` may add to the record: kept, and the latest.
    bool appendable(Handle record) const { return record + 1 == m_entries.size() && kept(record); }

    // Appends ` name="value"`: `prefix` is ` name="`, the value ends at its
    // first NUL, is escaped as in the tree's own text, and an unpaired
    // surrogate in it becomes U+FFFD. Nothing changes when it throws.
    void append(Handle record, std::u16string_view prefix, const char16_t* value);
    // The same for a value known to be ASCII without characters to escape.
    void appendPlain(Handle record, std::u16string_view prefix, std::string_view value);

    // Moves the record's attributes into its element; the element is left as
    // it was when this throws.
    void materialize(Handle record);
    // The same for an element found in the tree, when it is a kept record.
    void materialize(const pugi::xml_node& element);

    // The record of an element whose attributes are kept here, or kNone.
    // Elements are usually asked for in the order they were opened, which
    // answers without a look-up.
    Handle find(const pugi::xml_node& element);
    // The attribute text of a kept record: ` a="1" b="x&amp;y"`.
    std::u16string_view text(Handle record) const;

    // Forgets every record, when the tree they belong to is replaced.
    void clear();

    // The units of every kept text, to size the document's text beforehand.
    std::size_t units() const { return m_units; }

private:
    struct Entry {
        pugi::xml_node_struct* element;
        char16_t* text;
        std::size_t size;
        bool kept;
    };

    char16_t* reserve(Handle record, std::size_t units);
    void commit(Handle record, char16_t* end);
    Handle lookUp(const pugi::xml_node_struct* element);

    // The texts one after another in blocks; a record's text is never split,
    // and a block is never moved, so that growing copies nothing.
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_top = nullptr; // after the latest text
    char16_t* m_blockEnd = nullptr;
    std::size_t m_lastBlock = 0; // units
    std::size_t m_units = 0;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0; // the record `find` expects next
    std::unordered_map<const pugi::xml_node_struct*, Handle> m_index; // built when first needed
    std::size_t m_indexed = 0;                                        // entries in m_index
};

} // namespace cv::host
