/*
 * Hosts the module inside the benchmark process. The constructor starts a host runtime on the
 * database file as user 1001, creates the shell application, wires the module, binds it to the
 * host and creates the case package extension. The destructor undoes these steps in reverse order.
 * open runs a command through the extension and looks up its form among the top-level widgets.
 */
#include "ModuleInProcess.h"

#include "library/ModuleWiring.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

#include <QApplication>
#include <QWidget>

namespace cv::bench {

ModuleInProcess::ModuleInProcess(const QString& databasePath)
{
    host::HostOptions options;
    options.databasePath = databasePath;
    options.user = 1001;
    m_runtime = std::make_unique<host::HostRuntime>(options);
    shell::TCvApplication::createInstance();
    library::WireModule(shell::CvApp());
    shell::CvApp().BindHost(m_runtime->host().application().get());
    m_extension = ComPtr<corvelian::ICVExtention>(library::CreateCasePackage().get());
}

ModuleInProcess::~ModuleInProcess()
{
    m_extension.reset();
    // Pending events are processed after the extension is released and before the runtime goes, so
    // they still run while the host exists.
    QApplication::processEvents();
    m_runtime.reset();
    shell::TCvApplication::destroyInstance();
    library::UnwireModule();
}

QWidget* ModuleInProcess::open(int command, const QString& formName)
{
    WideString text;
    std::int32_t result = 0;
    m_extension->Execute(command, 0, text.inOut(), &result);
    if (result != 1)
        throw Exception(QStringLiteral("command %1 did not open").arg(command));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == formName)
            return widget;
    throw Exception(QStringLiteral("no form"));
}

} // namespace cv::bench
