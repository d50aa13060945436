// Hexadecimal text and code page 936 both ways: bytes survive hex, text made of code
// page 936 survives a round trip, and sizes agree.
#include "FuzzInput.h"

#include "platform/text/Cp936.h"
#include "platform/text/Hex.h"
#include "platform/text/NameValueList.h"

using namespace cv::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    cv::fuzz::require(hexToBytes(bytesToHex(bytes)) == bytes, "bytes survive hex");

    // Decoding never fails; whatever it decoded without a replacement character
    // encodes to the same bytes.
    const QString decoded = fromCp936(bytes);
    const QByteArray encoded = toCp936(decoded);
    cv::fuzz::require(cp936Size(decoded) == encoded.size(), "cp936Size is the encoded size");
    if (!decoded.contains(QChar(0xFFFD)))
        cv::fuzz::require(encoded == bytes, "code page 936 round trip");
    cv::fuzz::require(textToHex(decoded) == bytesToHex(encoded), "textToHex is hex of the bytes");

    // Arbitrary text (as UTF-8) encodes; what the code page holds decodes back.
    const QString text = cv::fuzz::text(data, size);
    const QByteArray narrow = toCp936(text);
    cv::fuzz::require(cp936Size(text) == narrow.size(), "cp936Size of any text");
    if (!narrow.contains('?') && !text.contains(QChar(0xFFFD)))
        cv::fuzz::require(fromCp936(narrow) == text, "text survives code page 936");

    // Hex text of any kind: never more than half its length, from any characters.
    cv::fuzz::require(hexToBytes(text).size() == text.size() / 2, "hexToBytes size");
    NameValueList list;
    setHexValue(list, int(size % 4), text, true);
    return 0;
}
