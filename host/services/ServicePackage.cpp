/*
 * Implements the extension interface for a package whose only job is building objects: the handle
 * is 0, it always reports initialized, Execute handles no code, and CreateObject passes the flags
 * and the converted name to the factory given at construction.
 */
#include "ServicePackage.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <corvelian/Protocol.h>

namespace cv::host {

using namespace corvelian;

CvStatus CV_CALL ServicePackage::GetModuleHandle(CvHandle* handle)
{
    return call([&] {
        requirePointer(handle);
        *handle = 0;
    });
}

CvStatus CV_CALL ServicePackage::GetInitialized(CvWordBool* initialized)
{
    return call([&] {
        requirePointer(initialized);
        *initialized = CV_TRUE;
    });
}

CvStatus CV_CALL ServicePackage::Execute(std::int32_t, std::int32_t, CvBStr* text,
                                         std::int32_t* result)
{
    return call([&] {
        requirePointer(text);
        requirePointer(result);
        *result = ResultNotHandled;
    });
}

CvStatus CV_CALL ServicePackage::CreateObject(ICVUnknown** destination, std::int32_t flags,
                                              const char16_t* name, std::int32_t* result)
{
    return call([&] {
        requirePointer(destination);
        requirePointer(result);
        *destination = nullptr;
        *result = ResultNothing;
        ComPtr<ICVUnknown> object = m_factory(flags, fromWideZ(name));
        // A null object from the factory is raised as an exception carrying the package's name.
        if (!object)
            throw Exception(QStringLiteral("程序包%1不能创建对象.").arg(objectName()));
        *destination = object.detach();
        *result = ResultDone;
    });
}

} // namespace cv::host
