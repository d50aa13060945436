// The common part of the reference host's interface objects: reference
// counting, the one boundary every ABI operation of a host object runs
// through (call), and the name and version of an ICVInterface.
//
// call() counts the operation on the host's fault injector, runs its body and
// lets no exception escape: whatever the body throws becomes a failing status
// and the object's last error (failureOf), the same for every host object.
// Header-only, so that every host library (the XML service has no other link
// to the host's core) builds its objects on it.
#pragma once

#include "FaultInjector.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComObject.h"
#include "platform/abi/WideString.h"

#include <QString>

#include <concepts>
#include <exception>
#include <new>
#include <source_location>
#include <type_traits>

namespace cv::host {

// What a host call answers when its body throws, and the text its object
// keeps as last error: the status and message of a cv::Exception (CV_E_FAIL
// when its code is no failing status), CV_E_FAIL with the text of any other
// standard exception, CV_E_UNEXPECTED for anything else.
struct HostFailure {
    corvelian::CvStatus status;
    QString text;
};

inline HostFailure failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {e.code() < 0 ? e.code() : corvelian::CV_E_FAIL, e.message()};
    } catch (const std::bad_alloc&) {
        return {corvelian::CV_E_FAIL, QStringLiteral("内存不足")};
    } catch (const std::exception& e) {
        return {corvelian::CV_E_FAIL, QString::fromUtf8(e.what())};
    } catch (...) {
        return {corvelian::CV_E_UNEXPECTED, QStringLiteral("主程序发生未知错误")};
    }
}

// Fails with CV_E_POINTER for a missing out argument; clears a given one.
template <class T> void requireOut(T* out)
{
    requirePointer(out);
    *out = nullptr;
}

// The boundary of every host object; the objects derive from HostObject.
template <class Interface> class HostCalls : public ComObject<Interface> {
protected:
    // Calls are counted on `faults` (none when null).
    explicit HostCalls(FaultInjectorPtr faults) : m_faults(std::move(faults)) {}
    ~HostCalls() override = default;

    // Runs the body of the ABI operation at `where` (the operation calling
    // this): the call is counted, and nothing escapes to the caller. A body
    // answers a status, or nothing for CV_OK.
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
        return guard(m_lastError, [&] {
            enterHostCall(m_faults, where, detail);
            return body();
        });
    }
    // The same for an operation that answers a plain value: what the body
    // answers, or `failed` when the call fails.
    template <class T, class F>
    T answer(T failed, F&& body,
             const std::source_location& where = std::source_location::current())
    {
        T value = failed;
        const corvelian::CvStatus status = call([&] { value = body(); }, where);
        return corvelian::CvSucceeded(status) ? value : failed;
    }
    // GetLastError: a failure here (a missing out argument, a call failing
    // on purpose) leaves the text for a later, correct call.
    corvelian::CvStatus
    answerLastError(corvelian::CvBStr* text,
                    const std::source_location& where = std::source_location::current())
    {
        QString unrecorded;
        return guard(unrecorded, [&] {
            enterHostCall(m_faults, where);
            requirePointer(text);
            *text = allocWide(m_lastError);
        });
    }

    const FaultInjectorPtr& faults() const { return m_faults; }
    void setFaults(FaultInjectorPtr faults) { m_faults = std::move(faults); }
    const QString& lastError() const { return m_lastError; }
    void setLastError(const QString& text) noexcept { m_lastError = text; }
    void clearLastError() { m_lastError.clear(); }

private:
    template <class F> static corvelian::CvStatus guard(QString& lastError, F&& body) noexcept
    {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                return corvelian::CV_OK;
            } else {
                return body();
            }
        } catch (...) {
            return recordFailure(lastError);
        }
    }
    static corvelian::CvStatus recordFailure(QString& lastError) noexcept
    {
        try {
            HostFailure failure = failureOf(std::current_exception());
            lastError = std::move(failure.text);
            return failure.status;
        } catch (...) { // no memory left for the text: the status still tells
            lastError.clear();
            return corvelian::CV_E_FAIL;
        }
    }

    FaultInjectorPtr m_faults;
    QString m_lastError;
};

// A host object of an interface other than ICVInterface.
template <class Interface> class HostObject : public HostCalls<Interface> {
protected:
    using HostCalls<Interface>::HostCalls;
};

// A host object of an ICVInterface: also answers its name, version and last error.
template <class Interface>
requires std::derived_from<Interface, corvelian::ICVInterface>
class HostObject<Interface> : public HostCalls<Interface> {
public:
    corvelian::CvStatus CV_CALL GetVersion(double* version) override
    {
        return this->call([&] {
            requirePointer(version);
            *version = interfaceVersion();
        });
    }

    corvelian::CvStatus CV_CALL GetName(corvelian::CvBStr* name) override
    {
        return this->call([&] {
            requirePointer(name);
            *name = allocWide(interfaceName());
        });
    }

    corvelian::CvStatus CV_CALL GetLastError(corvelian::CvBStr* text) override
    {
        return this->answerLastError(text);
    }

protected:
    // Calls are counted on `faults` (none when null).
    HostObject(QString name, double version, FaultInjectorPtr faults)
        : HostCalls<Interface>(std::move(faults)), m_name(std::move(name)), m_version(version)
    {
    }
    ~HostObject() override = default;

    void* findInterface(const corvelian::CvGuid& iid) override
    {
        if (iid == corvelian::ICVInterface::iid())
            return static_cast<corvelian::ICVInterface*>(static_cast<Interface*>(this));
        return HostCalls<Interface>::findInterface(iid);
    }

    const QString& objectName() const { return m_name; }
    // What GetName and GetVersion answer; objects whose identity is the
    // host's configuration answer it from there.
    virtual QString interfaceName() const { return m_name; }
    virtual double interfaceVersion() const { return m_version; }

private:
    QString m_name;
    double m_version;
};

} // namespace cv::host
