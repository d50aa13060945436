/*
 * Implements the module-wide facade over the host, kept as one instance in a stage singleton from
 * createInstance until destroyInstance. StartUp asks a bound host for its system library and then
 * runs the start callbacks; ShutDown runs the stop callbacks, drops the library and forgets the
 * callbacks, and the destructor then releases the host. Host records are read into zeroed raw
 * structs whose strings are taken into Qt strings before the status is checked. Most host and
 * library calls pass their status to checkHost together with the interface that produced it.
 */
#include "TCvApplication.h"

#include "platform/abi/StageSingleton.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/text/FormatSettings.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <corvelian/Protocol.h>

namespace cv::shell {

using namespace corvelian;

namespace {
StageSingleton<TCvApplication> g_application;

const QString kNoHost = QStringLiteral("未绑定主应用程序接口.");
const QString kNoLibrary = QStringLiteral("未绑定主程序系统库接口.");
} // namespace

TCvApplication* TCvApplication::instance()
{
    return g_application.get();
}

void TCvApplication::createInstance()
{
    // A second call keeps the existing instance with its bindings and callbacks.
    if (!g_application)
        g_application = std::make_unique<TCvApplication>();
}

void TCvApplication::destroyInstance()
{
    g_application.reset();
}

TCvApplication& CvApp()
{
    // Unlike instance(), which answers null, this throws, so code that may run before load or
    // after unload should use instance().
    if (!g_application)
        throw Exception(QStringLiteral("应用程序接口尚未创建."));
    return *g_application;
}

TCvApplication::TCvApplication() : m_applicationName(QStringLiteral("Corvelian"))
{
    // The formatting rules are fixed for the process; touching them here makes
    // them exist before any value is turned into text.
    (void)text::formatSettings();
}

TCvApplication::~TCvApplication()
{
    try {
        ShutDown();
    } catch (...) {
        // Unloading cannot report anything; the stop callbacks have run as far
        // as they could.
    }
    // The host goes only after ShutDown has dropped the system library that was obtained through
    // it.
    if (m_hostBound)
        BindHost(nullptr);
}

void TCvApplication::BindHost(ICvApplication* host)
{
    m_host = ComPtr<ICvApplication>(host);
    // Binding null releases the held host and clears the flag, so host() throws from then on.
    m_hostBound = m_host.get() != nullptr;
}

void TCvApplication::StartUp()
{
    // The library is fetched once: if it is already bound, or no host is bound, StartUp only runs
    // the start callbacks.
    if (m_hostBound && !m_libraryBound) {
        ComPtr<ICVUnknown> library;
        WideString errorText;
        const CvStatus status = m_host->GetSystemLibrary(library.put(), 0, errorText.put());
        checkHost(status, m_host.get());
        // A host that succeeds but hands back no library leaves the library unbound; its wrappers
        // then throw or do nothing.
        if (library) {
            auto library2 = library.as<ICVLibrary2>();
            // A library without ICVLibrary2 aborts StartUp before any start callback runs.
            if (!library2)
                throw Exception(QStringLiteral("Interface not supported"), CV_E_NOINTERFACE);
            BindSystemLibrary(library2.get());
        }
    }
    RunLifecycleStage(StageStart);
}

void TCvApplication::BindSystemLibrary(ICVLibrary2* library)
{
    m_systemLibrary = ComPtr<ICVLibrary2>(library);
    m_libraryBound = m_systemLibrary.get() != nullptr;
}

void TCvApplication::ShutDown()
{
    // Stop callbacks run while the library is still bound, so they can still log; clearing the
    // list afterwards makes a repeated ShutDown, such as the destructor's, run no callbacks.
    RunLifecycleStage(StageStop);
    BindSystemLibrary(nullptr);
    m_callbacks.clear();
}

void TCvApplication::RegisterLifecycleCallback(LifecycleCallback callback)
{
    // A pointer already registered is ignored, so each callback runs once per stage, in
    // registration order.
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end())
        m_callbacks.push_back(callback);
}

void TCvApplication::RunLifecycleStage(std::uint8_t stage)
{
    // Callbacks added during a stage wait for the next one; the second bound stops the loop if a
    // callback empties the list.
    const auto count = m_callbacks.size();
    for (std::size_t i = 0; i < count && i < m_callbacks.size(); ++i)
        m_callbacks[i](stage);
}

void TCvApplication::SetTerminated(bool value)
{
    // Only a real change is logged; setting the same value again writes nothing.
    if (value == m_terminated)
        return;
    m_terminated = value;
    WriteLog(LogTermination, QStringLiteral("CvApplication"), QStringLiteral("Terminated"),
             QStringLiteral("Terminated 终止应用程序接口"));
}

ICvApplication& TCvApplication::host() const
{
    // host() and library() throw these fixed messages instead of dereferencing a null pointer.
    if (!m_host)
        throw Exception(kNoHost);
    return *m_host;
}

ICVLibrary2& TCvApplication::library() const
{
    if (!m_systemLibrary)
        throw Exception(kNoLibrary);
    return *m_systemLibrary;
}

// --- host data --------------------------------------------------------------

QString TCvApplication::GetHostName() const
{
    WideString name;
    checkHost(host().GetName(name.put()), m_host.get());
    return name.toQString();
}

double TCvApplication::GetHostVersion() const
{
    double version = 0;
    checkHost(host().GetVersion(&version), m_host.get());
    return version;
}

SystemInfo TCvApplication::GetSystemInfo() const
{
    ICvSystemInfo raw{};
    const CvStatus status = host().GetSystemInfo(&raw);
    SystemInfo info;
    // The record's string is ours even when the host fails after filling it.
    info.title = takeWide(raw.Title);
    checkHost(status, m_host.get());
    info.applicationHandle = raw.ApplicationHandle;
    info.iconHandle = raw.IconHandle;
    info.mainWindow = raw.MainWindow;
    info.clientWindow = raw.ClientWindow;
    return info;
}

ConfigInfo TCvApplication::GetConfigInfo() const
{
    ICvConfigInfo raw{};
    const CvStatus status = host().GetConfigInfo(&raw);
    ConfigInfo info;
    info.imeName = takeWide(raw.ImeName);
    // The unused strings are taken as well, so none of the strings the host put into the record is
    // left behind, even on failure.
    takeWide(raw.Text18);
    takeWide(raw.Text22);
    checkHost(status, m_host.get());
    info.showFormBorder = raw.ShowFormBorder != 0;
    info.useColorScheme = raw.UseColorScheme != 0;
    info.formMode = raw.FormMode;
    info.lookAndFeel = raw.LookAndFeel;
    info.colorScheme = raw.ColorScheme;
    return info;
}

UserInfo TCvApplication::GetUserInfo() const
{
    ICvUserInfo raw{};
    const CvStatus status = host().GetUserInfo(&raw);
    UserInfo info;
    info.userName = takeWide(raw.UserName);
    takeWide(raw.Text14);
    takeWide(raw.Text22);
    checkHost(status, m_host.get());
    info.userId = raw.UserId;
    return info;
}

PathInfo TCvApplication::GetPathInfo() const
{
    ICvPathInfo raw{};
    const CvStatus status = host().GetPathInfo(&raw);
    PathInfo info;
    info.tempPath = takeWide(raw.TempPath);
    takeWide(raw.Path0);
    takeWide(raw.Path4);
    takeWide(raw.Path12);
    checkHost(status, m_host.get());
    return info;
}

FontInfo TCvApplication::GetFontInfo() const
{
    ICVFontInfo raw{};
    const CvStatus status = host().GetFontInfo(&raw);
    FontInfo info;
    info.fontName = takeWide(raw.FontName);
    checkHost(status, m_host.get());
    info.useHostFont = raw.UseHostFont != 0;
    info.size = raw.Size;
    info.styleCode = raw.StyleCode;
    return info;
}

QFont TCvApplication::GetSystemMessageFont() const
{
    // The desktop's general font stands in for the non-client message font.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return QFont();
}

// --- user interaction ---------------------------------------------------------

int TCvApplication::ShowMessage(const QString& text, int flags, int value1, int value2) const
{
    // The caption costs a GetSystemInfo call, which throws before any message is shown if the host
    // fails it.
    const QString caption = GetSystemInfo().title;
    const QString empty;
    ICVMsgInfo info{};
    // With no active-form query installed the host gets 0 as owner.
    info.Owner = m_activeFormQuery ? m_activeFormQuery() : 0;
    info.Value1 = value1;
    info.Flags = flags;
    info.Value2 = value2;
    info.Caption = wideArg(caption);
    info.Text = wideArg(text);
    // The three unused text slots get empty strings instead of the null pointers ICVMsgInfo{} left
    // in them.
    info.Text24 = wideArg(empty);
    info.Text28 = wideArg(empty);
    info.Text32 = wideArg(empty);
    std::int32_t result = 0;
    checkHost(host().ShowMessage(&info, &result), m_host.get());
    return result;
}

void TCvApplication::NotifyForm(int kind, CvHandle handle, CvHandle icon,
                                const QString& caption) const
{
    ICVFormInfo info{};
    info.Kind = kind;
    info.Handle = handle;
    info.Icon = icon;
    info.Caption = wideArg(caption);
    checkHost(host().NotifyForm(&info), m_host.get());
}

void TCvApplication::ShowProgress(const QString& text) const
{
    // Show, hide and connection-lost are the same host call with a different mode; the last two
    // send an empty text.
    checkHost(host().ShowProgress(0, wideArg(text), ProgressShow), m_host.get());
}

void TCvApplication::HideProgress() const
{
    checkHost(host().ShowProgress(0, wideArg(QString()), ProgressHide), m_host.get());
}

void TCvApplication::ReportConnectionLost() const
{
    checkHost(host().ShowProgress(0, wideArg(QString()), ProgressConnectionLost), m_host.get());
}

// --- system library -------------------------------------------------------------

ComPtr<ICVQueryTable> TCvApplication::CreateQueryTable() const
{
    // Query tables and XML documents require a bound library and throw without one.
    if (!m_libraryBound)
        throw Exception(QStringLiteral("创建可回收的查询表失败."));
    ComPtr<ICVQueryTable> table;
    checkHost(m_systemLibrary->CreateQueryTable(table.put()), m_systemLibrary.get());
    return table;
}

ComPtr<ICVXMLDocument> TCvApplication::CreateXMLDocument() const
{
    if (!m_libraryBound)
        throw Exception(QStringLiteral("创建XML文档管理接口失败."));
    ComPtr<ICVXMLDocument> document;
    checkHost(m_systemLibrary->CreateXMLDocument(document.put()), m_systemLibrary.get());
    return document;
}

QString TCvApplication::GetScript(int code) const
{
    // Without a library the script is empty, and FormatScript then formats an empty script.
    if (!m_libraryBound)
        return {};
    WideString text;
    checkHost(m_systemLibrary->GetScript(code, text.put()), m_systemLibrary.get());
    return text.toQString();
}

QString TCvApplication::FormatScript(int code, std::span<const text::FormatArg> arguments) const
{
    const QString script = GetScript(code);
    try {
        return text::format(script, arguments);
    } catch (const Exception&) {
        // The raw script is logged for the failed formatting, then the same exception is rethrown.
        WriteLog(LogFailure, GetHostName(), QStringLiteral("提取脚本"), script);
        throw;
    }
}

int TCvApplication::LookupScriptId(const QString& scriptCode) const
{
    ComPtr<ICVQueryTable> query = CreateQueryTable();
    // The script code is quoted and passed as the only argument of script 86; the resulting SQL is
    // run and the ID field of its first row read.
    const text::FormatArg argument = text::FormatArg::ansiString(text::quotedStr(scriptCode));
    const QString sql = FormatScript(86, std::span(&argument, 1));
    checkHost(query->SetSQL(wideArg(sql)), query.get());
    checkHost(query->Open(), query.get());
    CvWordBool eof = CV_TRUE;
    checkHost(query->GetEof(&eof), query.get());
    int id = 0;
    // An empty result answers 0.
    if (!eof) {
        ComPtr<ICVField> field;
        checkHost(query->FieldByName(wideArg(QStringLiteral("ID")), field.put()), query.get());
        if (!field)
            throw Exception(QStringLiteral("Field 'ID' not found"));
        std::int32_t value = 0;
        checkHost(field->GetAsInteger(&value), field.get());
        id = value;
    }
    checkHost(query->Close(), query.get());
    return id;
}

ComPtr<ICVUnknown> TCvApplication::GetConnectionObject() const
{
    ComPtr<ICVUnknown> connection;
    checkHost(library().GetConnectionObject(connection.put()), m_systemLibrary.get());
    return connection;
}

QString TCvApplication::GetConnectionString() const
{
    WideString text;
    checkHost(library().GetConnectionString(text.put()), m_systemLibrary.get());
    return text.toQString();
}

int TCvApplication::GetConnectionMode() const
{
    std::int32_t mode = 0;
    checkHost(library().GetConnectionMode(&mode), m_systemLibrary.get());
    return mode;
}

int TCvApplication::GetSetting(const QString& name, QString& value) const
{
    WideString text;
    // The library's answer is returned as is, without checkHost, and value is overwritten even
    // when nothing is found.
    const int found = library().GetSetting(wideArg(name), text.put());
    value = text.toQString();
    return found;
}

bool TCvApplication::GetProgramSetting(int id, int& first, int& second) const
{
    // For application "Corvelian" and id 7 the name is ".Programs Corvelian;7"; a value "3;5"
    // gives first 3 and second 5, "3;x" gives second 0.
    const QString name =
        QStringLiteral(".Programs ") + m_applicationName + QLatin1Char(';') + QString::number(id);
    QString value;
    if (GetSetting(name, value) != 1)
        return false;
    const qsizetype separator = value.indexOf(QLatin1Char(';'));
    // A value without ';' leaves first and second untouched yet still answers true.
    if (separator >= 0) {
        first = text::strToIntDef(value.left(separator), 0);
        second = text::strToIntDef(value.mid(separator + 1), 0);
    }
    return true;
}

void TCvApplication::WriteLog(int level, const QString& source, const QString& title,
                              const QString& text) const
{
    // With no library logging does nothing, so it is harmless before StartUp and after ShutDown.
    if (!m_libraryBound)
        return;
    checkHost(m_systemLibrary->WriteLog(level, wideArg(m_applicationName), wideArg(source),
                                        wideArg(title), wideArg(text)),
              m_systemLibrary.get());
}

void TCvApplication::WriteLogQuietly(int level, const QString& source, const QString& title,
                                     const QString& text) const noexcept
{
    try {
        WriteLog(level, source, title, text);
    } catch (...) {
    }
}

// --- host components ---------------------------------------------------------------

ComPtr<ICVUnknown> TCvApplication::GetInterface(const QString& interfaceName, int flags) const
{
    ComPtr<ICVExtention> package;
    WideString errorText;
    checkHost(host().FindInterfacePackage(wideArg(interfaceName), errorText.put(), package.put()),
              m_host.get());
    // The host can succeed without finding a package; its error text then becomes the exception
    // message.
    if (!package)
        throw Exception(errorText.toQString());
    ComPtr<ICVUnknown> object;
    std::int32_t result = 0;
    checkHost(package->CreateObject(object.put(), flags, wideArg(interfaceName), &result),
              package.get());
    return object;
}

ComPtr<ICVDataPicker> TCvApplication::GetDataPicker() const
{
    ComPtr<ICVUnknown> object = GetInterface(QStringLiteral("ICVDataPicker"), 0);
    auto picker = object.as<ICVDataPicker>();
    // A null object yields a null picker without error; only an object lacking ICVDataPicker
    // throws.
    if (object && !picker)
        throw Exception(QStringLiteral("Interface not supported"), CV_E_NOINTERFACE);
    return picker;
}

} // namespace cv::shell
