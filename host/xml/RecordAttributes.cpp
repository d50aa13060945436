#include "RecordAttributes.h"

#include "Utf16.h"
#include "XmlText.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>

namespace cv::host {

namespace {

char16_t* copy(std::u16string_view text, char16_t* out)
{
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    return out + text.size();
}

// The escaped value up to its closing quote, read back into value; answers
// the position after the quote.
const char16_t* unescapeValue(const char16_t* p, std::u16string& value)
{
    value.clear();
    while (*p != u'"') {
        if (*p != u'&') {
            value += *p++;
            continue;
        }
        const char16_t* semicolon = p;
        while (*semicolon != u';')
            ++semicolon;
        const std::u16string_view reference(p + 1, std::size_t(semicolon - p - 1));
        if (reference == u"amp")
            value += u'&';
        else if (reference == u"lt")
            value += u'<';
        else if (reference == u"quot")
            value += u'"';
        else // "#NN", a control character
            value += char16_t((reference[1] - u'0') * 10 + (reference[2] - u'0'));
        p = semicolon + 1;
    }
    return p + 1;
}

// A unit written as it is in an attribute value: no markup, no surrogate.
bool isPlain(char16_t c)
{
    return c < 64 ? !isSpecial(c, kAttributeSpecials) : (c < 0xD800 || c > 0xDFFF);
}

} // namespace

RecordAttributes::Handle RecordAttributes::open(const pugi::xml_node& element)
{
    if (m_entries.size() >= kNone)
        throw std::bad_alloc();
    m_entries.push_back({element.internal_object(), m_top, 0, true});
    return Handle(m_entries.size() - 1);
}

// Room for `units` more after the record's text, which is the latest; a new
// block takes the text along when the current one is full.
char16_t* RecordAttributes::reserve(Handle record, std::size_t units)
{
    Entry& entry = m_entries[record];
    if (units <= std::size_t(m_blockEnd - m_top))
        return m_top;
    // A save of a few records takes a small block; a large one doubles up to
    // blocks of 256 Ki units, so that few blocks hold it.
    constexpr std::size_t kFirstBlock = 2048;
    constexpr std::size_t kLargestBlock = 256 * 1024;
    const std::size_t next =
        m_blocks.empty() ? kFirstBlock : std::min(2 * m_lastBlock, kLargestBlock);
    const std::size_t size = std::max(next, entry.size + units);
    m_lastBlock = size;
    m_blocks.reserve(m_blocks.size() + 1);
    m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
    char16_t* block = m_blocks.back().get();
    std::copy_n(entry.text, entry.size, block);
    entry.text = block;
    m_top = block + entry.size;
    m_blockEnd = block + size;
    return m_top;
}

void RecordAttributes::commit(Handle record, char16_t* end)
{
    Entry& entry = m_entries[record];
    m_units += std::size_t(end - m_top);
    entry.size = std::size_t(end - entry.text);
    m_top = end;
}

void RecordAttributes::append(Handle record, std::u16string_view prefix, const char16_t* value)
{
    assert(appendable(record));
    const std::size_t length = value ? std::char_traits<char16_t>::length(value) : 0;
    // An escaped unit takes at most six ("&quot;").
    char16_t* out = copy(prefix, reserve(record, prefix.size() + 6 * length + 1));
    for (std::size_t i = 0; i < length; ++i) {
        // Most units go as they are: a run of them in one copy.
        std::size_t end = i;
        while (end < length && isPlain(value[end]))
            ++end;
        out = copy(std::u16string_view(value + i, end - i), out);
        if (end == length)
            break;
        i = end;
        const char16_t c = value[i];
        if (isSpecial(c, kAttributeSpecials)) {
            out = putEntity(c, out);
        } else if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(value[i + 1])) {
            *out++ = c;
            *out++ = value[++i];
        } else {
            *out++ = u'\uFFFD';
        }
    }
    *out++ = u'"';
    commit(record, out);
}

void RecordAttributes::appendPlain(Handle record, std::u16string_view prefix,
                                   std::string_view value)
{
    assert(appendable(record));
    char16_t* out = copy(prefix, reserve(record, prefix.size() + value.size() + 1));
    for (const char c : value)
        *out++ = char16_t(static_cast<unsigned char>(c));
    *out++ = u'"';
    commit(record, out);
}

void RecordAttributes::materialize(Handle record)
{
    if (!kept(record))
        return;
    Entry& entry = m_entries[record];
    pugi::xml_node element(entry.element);
    std::string name;
    std::string value;
    std::u16string unescaped;
    const char16_t* p = entry.text;
    const char16_t* const end = entry.text + entry.size;
    try {
        while (p < end) {
            const char16_t* nameEnd = std::find(++p, end, u'='); // after the blank
            name.clear();
            appendUtf8(name, std::u16string_view(p, std::size_t(nameEnd - p)));
            p = unescapeValue(nameEnd + 2, unescaped); // after '="'
            value.clear();
            appendUtf8(value, unescaped);
            pugi::xml_attribute attribute = element.append_attribute(name.c_str());
            if (!attribute || !attribute.set_value(value.c_str(), value.size()))
                throw std::bad_alloc();
        }
    } catch (...) {
        element.remove_attributes();
        throw;
    }
    entry.kept = false;
}

void RecordAttributes::materialize(const pugi::xml_node& element)
{
    if (const Handle record = find(element); record != kNone)
        materialize(record);
}

RecordAttributes::Handle RecordAttributes::lookUp(const pugi::xml_node_struct* element)
{
    for (; m_indexed < m_entries.size(); ++m_indexed)
        m_index.emplace(m_entries[m_indexed].element, Handle(m_indexed));
    const auto found = m_index.find(element);
    return found == m_index.end() ? kNone : found->second;
}

RecordAttributes::Handle RecordAttributes::find(const pugi::xml_node& element)
{
    // A kept record has nothing of its own in the tree.
    if (m_entries.empty() || element.first_attribute() || element.first_child())
        return kNone;
    const pugi::xml_node_struct* key = element.internal_object();
    Handle record = m_next < m_entries.size() && m_entries[m_next].element == key ? Handle(m_next)
                                                                                  : lookUp(key);
    if (record == kNone)
        return kNone;
    m_next = record + 1;
    return kept(record) ? record : kNone;
}

std::u16string_view RecordAttributes::text(Handle record) const
{
    const Entry& entry = m_entries[record];
    return {entry.text, entry.size};
}

void RecordAttributes::clear()
{
    m_blocks.clear();
    m_lastBlock = 0;
    m_top = nullptr;
    m_blockEnd = nullptr;
    m_units = 0;
    m_entries.clear();
    m_next = 0;
    m_index.clear();
    m_indexed = 0;
}

} // namespace cv::host
