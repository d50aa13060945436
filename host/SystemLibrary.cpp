/*
 * Answers the module's calls on the host's system library from the shared HostState: each method
 * runs its body inside call or answer, checks the out pointer with requirePointer and fills it
 * from state->config or the state's factories. Interface objects go out with an added reference,
 * and query tables get the same HostState, so the state outlives this library while the module
 * holds them. A missing script or resource text throws inside the call; a missing user value
 * answers the empty text and a missing setting answers 0.
 */
#include "SystemLibrary.h"

#include "HostQueryTable.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <corvelian/Protocol.h>

namespace cv::host {

using namespace corvelian;

double SystemLibrary::interfaceVersion() const
{
    return m_state->config.libraryVersion;
}

namespace {

// Gives the caller its own reference: a null object is written as null with no AddRef, so an unset
// connection answers success with a null pointer.
template <class I> void handOut(const ComPtr<I>& object, I** out)
{
    *out = object.get();
    if (*out)
        (*out)->AddRef();
}
} // namespace

void* SystemLibrary::findInterface(const CvGuid& iid)
{
    // Each cast from the ICVLibrary3 pointer yields the subobject for that base interface; any
    // other iid goes to HostObject.
    ICVLibrary3* self = this;
    if (iid == ICVLibrary2::iid())
        return static_cast<ICVLibrary2*>(self);
    if (iid == ICVLibrary::iid())
        return static_cast<ICVLibrary*>(self);
    if (iid == ICVExtention::iid())
        return static_cast<ICVExtention*>(self);
    return HostObject::findInterface(iid);
}

CvStatus CV_CALL SystemLibrary::GetModuleHandle(CvHandle* handle)
{
    return call([&] {
        requirePointer(handle);
        *handle = 0;
    });
}

CvStatus CV_CALL SystemLibrary::GetInitialized(CvWordBool* initialized)
{
    return call([&] {
        requirePointer(initialized);
        *initialized = CV_TRUE;
    });
}

CvStatus CV_CALL SystemLibrary::Execute(std::int32_t, std::int32_t, CvBStr*, std::int32_t* result)
{
    // Every request is answered ResultNotHandled; the code, param and text are not read.
    return call([&] {
        requirePointer(result);
        *result = ResultNotHandled;
    });
}

CvStatus CV_CALL SystemLibrary::CreateObject(ICVUnknown**, std::int32_t, const char16_t*,
                                             std::int32_t* result)
{
    return call([&] {
        requirePointer(result);
        *result = ResultNothing;
    });
}

CvStatus CV_CALL SystemLibrary::GetConnectionObject(ICVUnknown** connection)
{
    return call([&] {
        requirePointer(connection);
        handOut(m_state->connectionObject, connection);
    });
}

CvStatus CV_CALL SystemLibrary::GetConnectionMode(std::int32_t* mode)
{
    return call([&] {
        requirePointer(mode);
        *mode = m_state->config.connectionMode;
    });
}

CvStatus CV_CALL SystemLibrary::GetConnectionString(CvBStr* text)
{
    return call([&] {
        requirePointer(text);
        *text = allocWide(m_state->config.connectionString);
    });
}

CvStatus CV_CALL SystemLibrary::GetPrivilegeTrace(CvWordBool* trace)
{
    return call([&] {
        requirePointer(trace);
        *trace = m_state->config.privilegeTrace ? CV_TRUE : CV_FALSE_BOOL;
    });
}

CvStatus CV_CALL SystemLibrary::GetResourceModule(ICVUnknown** module)
{
    return call([&] {
        requirePointer(module);
        handOut(m_state->resourceModule, module);
    });
}

CvStatus CV_CALL SystemLibrary::CreateQueryTable(ICVQueryTable** table)
{
    return call([&] {
        requirePointer(table);
        // The table shares m_state, so its queries run through state->queryRunner; the AddRef is
        // the reference the caller releases.
        auto* object = new HostQueryTable(m_state);
        object->AddRef();
        *table = object;
    });
}

CvStatus CV_CALL SystemLibrary::CreateXMLDocument(ICVXMLDocument** document)
{
    return call([&] {
        requirePointer(document);
        *document = nullptr;
        // *document was cleared first, so a failure here leaves the caller a null pointer; detach
        // passes the factory's reference on to the caller.
        if (!m_state->xmlDocumentFactory)
            throw Exception(QStringLiteral("主程序没有XML文档服务."));
        *document = m_state->xmlDocumentFactory().detach();
    });
}

CvStatus CV_CALL SystemLibrary::GetScript(std::int32_t code, CvBStr* text)
{
    return call([&] {
        requirePointer(text);
        const auto& scripts = m_state->config.scripts;
        QString body = scripts.value(code);
        // Example: code 7 absent from config.scripts, with a scriptSource set, asks the source;
        // present in config.scripts, even as an empty text, the source is never asked.
        if (!scripts.contains(code) && m_state->scriptSource)
            body = m_state->scriptSource(code);
        // A missing script is a failed call with the store's message, never a
        // text that a caller could mistake for a statement.
        if (body.isNull())
            throw Exception(QStringLiteral("脚本[%1]不存在.").arg(code));
        *text = allocWide(body);
    });
}

CvStatus CV_CALL SystemLibrary::GetResourceText(const char16_t* name, std::int32_t, CvBStr* text)
{
    return call([&] {
        requirePointer(text);
        // The int argument is not read; only names present in resourceTexts answer a text.
        const QString key = fromWideZ(name);
        if (!m_state->config.resourceTexts.contains(key))
            throw Exception(QStringLiteral("资源%1不存在.").arg(key));
        *text = allocWide(m_state->config.resourceTexts.value(key));
    });
}

CvStatus CV_CALL SystemLibrary::GetUserValue(const char16_t* name, CvBStr* value)
{
    return call([&] {
        // An unknown name answers the empty text rather than failing.
        requirePointer(value);
        *value = allocWide(m_state->config.userValues.value(fromWideZ(name)));
    });
}

CvStatus CV_CALL SystemLibrary::WriteLog(std::int32_t level, const char16_t* appName,
                                         const char16_t* source, const char16_t* title,
                                         const char16_t* text)
{
    // The title also goes to callWithDetail as the call's detail.
    return callWithDetail(fromWideZ(title), [&] {
        m_state->log.append(
            {level, fromWideZ(appName), fromWideZ(source), fromWideZ(title), fromWideZ(text)});
    });
}

std::int32_t CV_CALL SystemLibrary::GetSetting(const char16_t* name, CvBStr* value)
{
    // Answers a count instead of a status: 0 with nothing written when value is null, 0 with
    // *value left null for an unknown name, 1 with the text.
    if (!value)
        return 0;
    *value = nullptr;
    return answer<std::int32_t>(0, [&] {
        const QString key = fromWideZ(name);
        if (!m_state->config.settings.contains(key))
            return 0;
        *value = allocWide(m_state->config.settings.value(key));
        return 1;
    });
}

CvStatus CV_CALL SystemLibrary::GetSecondConnection(ICVUnknown** connection)
{
    return call([&] {
        requirePointer(connection);
        handOut(m_state->secondConnection, connection);
    });
}

} // namespace cv::host
