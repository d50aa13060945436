// What the fuzz targets share: the input cut into texts, and a check that stops the run
// (a finding) when a property does not hold.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cv::fuzz {

// The input as UTF-8 text cut at NUL bytes into at most `maxParts` parts (the last part
// keeps any further NUL bytes); missing parts are empty.
inline std::vector<QString> parts(const std::uint8_t* data, std::size_t size, std::size_t maxParts)
{
    std::vector<QString> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size && out.size() + 1 < maxParts; ++i) {
        if (data[i] == 0) {
            out.push_back(QString::fromUtf8(reinterpret_cast<const char*>(data + start),
                                            qsizetype(i - start)));
            start = i + 1;
        }
    }
    out.push_back(
        QString::fromUtf8(reinterpret_cast<const char*>(data + start), qsizetype(size - start)));
    out.resize(maxParts);
    return out;
}

inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property that failed: reported and the process ends, as a sanitizer finding would.
inline void require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property violated: %s\n", property);
    std::abort();
}

} // namespace cv::fuzz
