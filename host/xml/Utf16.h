// UTF-16 (the ABI's strings) to and from UTF-8 (pugixml's strings). Hand-written
// because every attribute of a large save passes through here. Unpaired
// surrogates and malformed UTF-8 become U+FFFD.
#pragma once

#include <corvelian/Types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cv::host {

constexpr bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends a NUL-terminated UTF-16 string (null is empty) as UTF-8.
void appendUtf8(std::string& out, const char16_t* text);
void appendUtf8(std::string& out, std::u16string_view text);

std::u16string toUtf16(std::string_view utf8);

// A new ABI string the caller frees with CvFreeString; null for empty text.
corvelian::CvBStr newBStr(std::string_view utf8);

// The number of UTF-16 units that utf8 encodes.
std::size_t utf16Length(std::string_view utf8);

// Builds a new ABI string from UTF-8 pieces, converting each straight into the
// string the caller receives: the string's block grows in place (a large block
// is remapped, not copied), so a large document's text needs no second copy.
class BStrBuilder {
public:
    BStrBuilder() = default;
    ~BStrBuilder();
    BStrBuilder(const BStrBuilder&) = delete;
    BStrBuilder& operator=(const BStrBuilder&) = delete;

    // Room for a text of `units` in all, when its length is known beforehand.
    void reserve(std::size_t units);
    // A piece may end inside a character; its rest comes with the next piece.
    void appendUtf8(std::string_view utf8);
    // Text already in UTF-16, and ASCII; a character left incomplete by the
    // UTF-8 before them is malformed.
    void appendUtf16(std::u16string_view units)
    {
        if (units.empty())
            return;
        char16_t* out = space(units.size());
        std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
        m_units += units.size();
    }
    void appendAscii(std::string_view ascii)
    {
        char16_t* out = space(ascii.size());
        for (const char c : ascii)
            *out++ = char16_t(static_cast<unsigned char>(c));
        m_units += ascii.size();
    }
    // The text so far, for the caller to free with CvFreeString (null for
    // empty text); the builder is empty again.
    corvelian::CvBStr release();

private:
    void appendComplete(std::string_view utf8);
    void endPending();
    // Room for `units` more after the text; answers where they go.
    char16_t* space(std::size_t units)
    {
        if (!m_pending.empty())
            endPending();
        if (m_units + units > m_capacity)
            reserve(m_units + units);
        return reinterpret_cast<char16_t*>(m_block + sizeof(std::uint32_t)) + m_units;
    }

    unsigned char* m_block = nullptr; // the string's block, laid out as CvAllocStringLen does
    std::size_t m_units = 0;
    std::size_t m_capacity = 0; // units, without the closing NUL
    std::string m_pending;      // the start of a character a piece ended in
};

} // namespace cv::host
