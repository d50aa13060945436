/*
 * Holds a list of QVariants behind the ICVParams interface: the module sizes it with SetCount and
 * fills it through SetValue, while the host reads values() or first(). Index checks go through
 * at(), which raises an exception that call turns into the operation's result.
 */
#include "ValueList.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"

namespace cv::host {

using namespace corvelian;

QVariant& ValueList::at(std::int32_t index)
{
    // Valid indexes run from 0 to size − 1: with three items, index 3 or −1 throws.
    if (index < 0 || std::size_t(index) >= m_values.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_values[std::size_t(index)];
}

CvStatus CV_CALL ValueList::GetLastError(CvBStr* text)
{
    return answerLastError(text);
}

CvStatus CV_CALL ValueList::GetCount(std::int32_t* count)
{
    return call([&] {
        requirePointer(count);
        *count = std::int32_t(m_values.size());
    });
}

CvStatus CV_CALL ValueList::SetCount(std::int32_t count)
{
    return call([&] {
        requireListCount(count);
        // Growing appends null QVariants; shrinking drops the tail items.
        m_values.resize(std::size_t(count));
    });
}

CvStatus CV_CALL ValueList::GetValue(std::int32_t index, CvVariant* value)
{
    return call([&] {
        requirePointer(value);
        // An out-of-range index throws here, before the variant is written.
        const QVariant& item = at(index);
        toCvVariant(item, value);
    });
}

// The caller keeps the variant: its string is copied, not taken.
CvStatus CV_CALL ValueList::SetValue(std::int32_t index, CvVariant value)
{
    return call([&] { at(index) = fromCvVariant(value); });
}

CvStatus CV_CALL ValueList::FormatText(CvBStr* text, CvWordBool* done)
{
    return call([&] {
        requirePointer(text);
        requirePointer(done);
        *done = 0;
    });
}

} // namespace cv::host
