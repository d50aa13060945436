// The Delphi format language: any template with any arguments gives a text or a
// cv::Exception, never more than the result limit.
#include "FuzzInput.h"

#include "platform/abi/Exception.h"
#include "platform/text/Format.h"

using cv::text::FormatArg;

namespace {

// An argument from "<kind letter><value>".
FormatArg argument(const QString& directive)
{
    // An empty directive would take kind 's' and fall to the default, an ANSI string; the loop
    // below passes only non-empty parts. For example, "i42" gives integer 42 and "I42" a 64-bit
    // 42.
    const QChar kind = directive.isEmpty() ? QChar(u's') : directive.front();
    const QString value = directive.mid(1);
    switch (kind.unicode()) {
    case u'i':
        return FormatArg::integer(value.toInt());
    case u'I':
        return FormatArg::int64(value.toLongLong());
    case u'f':
        return FormatArg::extended(value.toDouble());
    case u'c':
        return FormatArg::currency(value.toLongLong());
    case u'b':
        // Only the exact text "1" is true; any other value, "true" included, is false.
        return FormatArg::boolean(value == u"1");
    case u'h':
        // Only the first UTF-16 unit is used, and char() keeps just its low byte, so a unit above
        // 0xFF does not survive whole.
        return FormatArg::character(value.isEmpty() ? '\0' : char(value.front().unicode()));
    case u'w':
        return FormatArg::wideChar(value.isEmpty() ? u'\0' : value.front().unicode());
    case u'p':
        // The parsed number becomes an address value; toULongLong gives 0 for text that is not a
        // number.
        return FormatArg::pointer(reinterpret_cast<const void*>(value.toULongLong()));
    case u'v':
        return FormatArg::variant(value.toDouble());
    case u'V':
        return FormatArg::variant(value);
    case u'o':
        return FormatArg::object(value);
    default:
        return FormatArg::ansiString(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // parts[0] is the template and each later non-empty part becomes one argument, in order.
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 9);
    std::vector<FormatArg> args;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            args.push_back(argument(parts[i]));
    try {
        const QString result = cv::text::format(parts[0], args);
        // 1 << 24 is 16,777,216 characters.
        cv::fuzz::require(result.size() <= (1 << 24), "the result stays within 16 MB");
    } catch (const cv::Exception&) {
    }
    return 0;
}
