// The reference host's own art: the numbered icons the module shows and the
// busy cursor, drawn with Qt. The build draws them once (cv_draw_resources)
// and the host carries the result, as a resource library carries its images.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace cv::host {

// Icon numbers the module's image lists and forms ask for.
const QList<int>& standardIconNumbers();

// The glyph of the number drawn at size (ARGB32); null for an unknown number.
QImage drawStandardIcon(int number, int size);

// An icon file ("ICON" resource) of the number: 32-bit bitmaps of 16, 24 and
// 32 pixels, a coloured glyph per number.
QByteArray makeIconFile(int number);

// The "busy" cursor ("ANI" resource): a PNG strip of square 32-pixel frames
// side by side; the hot spot is the centre of a frame.
QByteArray makeBusyAnimation();

} // namespace cv::host
