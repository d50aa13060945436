/*
 * Builds on the extension adapter with a form registry and a list of open module windows.
 * Subclasses register form classes by numeric id. A positive Execute code then reaches
 * OpenCommand, which either brings an open form of that class forward or creates, records and
 * shows a new one. The same two lists feed the XML form lists the host asks for, the close query,
 * and the font and input-method settings pushed to open forms, while the optional PackageServices
 * carry the data connection and editor styling. Finalize closes every recorded form and detaches
 * the connection before the host unloads the library.
 */
#include "TCasePackage.h"

#include "TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/text/FormatSettings.h"

#include <QApplication>
#include <QDialog>
#include <QMetaProperty>

#include <dlfcn.h>

namespace cv::shell {

using namespace corvelian;

namespace {

// Set through SetCasePackage and read through CasePackage; it stays null until set.
TCasePackage* g_casePackage = nullptr;

constexpr int kDefaultTimeout = 30;

// Path of the loaded object holding this code, or an empty string when dladdr fails; it fills the
// Cmd attribute of the form list.
QString moduleFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFileName), &info) != 0 && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return {};
}

void setAttribute(TCVXMLNode* node, const QString& name, const QString& value)
{
    checkHost(node->SetAttribute(wideArg(name), wideArg(value)), node);
}

ComPtr<TCVXMLNode> appendChild(ICVXMLDocument* document, TCVXMLNode* parent, const QString& name)
{
    ComPtr<TCVXMLNode> child;
    // Each host call's status goes through checkHost, and a child that still comes back null
    // throws.
    checkHost(document->AppendChild(parent, wideArg(name), child.put()), document);
    if (!child)
        throw Exception(QStringLiteral("XML节点创建失败."));
    return child;
}

// A new document with the root element "FormList".
ComPtr<TCVXMLNode> newFormList(ICVXMLDocument* document)
{
    checkHost(document->NewDocument(wideArg(QStringLiteral("FormList"))), document);
    ComPtr<TCVXMLNode> root;
    checkHost(document->GetNodeByPath(wideArg(QStringLiteral("/FormList")), root.put()), document);
    if (!root)
        throw Exception(QStringLiteral("XML节点创建失败."));
    return root;
}

QString documentText(ICVXMLDocument* document)
{
    WideString xml;
    checkHost(document->GetXML(xml.put()), document);
    return xml.toQString();
}

// Sets the Qt property "ImeName" when the object declares one.
void applyImeNameTo(QObject* object, const QString& imeName)
{
    if (object && object->metaObject()->indexOfProperty("ImeName") >= 0)
        object->setProperty("ImeName", imeName);
}

} // namespace

TCasePackage* CasePackage()
{
    return g_casePackage;
}
void SetCasePackage(TCasePackage* package)
{
    g_casePackage = package;
}

TCasePackage::TCasePackage(const QString& packageName, int packageId,
                           const QString& expectedHostName,
                           std::shared_ptr<PackageServices> services)
    : TCVExtentionAdapter(packageName, packageId, expectedHostName), m_services(std::move(services))
{
}

TCasePackage::~TCasePackage()
{
    // Another package may have been set in the meantime, so only a reference to this package is
    // cleared.
    if (g_casePackage == this)
        g_casePackage = nullptr;
}

// --- initialisation and release ------------------------------------------------------

void TCasePackage::Initialize()
{
    // Both lists start empty on each Initialize. The data module is connected before the base
    // Initialize applies SettingAll, so those settings find the services already configured, and
    // the date and time formats are applied last.
    SetVersion(2.8);
    m_openForms.clear();
    m_registrations.clear();
    TCvApplication& app = CvApp();
    if (app.HostBound())
        ConnectDataModule();
    TCVExtentionAdapter::Initialize();
    if (app.HostBound() && m_services)
        m_services->ApplyDateTimeFormats();
}

void TCasePackage::ConnectDataModule()
{
    if (!m_services)
        return;
    TCvApplication& app = CvApp();
    // Connection mode 1 reuses the host's own connection object and skips the timeout lookup.
    if (app.GetConnectionMode() == 1) {
        m_services->UseHostConnection(app.GetConnectionObject().get());
        return;
    }
    int timeout = kDefaultTimeout;
    QString value;
    // The setting is used only when GetSetting answers 1, and text that is not a number falls back
    // as well, so "abc" gives 30.
    if (app.GetSetting(QStringLiteral(".TimeOut"), value) == 1)
        timeout = text::strToIntDef(value, kDefaultTimeout);
    m_services->ConfigureConnection(app.GetConnectionString(), timeout);
}

// Every step runs whatever the host answers to the one before: the host
// unloads the library next, so no form and no connection may be left behind.
void TCasePackage::Finalize()
{
    // Registrations are cleared first. Forms are then closed starting from the most recently
    // added, and each is announced to the host while it still exists.
    m_registrations.clear();
    TCvApplication* app = TCvApplication::instance();
    while (!m_openForms.empty()) {
        QPointer<QWidget> form = m_openForms.back();
        m_openForms.pop_back();
        // Entries whose widget is already gone, such as a modal form deleted by ShowForm, are
        // skipped.
        if (!form)
            continue;
        try {
            if (app && app->HostBound())
                app->NotifyForm(FormClosed, form->winId());
        } catch (...) {
            // The host hears no more of this form; it is closed all the same.
        }
        delete form.data();
    }
    if (app)
        app->WriteLogQuietly(LogDetail, QStringLiteral("CaseCore核心接口"),
                             QStringLiteral("释放接口"),
                             QStringLiteral("未释放的窗口：") + StillExistingForms());
    if (m_services) {
        try {
            m_services->DetachConnection();
        } catch (...) {
            // Detaching closes the connection whatever the driver answers.
        }
    }
}

// Module windows still alive: top-level ones and those embedded in the host.
QString TCasePackage::StillExistingForms() const
{
    // Every top-level window and all its descendants are checked, and each base-form instance adds
    // its class name followed by CRLF, so the log lists the windows Finalize did not close.
    QString text;
    const auto add = [&text](const QWidget* widget) {
        if (widget->inherits("cv::ui::TCvBaseForm"))
            text += FormClassName(widget) + QStringLiteral("\r\n");
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        add(window);
        for (const QWidget* child : window->findChildren<QWidget*>())
            add(child);
    }
    return text;
}

// --- registry -------------------------------------------------------------------------

void TCasePackage::RegisterForm(std::uint16_t id, const FormClass& formClass,
                                const QString& caption, bool listed, const QString& itemText)
{
    // Initialized turns true only after Initialize returns, so registrations made before that,
    // including inside an overridden Initialize, are dropped.
    if (!Initialized())
        return;
    m_registrations.push_back(TDllRegFormClass{id, formClass, caption, listed, itemText, 0});
}

TDllRegFormClass* TCasePackage::FindRegistration(int id)
{
    // Searching from the back makes the latest registration of a duplicated id win.
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        if (it->Id == id)
            return &*it;
    return nullptr;
}

TDllRegFormClass* TCasePackage::SetRegistrationTag(int id, int value)
{
    TDllRegFormClass* registration = FindRegistration(id);
    if (registration)
        registration->Tag = value;
    return registration;
}

const FormClass* TCasePackage::GetFormClass(int id)
{
    TDllRegFormClass* registration = FindRegistration(id);
    // Separator registrations have no create function, so they yield null here.
    return registration && registration->Form.create ? &registration->Form : nullptr;
}

QWidget* TCasePackage::FindOpenForm(const QString& className) const
{
    // The first open form with that class name wins, which matches the one-window-per-class
    // handling in OpenCommand.
    for (const QPointer<QWidget>& form : m_openForms)
        if (form && FormClassName(form) == className)
            return form;
    return nullptr;
}

void TCasePackage::RemoveOpenForm(QWidget* form)
{
    if (!form)
        return;
    for (auto it = m_openForms.begin(); it != m_openForms.end(); ++it) {
        if (it->data() == form) {
            m_openForms.erase(it);
            return;
        }
    }
}

int TCasePackage::AddOpenForm(QWidget* form)
{
    // A form already in the list is not added a second time.
    for (std::size_t i = 0; i < m_openForms.size(); ++i)
        if (m_openForms[i].data() == form)
            return int(i) + 1;
    m_openForms.emplace_back(form);
    return int(m_openForms.size()) - 1;
}

// --- host requests ----------------------------------------------------------------------

ExecuteResult TCasePackage::GetFormList(QString& text)
{
    text.clear();
    // Without registrations the text stays empty and ResultNothing is answered.
    if (m_registrations.empty())
        return ResultNothing;
    ComPtr<ICVXMLDocument> document = CvApp().CreateXMLDocument();
    ComPtr<TCVXMLNode> root = newFormList(document.get());
    setAttribute(root.get(), QStringLiteral("Ver"), text::floatToText(2.8));
    setAttribute(root.get(), QStringLiteral("Cmd"), moduleFileName());
    for (const TDllRegFormClass& registration : m_registrations) {
        // Unlisted registrations are left out, except separators, which always appear with the
        // FormClass "Separator".
        if (!registration.Listed && registration.Id != kSeparatorId)
            continue;
        ComPtr<TCVXMLNode> item = appendChild(document.get(), root.get(), QStringLiteral("Item"));
        setAttribute(item.get(), QStringLiteral("ID"), QString::number(registration.Id));
        setAttribute(item.get(), QStringLiteral("FormClass"),
                     registration.Form.create ? registration.Form.name
                                              : QStringLiteral("Separator"));
        setAttribute(item.get(), QStringLiteral("Caption"), registration.Caption);
        checkHost(item->SetText(wideArg(registration.ItemText)), item.get());
    }
    // Subclasses may add nodes through ExtendFormList before the document is serialised.
    ExtendFormList(document.get(), root.get());
    text = documentText(document.get());
    return ResultDone;
}

void TCasePackage::ExtendFormList(ICVXMLDocument*, TCVXMLNode*) {}

ExecuteResult TCasePackage::GetOpenFormList(QString& text)
{
    text.clear();
    if (m_openForms.empty())
        return ResultNothing;
    ComPtr<ICVXMLDocument> document = CvApp().CreateXMLDocument();
    ComPtr<TCVXMLNode> root = newFormList(document.get());
    // The ID is the position in the list with dead entries counted, so the forms around a deleted
    // one at positions 0 and 2 keep IDs 0 and 2.
    for (std::size_t position = 0; position < m_openForms.size(); ++position) {
        QWidget* form = m_openForms[position];
        if (!form)
            continue;
        ComPtr<TCVXMLNode> item = appendChild(document.get(), root.get(), QStringLiteral("Item"));
        setAttribute(item.get(), QStringLiteral("ID"), QString::number(position));
        setAttribute(item.get(), QStringLiteral("FormClass"), FormClassName(form));
        setAttribute(item.get(), QStringLiteral("Caption"), form->windowTitle());
        setAttribute(item.get(), QStringLiteral("Visible"),
                     form->isVisible() ? QStringLiteral("True") : QStringLiteral("False"));
        setAttribute(item.get(), QStringLiteral("Handle"), QString::number(quint64(form->winId())));
    }
    text = documentText(document.get());
    return ResultDone;
}

int TCasePackage::HandleCommand(int, int, QString&)
{
    return 0;
}

ExecuteResult TCasePackage::OpenCommand(int code, int param, QString& text)
{
    // HandleCommand gets the first say, and any answer other than ResultNothing is returned as the
    // result.
    if (const int handled = HandleCommand(code, param, text); handled != ResultNothing)
        return ExecuteResult(handled);
    TDllRegFormClass* registration = FindRegistration(code);
    if (!registration || !registration->Form.create)
        return SetError(ResultFailed, QStringLiteral("命令(") + QString::number(code) +
                                          QStringLiteral(")不存在或没有注册窗口"));
    // One window per form class: an open one is asked to show itself through a posted event and
    // receives the new command id and text, so no second instance is made.
    if (QWidget* open = FindOpenForm(registration->Form.name)) {
        QCoreApplication::postEvent(open, new SystemCommandEvent(SystemCommandEvent::kShowForm));
        if (auto* moduleForm = dynamic_cast<ModuleForm*>(open)) {
            moduleForm->SetCommandId(code);
            moduleForm->SetCommandText(text);
        }
        return ResultDone;
    }
    QPointer<QWidget> form;
    // If creating or showing throws, the form is taken off the list and deleted, and the message
    // becomes the last error.
    try {
        form = registration->Form.create();
        if (auto* moduleForm = dynamic_cast<ModuleForm*>(form.data())) {
            moduleForm->SetCommandId(code);
            moduleForm->SetCommandText(text);
        }
        AddOpenForm(form);
        return ShowForm(form, param, text);
    } catch (...) {
        RemoveOpenForm(form);
        delete form.data(); // the guard is null when ShowForm released it already
        return SetError(ResultFailed, ErrorText(std::current_exception()));
    }
}

ExecuteResult TCasePackage::QueryClose()
{
    // The base answer, a refusal while any form is modal, comes first. Then each module form may
    // veto, and the first refusal answers ResultFailed without asking the rest.
    const ExecuteResult answer = TCVExtentionAdapter::QueryClose();
    if (answer != ResultDone)
        return answer;
    const std::vector<QPointer<QWidget>> forms = m_openForms; // a box may close one
    for (const QPointer<QWidget>& form : forms) {
        auto* moduleForm = dynamic_cast<ModuleForm*>(form.data());
        if (moduleForm && !moduleForm->QueryDiscard())
            return ResultFailed;
    }
    return ResultDone;
}

ExecuteResult TCasePackage::ShowForm(QWidget* form, int mode, QString& text)
{
    auto* moduleForm = dynamic_cast<ModuleForm*>(form);
    const bool dialog = moduleForm && moduleForm->IsDialogForm();
    // Dialog forms and forms whose AlphaBlendValue property is 99 are always modal. A detached
    // request outside detachable form mode falls back to normal.
    if (dialog || form->property("AlphaBlendValue").toInt() == 99)
        mode = ShowModal;
    else if (mode == ShowDetached && FormMode() != FormModeDetachable)
        mode = ShowNormal;

    // A modal form runs its own loop and is deleted afterwards, and its result text is taken only
    // when it was accepted and still exists. A widget that is not a QDialog is never shown and
    // counts as rejected.
    if (mode == ShowModal) {
        QPointer<QWidget> guard(form);
        auto* modal = qobject_cast<QDialog*>(form);
        const int answer = modal ? modal->exec() : QDialog::Rejected;
        ExecuteResult result = ResultNotHandled;
        if (answer == QDialog::Accepted && moduleForm && guard) {
            moduleForm->GetResultText(text);
            result = ResultDone;
        }
        delete guard.data();
        return result;
    }

    // Non-modal forms are shown maximised and not kept on top; in detachable mode they also lose
    // their frame unless the configuration asks for borders.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    const ConfigInfo config = CvApp().GetConfigInfo();
    if (FormMode() == FormModeDetachable && !config.showFormBorder)
        form->setWindowFlag(Qt::FramelessWindowHint, true);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    form->show();
    return ResultDone;
}

// --- settings -------------------------------------------------------------------------------

ExecuteResult TCasePackage::ApplySettings(int kind)
{
    if (!CvApp().HostBound())
        return ResultNothing;
    // SettingAll or any smaller kind applies fonts, look and feel and the third setting, in that
    // order; a larger kind applies only itself.
    if (kind <= SettingAll) {
        ApplySetting(SettingFonts);
        ApplySetting(SettingLookAndFeel);
        ApplySetting(SettingReserved3);
    } else {
        ApplySetting(kind);
    }
    return ResultDone;
}

void TCasePackage::ApplySetting(int kind)
{
    TCvApplication& app = CvApp();
    // Kinds without a case are ignored.
    switch (kind) {
    case SettingFonts: {
        const FontInfo info = app.GetFontInfo();
        if (m_services)
            m_services->ApplyEditorFont(EditorFont{info.useHostFont, info.fontName, info.size,
                                                   info.styleCode, app.GetSystemMessageFont()});
        for (const QPointer<QWidget>& form : m_openForms)
            ApplyFont(form);
        break;
    }
    case SettingLookAndFeel:
        if (m_services)
            m_services->SetEditButtonStyle(app.GetConfigInfo().lookAndFeel);
        break;
    case SettingImeName:
        for (const QPointer<QWidget>& form : m_openForms)
            ApplyImeName(form);
        break;
    case SettingReconnect:
        if (m_services)
            m_services->Reconnect();
        break;
    default:
        break;
    }
}

void TCasePackage::ApplyFont(QWidget* form)
{
    TCvApplication* app = TCvApplication::instance();
    if (!form || !app || !app->HostBound())
        return;
    const FontInfo info = app->GetFontInfo();
    // When the host font is not wanted, the system message font is used instead.
    if (!info.useHostFont) {
        form->setFont(app->GetSystemMessageFont());
        return;
    }
    QFont font(info.fontName);
    // A size of 0 or less keeps the font's default point size; styleCode 1 means italic, 2 bold
    // and 3 both.
    font.setPointSize(info.size > 0 ? info.size : font.pointSize());
    font.setBold(info.styleCode == 2 || info.styleCode == 3);
    font.setItalic(info.styleCode == 1 || info.styleCode == 3);
    form->setFont(font);
}

void TCasePackage::ApplyImeName(QWidget* form)
{
    TCvApplication* app = TCvApplication::instance();
    if (!form || !app || !app->HostBound())
        return;
    const QString imeName = app->GetConfigInfo().imeName;
    // Every object the form owns, at any depth, like the components a form owns.
    for (QObject* component : form->findChildren<QObject*>()) {
        const QString className = FormClassName(component);
        // Components whose class name starts with "Tcx" get the name on the object held in their
        // "Properties" property. applyImeNameTo ignores a null object and one that declares no
        // ImeName property.
        if (!className.startsWith(QStringLiteral("Tcx"))) {
            applyImeNameTo(component, imeName);
            continue;
        }
        applyImeNameTo(component->property("Properties").value<QObject*>(), imeName);
    }
}

} // namespace cv::shell
