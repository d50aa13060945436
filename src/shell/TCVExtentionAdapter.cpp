/*
 * Implements the object the host talks to. Create builds it and calls Construct, which checks the
 * host through CheckHost, starts the application facade, reads the form mode and runs the
 * overridable Initialize. Any failure is kept as the last error instead of being thrown. The host
 * then drives it through Execute, whose numeric code ExecuteCommand routes to one virtual hook per
 * code, and through getters that fill caller-owned out-parameters inside guardBoundary. When the
 * last reference goes, Release runs Destruct, which logs, calls Finalize, marks the application
 * terminated and shuts it down, each step isolated so one failure does not stop the others.
 */
#include "TCVExtentionAdapter.h"

#include "TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

#include <dlfcn.h>

namespace cv::shell {

using namespace corvelian;

namespace {
constexpr double kMinimumHostVersion = 1.59;

// Answers 0 when dladdr cannot place this function's own address in a loaded object, so the host
// then receives a null handle.
CvHandle moduleHandle()
{
    // The base address of the library that holds this code stands in for the
    // module instance handle.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) != 0)
        return reinterpret_cast<CvHandle>(info.dli_fbase);
    return 0;
}
// A step of the release sequence; its failure has nobody left to tell but
// the host log, and the next step runs regardless.
template <class Step> void runReleaseStep(Step step) noexcept
{
    try {
        step();
    } catch (...) {
        if (TCvApplication* app = TCvApplication::instance())
            app->WriteLogQuietly(LogTermination, QStringLiteral("Dll 接口"),
                                 QStringLiteral("Terminated"), ErrorText(std::current_exception()));
    }
}
} // namespace

TCVExtentionAdapter::TCVExtentionAdapter(const QString& packageName, int packageId,
                                         const QString& expectedHostName)
    : m_packageName(packageName), m_packageId(packageId), m_expectedHostName(expectedHostName)
{
}

// Order matters: the host is checked before StartUp, and m_initialized turns true only after
// Initialize returns. An exception from any of the four steps therefore leaves the object alive
// but uninitialised, with its message readable through GetLastError.
void TCVExtentionAdapter::Construct()
{
    try {
        CheckHost();
        CvApp().StartUp();
        m_formMode = CvApp().GetConfigInfo().formMode;
        Initialize();
        m_initialized = true;
    } catch (...) {
        m_lastError = ErrorText(std::current_exception());
        m_initialized = false;
    }
}

// Throws on the first failing check; Construct turns the exception into the last error.
void TCVExtentionAdapter::CheckHost()
{
    TCvApplication& app = CvApp();
    if (!app.HostBound())
        throw Exception(QStringLiteral("设置主应用程序接口失败."));
    // An empty expected name skips this check; otherwise case is ignored, so "HOST" matches
    // "host".
    if (!m_expectedHostName.isEmpty() &&
        app.GetHostName().compare(m_expectedHostName, Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("该文件不是当前应用程序的子系统."));
    // The version check is skipped when a subclass's CheckHostVersion answers false, and for the
    // package named "Cv.Library" in any letter case.
    if (CheckHostVersion() &&
        m_packageName.compare(QStringLiteral("Cv.Library"), Qt::CaseInsensitive) != 0) {
        // A tolerance keeps 1.59 passing when it arrives as 1.5899999.
        const double version = app.GetHostVersion();
        // For example a reported 1.58 throws, while a value less than a billionth below 1.59 still
        // passes.
        if (version + 1e-9 < kMinimumHostVersion)
            throw Exception(QStringLiteral("验证 ") + app.GetHostName() +
                            QStringLiteral(" 应用程序版本过低，请升级 Corvelian.exe 到 "
                                           "8.0.1.33 及以上版本。"));
    }
}

// Without a bound host the name is not set and no settings are applied.
void TCVExtentionAdapter::Initialize()
{
    TCvApplication& app = CvApp();
    if (!app.HostBound())
        return;
    app.SetApplicationName(m_packageName);
    // On this platform the application object's title, window and icon are
    // the host's own; reading the record keeps the host contract.
    (void)app.GetSystemInfo();
    // The call is virtual, so a subclass override of ApplySettings receives SettingAll here.
    ApplySettings(SettingAll);
}

void TCVExtentionAdapter::Destruct()
{
    // Skipped when Construct failed, so Finalize never runs for an object whose Initialize did not
    // complete.
    if (!m_initialized)
        return;
    TCvApplication* app = TCvApplication::instance();
    if (!app)
        return;
    // Each step on its own: a host that fails one call must still get its
    // forms closed and the services freed before it unloads the library.
    app->WriteLogQuietly(LogTermination, QStringLiteral("Dll 接口"), QStringLiteral("Terminated"),
                         QStringLiteral("准备终止DLL接口"));
    runReleaseStep([this] { Finalize(); });
    runReleaseStep([app] { app->SetTerminated(true); });
    runReleaseStep([app] { app->ShutDown(); });
}

std::uint32_t CV_CALL TCVExtentionAdapter::Release()
{
    // The destruction sequence calls virtual operations, so it runs before
    // the destructor; nothing of it may escape to the host.
    const std::uint32_t count = refCount();
    // Only the release of the last reference triggers Destruct, while the object is still whole.
    // Any exception is swallowed, so the host's Release call always gets a count back.
    if (count == 1) {
        try {
            Destruct();
        } catch (...) {
        }
    }
    return ComObject::Release();
}

ExecuteResult TCVExtentionAdapter::SetError(ExecuteResult code, const QString& text)
{
    m_lastError = text;
    return code;
}

ExecuteResult TCVExtentionAdapter::ApplySettings(int /*kind*/)
{
    return ResultNothing;
}

ExecuteResult TCVExtentionAdapter::CreateObjectByName(ICVUnknown** /*destination*/, int /*flags*/,
                                                      const QString& /*name*/)
{
    return ResultNothing;
}

ExecuteResult TCVExtentionAdapter::GetFormList(QString& /*text*/)
{
    return ResultNotHandled;
}

ExecuteResult TCVExtentionAdapter::GetOpenFormList(QString& /*text*/)
{
    return ResultNotHandled;
}

ExecuteResult TCVExtentionAdapter::ExecuteDefault(int /*param*/, QString& /*text*/)
{
    return ResultNothing;
}

ExecuteResult TCVExtentionAdapter::OpenCommand(int /*code*/, int /*param*/, QString& /*text*/)
{
    return ResultNothing;
}

ExecuteResult TCVExtentionAdapter::AnswerReservedQuery()
{
    return ResultNothing;
}

ExecuteResult TCVExtentionAdapter::QueryClose()
{
    return CvApp().AnyFormModal() ? ResultFailed : ResultDone;
}

ExecuteResult TCVExtentionAdapter::AcknowledgeReservedNotice()
{
    return ResultDone;
}

// Positive codes are command identifiers and go to OpenCommand, for example code 7 becomes
// OpenCommand(7, ...). Zero and negative codes select fixed operations, and a code outside the
// switch answers ResultNotHandled. Without a bound host every code fails, and its message is kept
// as the last error.
ExecuteResult TCVExtentionAdapter::ExecuteCommand(int code, int param, QString& text)
{
    TCvApplication& app = CvApp();
    if (!app.HostBound())
        return SetError(ResultFailed, QStringLiteral("加载核心接口失败。"));
    if (code > 0)
        return OpenCommand(code, param, text);
    switch (ExecuteCode(code)) {
    case ExecuteCode::Default:
        return ExecuteDefault(param, text);
    case ExecuteCode::FormList:
        return GetFormList(text);
    case ExecuteCode::ApplySettings:
        return ApplySettings(param);
    case ExecuteCode::OpenFormList:
        return GetOpenFormList(text);
    case ExecuteCode::ReservedQuery:
        return AnswerReservedQuery();
    case ExecuteCode::QueryClose: {
        const ExecuteResult result = QueryClose();
        // The closing stage runs only when closing was agreed; a refusal leaves the application
        // untouched.
        if (result == ResultDone)
            app.RunLifecycleStage(StageClosing);
        return result;
    }
    case ExecuteCode::ReservedNotice:
        return AcknowledgeReservedNotice();
    case ExecuteCode::PackageId:
        // The package id is answered as text, so id 42 becomes "42".
        text = QString::number(m_packageId);
        return ResultDone;
    case ExecuteCode::CheckHostVersion:
        return CheckHostVersion() ? ResultDone : ResultNothing;
    }
    return ResultNotHandled;
}

// --- ICVExtention -------------------------------------------------------------

CvStatus CV_CALL TCVExtentionAdapter::GetVersion(double* version)
{
    // Each getter checks its out-pointer inside guardBoundary, which turns a thrown error into the
    // returned status.
    return guardBoundary([&] {
        requirePointer(version);
        *version = m_version;
    });
}

CvStatus CV_CALL TCVExtentionAdapter::GetName(CvBStr* name)
{
    return guardBoundary([&] {
        requirePointer(name);
        *name = allocWide(m_packageName);
    });
}

CvStatus CV_CALL TCVExtentionAdapter::GetLastError(CvBStr* text)
{
    return guardBoundary([&] {
        requirePointer(text);
        *text = allocWide(m_lastError);
    });
}

CvStatus CV_CALL TCVExtentionAdapter::GetModuleHandle(CvHandle* handle)
{
    return guardBoundary([&] {
        requirePointer(handle);
        *handle = moduleHandle();
    });
}

CvStatus CV_CALL TCVExtentionAdapter::GetInitialized(CvWordBool* initialized)
{
    return guardBoundary([&] {
        requirePointer(initialized);
        *initialized = m_initialized ? CV_TRUE : CV_FALSE_BOOL;
    });
}

CvStatus CV_CALL TCVExtentionAdapter::Execute(std::int32_t code, std::int32_t param, CvBStr* text,
                                              std::int32_t* result)
{
    return guardBoundary([&] {
        requirePointer(result);
        // A null text pointer is accepted: the command then sees an empty string and any text it
        // produces is dropped.
        const QString before = text ? fromWide(*text) : QString();
        QString value = before;
        const ExecuteResult answer = ExecuteCommand(code, param, value);
        // The host's text stays untouched unless the operation changed it.
        if (text && value != before)
            assignWide(text, value);
        *result = answer;
    });
}

CvStatus CV_CALL TCVExtentionAdapter::CreateObject(ICVUnknown** destination, std::int32_t flags,
                                                   const char16_t* name, std::int32_t* result)
{
    return guardBoundary([&] {
        // Only result is checked here; destination and name are passed on to CreateObjectByName as
        // given, and the command's answer goes into result while the status reports boundary
        // errors.
        requirePointer(result);
        *result = CreateObjectByName(destination, flags, fromWideZ(name));
    });
}

} // namespace cv::shell
