// The module library: its two exports and what happens when it is loaded and
// unloaded. Everything else the host does goes through the extension object.
//
// On Linux there is no COM to initialise for the loading thread and no
// application object of the library's own to save and restore: the module
// runs in the host's process on the host's QApplication, so the load and
// unload steps that did that have nothing to do here.
#include "ModuleWiring.h"

#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "platform/abi/ComPtr.h"

#include <corvelian/Corvelian.h>

#define CV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace cv;

// Library load and unload: the facade lives from one to the other.
struct ModuleLifetime {
    ModuleLifetime()
    {
        shell::TCvApplication::createInstance();
        library::WireModule(shell::CvApp());
    }
    ~ModuleLifetime()
    {
        shell::TCvApplication::destroyInstance();
        library::UnwireModule();
    }
};

const ModuleLifetime g_moduleLifetime;

} // namespace

CV_EXPORT void CV_CALL CreateInstance(corvelian::ICVExtention** extension,
                                      corvelian::ICvApplication* host)
{
    try {
        const ComPtr<corvelian::ICvApplication> hostReference(host);
        shell::CvApp().BindHost(hostReference.get());
        ComPtr<shell::TCasePackage> package = library::CreateCasePackage();
        if (extension)
            *extension = package.detach();
    } catch (...) {
        // Only binding can get here (the package records its own failures);
        // nothing may cross the boundary, and the host sees no extension.
        if (extension)
            *extension = nullptr;
    }
}

CV_EXPORT std::int32_t CV_CALL ReleaseInstance()
{
    return 0;
}
