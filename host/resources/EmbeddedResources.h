// The resources the build drew (cv_draw_resources writes their definition).
#pragma once

#include <cstddef>
#include <span>

namespace cv::host {

struct EmbeddedResource {
    const char* name;
    const char* type;
    const char* bytes;
    std::size_t size;
};

std::span<const EmbeddedResource> embeddedResources();

} // namespace cv::host
