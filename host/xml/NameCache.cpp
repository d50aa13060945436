/*
 * Interns element and attribute names: each new UTF-16 text gets a stable Name record with its
 * UTF-8 form, a sequential id and a prebuilt ` name="` prefix, found later through m_index. Once
 * kCapacity names exist, misses reuse the single m_uncached record, whose text is overwritten by
 * the next miss. findAfter learns the order names usually arrive in by linking each record's next
 * pointer, so repeated record layouts are matched without a lookup.
 */
#include "NameCache.h"

#include "Utf16.h"
#include "XmlText.h"

namespace cv::host {

bool NameCache::Name::is(const char16_t* other) const
{
    // A null pointer matches only the empty name.
    if (!other)
        return text.empty();
    for (const char16_t c : text) // a name holds no NUL: a shorter other stops here
        if (*other++ != c)
            return false;
    // A longer other string fails here because its next character is not NUL.
    return *other == 0;
}

const NameCache::Name& NameCache::find(const char16_t* text, const char* what)
{
    const std::u16string_view key = text ? std::u16string_view(text) : std::u16string_view();
    if (const auto found = m_index.find(key); found != m_index.end())
        return *found->second;
    m_uncached.utf8.clear();
    appendUtf8(m_uncached.utf8, key);
    requireName(m_uncached.utf8, what);
    // When the cache is full, the validated UTF-8 is answered from m_uncached without being
    // stored.
    if (m_names.size() == kCapacity)
        return m_uncached;
    const auto id = std::uint32_t(m_names.size());
    Name& name = *m_names.emplace_back(
        std::make_unique<Name>(Name{std::u16string(key), m_uncached.utf8, id, nullptr, {}}));
    // For the name "id" this gives ` id="`.
    name.attributeStart = u' ' + name.text + u"=\"";
    m_index.emplace(name.text, &name);
    return name;
}

const NameCache::Name& NameCache::findAfter(const Name* previous, const char16_t* text,
                                            const char* what)
{
    // guess refers to the link itself, either previous->next or m_first, so assigning it below
    // records the learned successor.
    const Name*& guess = previous && previous->id != kUncached ? previous->next : m_first;
    if (guess) {
        if (guess->is(text))
            return *guess;
        // A record without the field that usually comes next (a null).
        if (guess->next && guess->next->is(text))
            return *guess->next;
    }
    const Name& found = find(text, what);
    // m_uncached is never linked, since its contents change on the next miss.
    if (found.id != kUncached)
        guess = &found;
    return found;
}

} // namespace cv::host
