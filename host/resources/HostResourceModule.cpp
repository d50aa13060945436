/*
 * Keeps named byte resources in a map keyed by the upper-cased type and name, and answers
 * FindResource of the resource-module interface from that map, so lookups ignore case.
 */
#include "HostResourceModule.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <algorithm>
#include <cstring>

namespace cv::host {

using namespace corvelian;

QString HostResourceModule::key(const QString& name, const QString& type)
{
    // ("i1100", "icon") gives "ICON/I1100", the same key as ("I1100", "Icon").
    return type.toUpper() + QLatin1Char('/') + name.toUpper();
}

void HostResourceModule::add(const QString& name, const QString& type, const QByteArray& bytes)
{
    m_resources.insert(key(name, type), bytes);
}

bool HostResourceModule::contains(const QString& name, const QString& type) const
{
    return m_resources.contains(key(name, type));
}

CvStatus CV_CALL HostResourceModule::FindResource(const char16_t* name, const char16_t* type,
                                                  std::uint8_t* buffer, std::uint32_t capacity,
                                                  std::uint32_t* size)
{
    return call([&] {
        requirePointer(size);
        *size = 0;
        const auto it = m_resources.constFind(key(fromWideZ(name), fromWideZ(type)));
        if (it == m_resources.constEnd())
            return CV_FALSE;
        *size = std::uint32_t(it->size());
        if (buffer)
            std::memcpy(buffer, it->constData(), std::min<std::size_t>(capacity, it->size()));
        return CV_OK;
    });
}

} // namespace cv::host
