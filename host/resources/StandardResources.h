// What the reference host's resource module and resource texts hold: the
// numbered icons the module shows, the busy cursor (both drawn by the build,
// see StandardArt.h) and the toolkit translations.
#pragma once

#include "HostResourceModule.h"
#include "StandardArt.h"

#include "platform/abi/ComPtr.h"

#include <QString>

namespace cv::host {

// A resource module holding every standard icon ("I" + number) and "busy".
ComPtr<HostResourceModule> createStandardResourceModule();

// The resource text "DEVRES4.3": the toolkit's own captions in Chinese.
QString toolkitTranslationText();

} // namespace cv::host
