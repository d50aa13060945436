/*
 * Converts between UTF-16 and UTF-8 in both directions, turning unpaired surrogates and malformed,
 * overlong or out-of-range UTF-8 into U+FFFD. Every non-ASCII byte sequence is decoded by
 * decodeUtf8: utf16Length counts with it, and fillUtf16 falls back to it after its ASCII and
 * three-byte fast paths. A count therefore always matches what a later fill writes, so toUtf16 and
 * newBStr size their result once and fill it in place. BStrBuilder grows one block that holds a
 * four-byte length followed by the UTF-16 units. Bytes of a character that a piece cut off wait in
 * m_pending until the next piece or release.
 */
#include "Utf16.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cv::host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The caller needs room for four bytes. A value below 0x110000 takes one to four bytes by range:
// U+00E9 becomes C3 A9, and U+4E2D becomes E4 B8 AD.
char* putUtf8(char* p, char32_t c)
{
    if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

// Decodes one code point at p; returns the bytes it takes (at least 1).
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, char32_t& c)
{
    const unsigned char b = p[0];
    c = kReplacement;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // Each branch rejects overlong forms by the value's minimum, yet still consumes the whole
    // sequence. C1 81 decodes to 0x41, which is below 0x80, so it yields one U+FFFD for both
    // bytes.
    if ((b >> 5) == 0x6 && left >= 2 && isContinuation(p[1])) {
        const char32_t v = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        c = v >= 0x80 ? v : kReplacement;
        return 2;
    }
    if ((b >> 4) == 0xE && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
        const char32_t v =
            (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        // Encoded surrogates D800 to DFFF are not characters in UTF-8, so they become U+FFFD like
        // any other malformed sequence.
        c = v >= 0x800 && !isHighSurrogate(v) && !isLowSurrogate(v) ? v : kReplacement;
        return 3;
    }
    if ((b >> 3) == 0x1E && left >= 4 && isContinuation(p[1]) && isContinuation(p[2]) &&
        isContinuation(p[3])) {
        const char32_t v = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                           (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        c = v >= 0x10000 && v <= 0x10FFFF ? v : kReplacement;
        return 4;
    }
    // A stray continuation byte, an invalid lead, or a sequence cut short by `left` consumes only
    // its first byte. Decoding resumes at the next byte, which gives one U+FFFD per bad byte.
    return 1;
}

// Calls sink(code point) for every code point of utf8.
template <class Sink> void forEachCodePoint(std::string_view utf8, Sink&& sink)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t left = utf8.size();
    while (left) {
        if (*p < 0x80) { // most of a document is ASCII markup
            sink(char32_t(*p++));
            --left;
            continue;
        }
        char32_t c;
        const std::size_t used = decodeUtf8(p, left, c);
        sink(c);
        p += used;
        left -= used;
    }
}

// Splits a supplementary code point into a pair: U+1F600 minus 0x10000 is 0xF600, which gives
// D800+0x3D = D83D and DC00+0x200 = DE00.
char16_t* putUtf16(char16_t* p, char32_t c)
{
    if (c < 0x10000) {
        *p++ = char16_t(c);
    } else {
        c -= 0x10000;
        *p++ = char16_t(0xD800 + (c >> 10));
        *p++ = char16_t(0xDC00 + (c & 0x3FF));
    }
    return p;
}

// Writes the UTF-16 units of utf8 at target; answers the end. Runs of ASCII,
// most of a document, go sixteen bytes at a time, and three-byte characters
// (Chinese) without the general decoder.
char16_t* fillUtf16(std::string_view utf8, char16_t* target)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t left = utf8.size();
    while (left) {
#if defined(__SSE2__)
        // _mm_movemask_epi8 is nonzero when any of the 16 bytes has its top bit set. Only an
        // all-ASCII block is widened, by interleaving the bytes with zeros into 16 units.
        while (left >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(bytes))
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8),
                             _mm_unpackhi_epi8(bytes, zero));
            target += 16;
            p += 16;
            left -= 16;
        }
        if (!left)
            break;
#endif
        const unsigned char b = *p;
        if (b < 0x80) {
            *target++ = char16_t(b);
            ++p;
            --left;
            continue;
        }
        // A valid three-byte character is one unit, written directly. An invalid one falls through
        // to decodeUtf8, so the result stays identical to what utf16Length counted.
        if ((b >> 4) == 0xE && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
            const char32_t v =
                (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (v >= 0x800 && !isHighSurrogate(v) && !isLowSurrogate(v)) {
                *target++ = char16_t(v);
                p += 3;
                left -= 3;
                continue;
            }
        }
        char32_t c;
        const std::size_t used = decodeUtf8(p, left, c);
        target = putUtf16(target, c);
        p += used;
        left -= used;
    }
    return target;
}

// The bytes at the end of utf8 that start a character without completing it:
// decoding them has to wait for the next piece.
std::size_t incompleteTail(std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    // Scans back over continuation bytes to the last lead byte and compares its sequence length
    // with the bytes present. For E4 B8 at the end, back 2 finds E4, which needs 3, so the tail is
    // 2. A complete four-byte character ends in three continuations, so the loop ends and 0 is
    // returned.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = p[n - back];
        if (isContinuation(b))
            continue;
        const std::size_t needed = (b >> 5) == 0x6    ? 2
                                   : (b >> 4) == 0xE  ? 3
                                   : (b >> 3) == 0x1E ? 4
                                                      : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

} // namespace

void appendUtf8(std::string& out, std::u16string_view text)
{
    const std::size_t start = out.size();
    // Three bytes per unit is the worst case: a BMP unit takes at most three. The final resize
    // trims the string back to the bytes actually written.
    out.resize(start + text.size() * 3); // a pair takes 4 bytes for its 2 units
    char* p = out.data() + start;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        // A pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and consumes both
        // units. A lone half becomes U+FFFD.
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(text[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        else if (isHighSurrogate(c) || isLowSurrogate(c))
            c = kReplacement;
        p = putUtf8(p, c);
    }
    out.resize(std::size_t(p - out.data()));
}

void appendUtf8(std::string& out, const char16_t* text)
{
    if (text)
        appendUtf8(out, std::u16string_view(text));
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    // The counting rule (one unit below 0x10000, two above) is the same rule putUtf16 writes by.
    forEachCodePoint(utf8, [&](char32_t c) { units += c >= 0x10000 ? 2 : 1; });
    return units;
}

std::u16string toUtf16(std::string_view utf8)
{
    // The buffer is exactly the counted length, which fillUtf16 fills without writing past it
    // because both passes decode identically.
    std::u16string result(utf16Length(utf8), u'\0');
    fillUtf16(utf8, result.data());
    return result;
}

corvelian::CvBStr newBStr(std::string_view utf8)
{
    const std::size_t units = utf16Length(utf8);
    if (units == 0)
        return nullptr;
    // The ABI string takes its length as a 32-bit count, and the block's prefix holds bytes, two
    // per unit.
    if (units > 0x7FFFFFFF)
        throw std::bad_alloc();
    corvelian::CvBStr text = corvelian::CvAllocStringLen(nullptr, std::uint32_t(units));
    if (!text)
        throw std::bad_alloc();
    fillUtf16(utf8, text);
    return text;
}

BStrBuilder::~BStrBuilder()
{
    std::free(m_block);
}

void BStrBuilder::reserve(std::size_t units)
{
    if (units <= m_capacity)
        return;
    // Capacity at least doubles, from a floor of 4096 units, so repeated small appends cost
    // amortised constant time.
    const std::size_t capacity = std::max({units, 2 * m_capacity, std::size_t(4096)});
    // The block is a four-byte length prefix, then the units, then one unit for the closing NUL
    // that release writes.
    void* grown = std::realloc(m_block, sizeof(std::uint32_t) + (capacity + 1) * sizeof(char16_t));
    if (!grown)
        throw std::bad_alloc();
    m_block = static_cast<unsigned char*>(grown);
    m_capacity = capacity;
}

void BStrBuilder::appendComplete(std::string_view utf8)
{
    // A UTF-8 byte never yields more than one UTF-16 unit, because a four-byte character gives two
    // units. So the input size bounds the growth.
    reserve(m_units + utf8.size()); // a byte gives at most one unit
    auto* chars = reinterpret_cast<char16_t*>(m_block + sizeof(std::uint32_t));
    m_units = std::size_t(fillUtf16(utf8, chars + m_units) - chars);
}

void BStrBuilder::appendUtf8(std::string_view utf8)
{
    // The held bytes are joined with the new piece before splitting again. Pending E4 plus a piece
    // B8 gives E4 B8, which is still incomplete, so nothing is converted and both bytes wait.
    if (!m_pending.empty()) {
        std::string joined = std::move(m_pending);
        m_pending.clear();
        joined.append(utf8);
        const std::size_t tail = incompleteTail(joined);
        appendComplete(std::string_view(joined).substr(0, joined.size() - tail));
        m_pending.assign(joined, joined.size() - tail);
        return;
    }
    const std::size_t tail = incompleteTail(utf8);
    appendComplete(utf8.substr(0, utf8.size() - tail));
    m_pending.assign(utf8.substr(utf8.size() - tail));
}

void BStrBuilder::endPending()
{
    appendComplete(m_pending);
    m_pending.clear();
}

corvelian::CvBStr BStrBuilder::release()
{
    // Each held byte then decodes on its own, so E4 B8 left over becomes two U+FFFD.
    endPending(); // no more pieces: an incomplete character is malformed
    if (m_units > 0x7FFFFFFF)
        throw std::bad_alloc();
    unsigned char* block = std::exchange(m_block, nullptr);
    const std::size_t units = std::exchange(m_units, 0);
    m_capacity = 0;
    if (units == 0) {
        std::free(block);
        return nullptr;
    }
    // Give back what the text did not fill; shrinking cannot fail in a way that loses it.
    if (void* shrunk = std::realloc(block, sizeof(std::uint32_t) + (units + 1) * sizeof(char16_t)))
        block = static_cast<unsigned char*>(shrunk);
    // The prefix stores the length in bytes, not units; the returned pointer is just past it.
    const auto bytes = std::uint32_t(units * sizeof(char16_t));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
    chars[units] = 0;
    return chars;
}

} // namespace cv::host
