// What loading the library and CreateInstance set up, in one place so that
// the library entry and in-process tests wire the module the same way.
#pragma once

#include "platform/abi/ComPtr.h"

#include <QString>

namespace cv::shell {
class TCasePackage;
class TCvApplication;
} // namespace cv::shell

namespace cv::library {

// At load: the lifecycle callbacks of the module-wide services in the
// module's order, and the window queries the facade answers with.
void WireModule(shell::TCvApplication& app);

// At unload, after the facade is gone: the window layer's root object.
void UnwireModule();

// CreateInstance's extension: the form package with the three commands,
// bound to the facade's host. A failure to register the commands is the
// package's error text, as a failed construction is; nothing throws.
ComPtr<shell::TCasePackage> CreateCasePackage();

} // namespace cv::library
