// Serialisation and name rules shared by documents and nodes.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace cv::host {

class BStrBuilder;
class RecordAttributes;

inline constexpr std::string_view kDeclaration = R"(<?xml version="1.0"?>)";
inline constexpr std::string_view kFileDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Appends the subtree of node (for the document node: every top-level node)
// without indentation or line breaks, as pugixml prints it, with the attributes
// of the records kept in `records` where their elements are.
void appendXml(std::string& out, const pugi::xml_node& node, RecordAttributes& records);
void appendXml(BStrBuilder& out, const pugi::xml_node& node, RecordAttributes& records);

// Throws cv::Exception (CV_E_INVALIDARG) unless name is an XML name. Letters,
// digits and the punctuation XML allows are checked for ASCII; any non-ASCII
// character is accepted as a letter (Chinese element names are valid).
void requireName(std::string_view name, const char* what);

// The characters written as references, one bit per code below 64: in
// attribute values every control character, '&', '<' and '"'; in text the
// control characters other than tab, LF and CR, '&', '<' and '>'.
namespace detail {
constexpr std::uint64_t bit(char c)
{
    return std::uint64_t(1) << unsigned(c);
}
} // namespace detail
inline constexpr std::uint64_t kAttributeSpecials =
    0xFFFFFFFFu | detail::bit('&') | detail::bit('<') | detail::bit('"');
inline constexpr std::uint64_t kTextSpecials =
    (0xFFFFFFFFu & ~(detail::bit('\t') | detail::bit('\n') | detail::bit('\r'))) |
    detail::bit('&') | detail::bit('<') | detail::bit('>');

template <class Ch> constexpr bool isSpecial(Ch c, std::uint64_t specials)
{
    const auto code = static_cast<std::make_unsigned_t<Ch>>(c);
    return code < 64 && ((specials >> code) & 1);
}

// Writes the reference of a special character: "&amp;", "&lt;", "&gt;",
// "&quot;", or "&#NN;" with two decimal digits for a control character.
template <class Ch> Ch* putEntity(unsigned code, Ch* out)
{
    const auto put = [&](std::string_view text) {
        for (const char c : text)
            *out++ = Ch(c);
        return out;
    };
    switch (code) {
    case '&':
        return put("&amp;");
    case '<':
        return put("&lt;");
    case '>':
        return put("&gt;");
    case '"':
        return put("&quot;");
    }
    const char digits[] = {'&', '#', char('0' + code / 10), char('0' + code % 10), ';'};
    return put(std::string_view(digits, sizeof digits));
}

} // namespace cv::host
