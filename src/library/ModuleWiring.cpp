#include "ModuleWiring.h"

#include "modules/ModuleCommands.h"

#include "platform/abi/Exception.h"

#include "data/TCoreDM.h"
#include "library/CorePackageServices.h"
#include "services/ServiceStages.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"
#include "ui/ModuleWindows.h"
#include "ui/TCvRes.h"
#include "ui/ToolkitTranslator.h"
#include "ui/appearance/CoreAppearance.h"
#include "ui/appearance/LookAndFeel.h"

namespace cv::library {

namespace {

// The lifecycle callbacks, in the order the module's units register them:
// resources and user information; data picker and print package; the
// toolkit translations; privileges; the shared appearance; the core data
// module. Static
// initialisation order across files is not defined in C++, so the order is
// this explicit list.
constexpr shell::LifecycleCallback kLifecycleCallbacks[] = {
    &ui::CvResStage,      &services::CoreDlgStage, &ui::LocalizerStage, &services::PrivilegesStage,
    &ui::AppearanceStage, &data::CoreDMStage,
};

} // namespace

void WireModule(shell::TCvApplication& app)
{
    for (shell::LifecycleCallback callback : kLifecycleCallbacks)
        app.RegisterLifecycleCallback(callback);
    app.SetModalFormQuery(&ui::AnyModuleFormModal);
    app.SetActiveFormQuery(&ui::ActiveModuleFormHandle);
}

void UnwireModule()
{
    ui::ReleaseRootLookAndFeel();
}

ComPtr<shell::TCasePackage> CreateCasePackage()
{
    ComPtr<shell::TCasePackage> package(shell::TCVExtentionAdapter::Create<shell::TCasePackage>(
        QStringLiteral("CV.DoctorMedicationApply"), 130, QStringLiteral("Corvelian"),
        std::make_shared<CorePackageServices>()));
    shell::SetCasePackage(package.get());
    try {
        modules::RegisterCommands(*package);
    } catch (...) {
        package->SetError(corvelian::ResultFailed, ErrorText(std::current_exception()));
    }
    return package;
}

} // namespace cv::library
