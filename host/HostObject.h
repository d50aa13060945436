// The common part of the reference host's interface objects: reference
// counting, the boundary guard that turns an exception into a failing status
// and a last-error text, the count of each call on the host's fault injector,
// and the name and version of an ICVInterface. Host objects of other
// interfaces use the two guards in front of the class.
#pragma once

#include "FaultInjector.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComObject.h"
#include "platform/abi/WideString.h"

#include <QString>

#include <source_location>

namespace cv::host {

// Runs the body of an ABI operation whose failure is not kept as a last error:
// operations of interfaces that have none, and GetLastError itself.
template <class F> corvelian::CvStatus guardUnrecorded(F&& body) noexcept
{
    QString unrecorded;
    return guardHostCall(unrecorded, std::forward<F>(body));
}

// GetLastError of a host object: a missing out argument fails without
// replacing the text, which stays for a later, correct call.
inline corvelian::CvStatus copyLastError(const QString& lastError, corvelian::CvBStr* text) noexcept
{
    return guardUnrecorded([&] {
        requirePointer(text);
        *text = allocWide(lastError);
    });
}

template <class Interface> class HostObject : public ComObject<Interface> {
public:
    corvelian::CvStatus CV_CALL GetVersion(double* version) override
    {
        return call([&] {
            requirePointer(version);
            *version = interfaceVersion();
        });
    }

    corvelian::CvStatus CV_CALL GetName(corvelian::CvBStr* name) override
    {
        return call([&] {
            requirePointer(name);
            *name = allocWide(interfaceName());
        });
    }

    corvelian::CvStatus CV_CALL GetLastError(corvelian::CvBStr* text) override
    {
        if (hostCallFails(m_faults, std::source_location::current()))
            return corvelian::CV_E_FAIL;
        return copyLastError(m_lastError, text);
    }

protected:
    // Calls are counted on `faults` (none when null).
    HostObject(QString name, double version, FaultInjectorPtr faults)
        : m_name(std::move(name)), m_version(version), m_faults(std::move(faults))
    {
    }
    ~HostObject() override = default;

    // Runs the body of the ABI operation at `where` (the operation calling
    // this): the call is counted, and nothing escapes to the caller.
    template <class F>
    corvelian::CvStatus call(F&& body,
                             const std::source_location& where = std::source_location::current())
    {
        return callWithDetail(QString(), std::forward<F>(body), where);
    }
    // The same for an operation whose failure a rule may choose by detail.
    template <class F>
    corvelian::CvStatus
    callWithDetail(const QString& detail, F&& body,
                   const std::source_location& where = std::source_location::current())
    {
        return guardHostCall(m_lastError, [&] {
            enterHostCall(m_faults, where, detail);
            body();
        });
    }
    // For operations that answer a plain value: counts the call and answers
    // whether it is to fail.
    bool callFails(const std::source_location& where = std::source_location::current())
    {
        return hostCallFails(m_faults, where);
    }
    const FaultInjectorPtr& faults() const { return m_faults; }

    void* findInterface(const corvelian::CvGuid& iid) override
    {
        if (iid == corvelian::ICVInterface::iid())
            return static_cast<corvelian::ICVInterface*>(static_cast<Interface*>(this));
        return ComObject<Interface>::findInterface(iid);
    }

    const QString& objectName() const { return m_name; }
    // What GetName and GetVersion answer; objects whose identity is the
    // host's configuration answer it from there.
    virtual QString interfaceName() const { return m_name; }
    virtual double interfaceVersion() const { return m_version; }
    const QString& lastError() const { return m_lastError; }
    void clearLastError() { m_lastError.clear(); }

private:
    QString m_name;
    double m_version;
    FaultInjectorPtr m_faults;
    QString m_lastError;
};

} // namespace cv::host
