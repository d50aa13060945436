/*
 * Answers privilege questions through the host's privileges interface, which Obtain requests once;
 * with no interface every check answers false. BindActions hides actions that the interface does
 * not allow by object name, and logs each decision while the host's privilege trace is on.
 */
#include "TCVPrivileges.h"

#include "shell/TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <QAction>
#include <corvelian/Protocol.h>

using namespace corvelian;

namespace cv::services {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool privilegeTrace()
{
    const shell::TCvApplication& app = shell::CvApp();
    if (!app.LibraryBound())
        return false;
    CvWordBool trace = 0;
    checkHost(app.SystemLibrary()->GetPrivilegeTrace(&trace), app.SystemLibrary());
    return trace != 0;
}

} // namespace

void TCVPrivileges::Obtain()
{
    if (m_obtained)
        return;
    m_obtained = true;
    // m_obtained is already true, so a failed request leaves m_privileges empty for good.
    try {
        m_privileges =
            shell::CvApp().GetInterface(QStringLiteral("ICVPrivileges"), 0).as<ICVPrivileges>();
    } catch (const std::exception&) {
        // A host without privileges answers "no" to everything.
    }
}

bool TCVPrivileges::CheckCommand(int command, const QString& applicationName)
{
    Obtain();
    if (!m_privileges)
        return false;
    const QString name =
        applicationName.isEmpty() ? shell::CvApp().ApplicationName() : applicationName;
    return m_privileges->CheckCommand(command, wideArg(name), -1) != 0;
}

bool TCVPrivileges::IsAllowed(const QString& actionName) const
{
    // Does not call Obtain; while m_privileges is empty it answers false.
    return m_privileges && m_privileges->IsAllowed(wideArg(actionName)) != 0;
}

void TCVPrivileges::BindActions(const QList<QAction*>& actions) const
{
    const bool trace = privilegeTrace();
    for (QAction* action : actions) {
        // Hidden actions are skipped unless tracing, so the trace logs them too.
        if (!action || (!trace && !action->isVisible()))
            continue;
        const bool allowed = IsAllowed(action->objectName());
        if (trace)
            shell::CvApp().WriteLog(corvelian::LogDetail, QStringLiteral("权限"), QStringLiteral("设置权限节点"),
                                    action->objectName() + QLatin1Char(':') +
                                        boolText(action->isVisible()) + QStringLiteral(" -> ") +
                                        boolText(allowed));
        // Only ever hides: a disallowed visible action is hidden, and a hidden one stays hidden
        // even when allowed.
        if (action->isVisible())
            action->setVisible(allowed);
    }
}

} // namespace cv::services
