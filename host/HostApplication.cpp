/*
 * Serves the reference host's application interface to modules by answering each ABI query from
 * the shared HostState. Every method runs its body through call(), which counts the call on the
 * host's fault injector and turns anything thrown into a failing status plus the object's last
 * error. The information queries copy fields out of state's config and hand out text through
 * allocWide. Package lookups search the state's two package maps. Form, progress and message
 * notices are recorded into state lists that the host can later inspect.
 */
#include "HostApplication.h"

#include "SystemLibrary.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

namespace cv::host {

using namespace corvelian;

// GetName answers this rather than the empty name the constructor passes to HostObject, so a
// change to config.name shows in the next answer.
QString HostApplication::interfaceName() const
{
    return m_state->config.name;
}

double HostApplication::interfaceVersion() const
{
    return m_state->config.version;
}

// The struct is not reset first, unlike GetConfigInfo, so any field not assigned below keeps
// whatever the caller put there.
CvStatus CV_CALL HostApplication::GetSystemInfo(ICvSystemInfo* info)
{
    return call([&] {
        requirePointer(info);
        const HostConfig& c = m_state->config;
        info->Title = allocWide(c.title);
        info->ApplicationHandle = c.applicationHandle;
        info->IconHandle = c.iconHandle;
        info->MainWindow = c.mainWindow;
        info->ClientWindow = c.clientWindow;
    });
}

// The whole struct is value-initialised before filling, so fields this method does not set read as
// zero.
CvStatus CV_CALL HostApplication::GetConfigInfo(ICvConfigInfo* info)
{
    return call([&] {
        requirePointer(info);
        const HostConfig& c = m_state->config;
        *info = ICvConfigInfo{};
        info->ShowFormBorder = c.showFormBorder ? CV_TRUE : 0;
        info->UseColorScheme = c.useColorScheme ? CV_TRUE : 0;
        info->ImeName = allocWide(c.imeName);
        info->FormMode = c.formMode;
        info->LookAndFeel = c.lookAndFeel;
        info->ColorScheme = c.colorScheme;
    });
}

CvStatus CV_CALL HostApplication::GetUserInfo(ICvUserInfo* info)
{
    return call([&] {
        requirePointer(info);
        *info = ICvUserInfo{};
        info->UserId = m_state->config.userId;
        info->UserName = allocWide(m_state->config.userName);
    });
}

CvStatus CV_CALL HostApplication::GetPathInfo(ICvPathInfo* info)
{
    return call([&] {
        requirePointer(info);
        *info = ICvPathInfo{};
        info->TempPath = allocWide(m_state->config.tempPath);
    });
}

// Like GetSystemInfo, no reset: only these four fields are written.
CvStatus CV_CALL HostApplication::GetFontInfo(ICVFontInfo* info)
{
    return call([&] {
        requirePointer(info);
        const HostConfig& c = m_state->config;
        info->FontName = allocWide(c.fontName);
        info->UseHostFont = c.useHostFont ? CV_TRUE : 0;
        info->Size = c.fontSize;
        info->StyleCode = c.fontStyle;
    });
}

namespace {
// Scans linearly and compares without case; the first key that matches and holds a non-null object
// wins, and a null entry is passed over. Both out pointers are checked before anything is written.
// On a hit the caller gets one AddRef'd reference and a null errorText. On a miss the call still
// succeeds, with a null package and missingText with %1 replaced by the name.
void lookupPackage(const QMap<QString, ComPtr<ICVExtention>>& registry, const QString& name,
                   const QString& missingText, CvBStr* errorText, ICVExtention** package)
{
    requirePointer(package);
    requirePointer(errorText);
    *package = nullptr;
    *errorText = nullptr;
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && it.value()) {
            *package = it.value().get();
            (*package)->AddRef();
            return;
        }
    }
    *errorText = allocWide(missingText.arg(name));
}
} // namespace

CvStatus CV_CALL HostApplication::GetPackage(const char16_t* packageName, CvBStr* errorText,
                                             ICVExtention** package)
{
    return call([&] {
        lookupPackage(m_state->packages, fromWideZ(packageName), QStringLiteral("程序包%1不存在."),
                      errorText, package);
    });
}

CvStatus CV_CALL HostApplication::FindInterfacePackage(const char16_t* interfaceName,
                                                       CvBStr* errorText, ICVExtention** package)
{
    return call([&] {
        lookupPackage(m_state->interfacePackages, fromWideZ(interfaceName),
                      QStringLiteral("没有程序包提供接口%1."), errorText, package);
    });
}

// The integer argument is ignored. When the library is switched off the call still succeeds,
// answering a null library and an error text.
CvStatus CV_CALL HostApplication::GetSystemLibrary(ICVUnknown** library, std::int32_t,
                                                   CvBStr* errorText)
{
    return call([&] {
        requirePointer(library);
        requirePointer(errorText);
        *library = nullptr;
        *errorText = nullptr;
        if (!m_state->config.provideLibrary) {
            *errorText = allocWide(QStringLiteral("系统库不可用."));
            return;
        }
        // Each call makes a new SystemLibrary that shares m_state, so it sees the same config. The
        // static_cast picks the ICVLibrary3 base to hand out as ICVUnknown, and AddRef accounts
        // for that handed-out reference.
        auto* object = new SystemLibrary(m_state);
        *library = static_cast<ICVLibrary3*>(object);
        object->AddRef();
    });
}

CvStatus CV_CALL HostApplication::NotifyForm(const ICVFormInfo* info)
{
    return call([&] {
        requirePointer(info);
        HostState::record(m_state->formNotices,
                          {info->Kind, info->Handle, info->Icon, fromWideZ(info->Caption)});
    });
}

// The first argument is ignored; only the text and kind are recorded.
CvStatus CV_CALL HostApplication::ShowProgress(std::int32_t, const char16_t* text,
                                               std::int32_t kind)
{
    return call([&] { HostState::record(m_state->progress, {fromWideZ(text), kind}); });
}

CvStatus CV_CALL HostApplication::ShowMessage(const ICVMsgInfo* info, std::int32_t* result)
{
    return call([&] {
        requirePointer(info);
        requirePointer(result);
        MessageRequest request{
            info->Owner,          info->Value1, info->Flags, info->Value2, fromWideZ(info->Caption),
            fromWideZ(info->Text)};
        // The request is recorded before the handler runs, so it stays recorded even when the
        // handler throws and the call fails. Without a handler the answer is 1.
        HostState::record(m_state->messages, request);
        *result = m_state->messageHandler ? m_state->messageHandler(request) : 1;
    });
}

} // namespace cv::host
