// The ABI boundary in both directions: calls into this code never let an
// exception escape, and failing host calls become cv::Exception here.
#pragma once

#include "ComPtr.h"
#include "Exception.h"
#include "WideString.h"

#include <corvelian/Interfaces.h>

#include <QString>

#include <concepts>

namespace cv {

// Runs body for an ABI entry point: an escaping exception becomes the
// failure status 0x8000FFFF with no further information.
template <class F> corvelian::CvStatus guardBoundary(F&& body) noexcept
{
    try {
        body();
        return corvelian::CV_OK;
    } catch (...) {
        return corvelian::CV_E_UNEXPECTED;
    }
}

template <class I>
concept HasLastError = requires(I* i, corvelian::CvBStr* s)
{
    i->GetLastError(s);
};

QString statusText(corvelian::CvStatus status);

// The one check of an out argument on both sides of the ABI: the failure
// reaches the caller as CV_E_POINTER through HostObject's boundary (host
// objects), as CV_E_UNEXPECTED through guardBoundary.
inline void requirePointer(const void* p)
{
    if (!p)
        throw Exception(QStringLiteral("Invalid pointer"), corvelian::CV_E_POINTER);
}

// The parameter lists of the ABI (ICVParams) hold at most this many entries: a count
// from the other side must not make this side reserve gigabytes.
inline constexpr std::int32_t kMaxListCount = 65536;

// Refuses a list count outside 0..kMaxListCount, as Delphi's TList refuses a negative one.
inline void requireListCount(std::int32_t count)
{
    if (count < 0 || count > kMaxListCount)
        throw Exception(QStringLiteral("List count out of bounds (%1)").arg(count));
}

// Raises a failing status of a host call as cv::Exception carrying the
// host's message (read through the interface's own last-error operation
// where it has one) and the status as code.
template <class I> void checkHost(corvelian::CvStatus status, I* object)
{
    if (corvelian::CvSucceeded(status))
        return;
    QString message;
    if constexpr (HasLastError<I>) {
        if (object) {
            WideString text;
            if (corvelian::CvSucceeded(object->GetLastError(text.put())))
                message = text.toQString();
        }
    }
    if (message.isEmpty())
        message = statusText(status);
    throw Exception(message, status);
}

} // namespace cv
