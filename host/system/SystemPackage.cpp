/*
 * Serves the "CV.System" package, whose only handled Execute code runs a stored script: runScript
 * loads the script by ID, fills each declared parameter from the request's name=value lines or its
 * default, optionally lets the user edit them in a modal dialog, and writes back the statement as
 * hex followed by the parameter lines. The dialog runs through m_dialogRunner when one is set,
 * otherwise as a real modal window that needs a QApplication. m_today is read once per parameter
 * for date defaults.
 */
#include "SystemPackage.h"

#include "host/HostDatabase.h"
#include "host/ModalWindow.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"
#include "platform/text/Hex.h"
#include "platform/text/NameValueList.h"

#include <corvelian/Protocol.h>

#include <QApplication>

namespace cv::host {

using namespace corvelian;

namespace {

bool dialogRefused(const text::NameValueList& request)
{
    // Matches the whole line exactly; a differently spelled or spaced line does not suppress the
    // dialog.
    return request.lines().contains(QStringLiteral("##NoDialog=1"));
}

// A value the request gives wins over the default; a date that does not
// read as one falls back to the default.
QString initialValue(const ScriptParameter& parameter, const text::NameValueList& request,
                     QDate today)
{
    const int line = request.indexOfName(parameter.name);
    if (line >= 0) {
        const QString given = request.valueAt(line);
        if (parameter.kind != ScriptParameter::Kind::Date ||
            QDate::fromString(given, QStringLiteral("yyyy-MM-dd")).isValid())
            return given;
    }
    // Also reached when the request does not name the parameter.
    return defaultValueOf(parameter, today);
}

QString answerOf(const Script& script, const std::vector<ScriptParameter>& parameters)
{
    // The statement comes first as hex of the script body, then one name=value line for each
    // parameter in declaration order, joined with CRLF.
    QStringList lines{QStringLiteral("$SQL=") + text::textToHex(script.body)};
    for (const ScriptParameter& p : parameters)
        lines << p.name + QLatin1Char('=') + p.value;
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

SystemPackage::SystemPackage(std::shared_ptr<HostDatabase> database, FaultInjectorPtr faults)
    : HostObject(QStringLiteral("CV.System"), 1.0, std::move(faults)),
      m_database(std::move(database)), m_today([] { return QDate::currentDate(); })
{
}

ComPtr<SystemPackage> SystemPackage::install(HostState& state,
                                             std::shared_ptr<HostDatabase> database)
{
    ComPtr<SystemPackage> package(new SystemPackage(std::move(database), state.faults));
    state.packages.insert(QStringLiteral("CV.System"), ComPtr<ICVExtention>(package.get()));
    return package;
}

CvStatus CV_CALL SystemPackage::GetModuleHandle(CvHandle* handle)
{
    return call([&] {
        requirePointer(handle);
        *handle = 0;
    });
}

CvStatus CV_CALL SystemPackage::GetInitialized(CvWordBool* initialized)
{
    return call([&] {
        requirePointer(initialized);
        *initialized = CV_TRUE;
    });
}

CvStatus CV_CALL SystemPackage::Execute(std::int32_t code, std::int32_t param, CvBStr* text,
                                        std::int32_t* result)
{
    return call([&] {
        requirePointer(text);
        requirePointer(result);
        *result = ResultNotHandled;
        // Any other code keeps ResultNotHandled.
        if (SystemPackageCode(code) == SystemPackageCode::RunScript)
            *result = runScript(param, text);
    });
}

CvStatus CV_CALL SystemPackage::CreateObject(ICVUnknown** destination, std::int32_t,
                                             const char16_t*, std::int32_t* result)
{
    return call([&] {
        requirePointer(destination);
        requirePointer(result);
        *destination = nullptr;
        *result = ResultNothing;
        // The outputs are already cleared when the throw reports not implemented.
        throw Exception(QStringLiteral("程序包CV.System不创建对象."), CV_E_NOTIMPL);
    });
}

std::int32_t SystemPackage::runScript(int id, CvBStr* text)
{
    // An unknown ID answers ResultNothing and leaves the text as it was.
    const std::optional<Script> script = findScript(*m_database, id);
    if (!script)
        return ResultNothing;
    const text::NameValueList request = text::NameValueList::fromText(fromWide(*text));
    // A copy, so filling and editing values never changes the loaded script.
    std::vector<ScriptParameter> parameters = script->parameters;
    for (ScriptParameter& p : parameters)
        p.value = initialValue(p, request, m_today());
    // A script without parameters never shows the dialog; a cancelled dialog answers not handled,
    // again with the text untouched.
    if (!parameters.empty() && !dialogRefused(request) && !askUser(*script, parameters))
        return ResultNotHandled;
    assignWide(text, answerOf(*script, parameters));
    return ResultDone;
}

bool SystemPackage::askUser(const Script& script, std::vector<ScriptParameter>& parameters)
{
    // With no runner and no QApplication no window can be shown, so this throws instead.
    if (!m_dialogRunner && !qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("没有图形界面，无法显示脚本参数对话框."));
    ModalWindow<ScriptParameterDialog> dialog(script.name, parameters,
                                              QApplication::activeWindow());
    const int answer = m_dialogRunner ? dialog.exec(m_dialogRunner) : dialog.exec();
    if (answer != QDialog::Accepted)
        return false;
    // Only an accepted dialog copies the edited values back.
    parameters = dialog->parameters();
    return true;
}

} // namespace cv::host
