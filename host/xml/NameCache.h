// The element and attribute names a document was given, each converted to
// UTF-8 and checked once: a save gives the same few names to every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cv::host {

class NameCache {
public:
    struct Name {
        std::u16string text;
        std::string utf8;
        // Distinct for every name the cache keeps; kUncached for the others.
        std::uint32_t id;
        // The name looked up after this one the last time (findAfter).
        mutable const Name* next = nullptr;
        // ` name="`, as an attribute of this name starts in the text.
        std::u16string attributeStart;

        bool is(const char16_t* other) const;
    };
    static constexpr std::uint32_t kUncached = UINT32_MAX;

    // The name text (null is empty) gives; throws cv::Exception (CV_E_INVALIDARG)
    // naming `what` when it is no XML name. Valid while the cache lives, an
    // uncached name until the next call.
    const Name& find(const char16_t* text, const char* what);
    // The same, tried first against the name that followed `previous` (null:
    // the first of a sequence) the last time, and the one after that: names
    // set in the same order on every record, some left out, are found
    // without hashing.
    const Name& findAfter(const Name* previous, const char16_t* text, const char* what);

private:
    // Enough for every name a document of any form uses; past it names are
    // converted on every call rather than kept without bound.
    static constexpr std::size_t kCapacity = 4096;

    std::vector<std::unique_ptr<Name>> m_names; // by id
    std::unordered_map<std::u16string_view, Name*> m_index;
    const Name* m_first = nullptr;
    Name m_uncached{{}, {}, kUncached, nullptr, {}};
};

} // namespace cv::host
