/*
 * Draws the host's standard toolbar icons and busy animation with QPainter and encodes them. Each
 * icon number in kIcons picks a glyph and a colour. drawIcon scales the glyph's 32-unit drawing to
 * the pixel size asked for. makeIconFile packs 16, 24 and 32 pixel drawings into an icon file of
 * uncompressed 32-bit bitmaps with masks. The busy animation is a PNG strip of frames. Each image
 * gets its own painter, so pen and brush changes made while drawing one glyph never reach another.
 */
#include "StandardArt.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cv::host {

namespace {

// The order of these values decides which drawShapes function draws a glyph. drawGlyph splits at
// ArrowRight, Gear and Power, so a new value must sit inside the group whose switch handles it, or
// it draws nothing.
enum class Glyph {
    Document,
    Plus,
    Cross,
    Check,
    Disk,
    Printer,
    Person,
    People,
    Magnifier,
    ArrowUp,
    ArrowDown,
    ArrowRight,
    Refresh,
    Folder,
    Pill,
    Calendar,
    Question,
    Lock,
    Star,
    Clock,
    Gear,
    Eye,
    Funnel,
    Pencil,
    List,
    Chart,
    Mail,
    Copy,
    Power,
    Undo,
    Exit,
    Import
};

// colour is written as 0xRRGGBB, with no alpha byte.
struct IconDesign {
    int number;
    Glyph glyph;
    QRgb colour;
};

// Which glyph each number shows is the host's choice; these read as the
// actions the module's toolbars offer.
const IconDesign kIcons[] = {
    {1000, Glyph::Pill, 0x2E8B57},      {1013, Glyph::Funnel, 0x008080},
    {1100, Glyph::Plus, 0x1E90FF},      {1101, Glyph::Pencil, 0xE07B00},
    {1102, Glyph::Cross, 0xD02020},     {1103, Glyph::Disk, 0x1F4E9A},
    {1104, Glyph::Exit, 0x8B0000},      {1105, Glyph::Refresh, 0x228B22},
    {1106, Glyph::Magnifier, 0x4169E1}, {1107, Glyph::Printer, 0x505050},
    {1108, Glyph::Eye, 0x7B3FA0},       {1109, Glyph::Check, 0x1A9A1A},
    {1110, Glyph::Cross, 0x8B4513},     {1112, Glyph::Person, 0x2060C0},
    {1113, Glyph::Document, 0x4682B4},  {1115, Glyph::Folder, 0xDAA520},
    {1116, Glyph::List, 0x000080},      {1117, Glyph::ArrowUp, 0x008B8B},
    {1118, Glyph::ArrowDown, 0x008B8B}, {1119, Glyph::Calendar, 0xC03030},
    {1122, Glyph::Question, 0x1060D0},  {1123, Glyph::Lock, 0xB8860B},
    {1125, Glyph::Star, 0xE0A800},      {1126, Glyph::Clock, 0x8B5A2B},
    {1127, Glyph::Chart, 0x2E8B57},     {1128, Glyph::Mail, 0x3070C0},
    {1129, Glyph::People, 0x7B3FA0},    {1130, Glyph::Gear, 0x606060},
    {1131, Glyph::Undo, 0xE07B00},      {1132, Glyph::Copy, 0x1E90FF},
    {1137, Glyph::Import, 0x228B22},    {1140, Glyph::Power, 0xC02020},
};

// Lets polygons be written as brace lists of points.
QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// Both arrows use the same seven points on the 32-unit square, mirrored vertically for down; the
// head spans x 4 to 28 and the shaft x 11 to 21.
void drawArrow(QPainter& p, bool up)
{
    p.drawPolygon(up ? poly({{16, 4}, {28, 16}, {21, 16}, {21, 28}, {11, 28}, {11, 16}, {4, 16}})
                     : poly({{16, 28}, {28, 16}, {21, 16}, {21, 4}, {11, 4}, {11, 16}, {4, 16}}));
}

// Only x is scaled: at scale 0.8 the head is 9.6 wide and the body 19.2 wide. The chord is the top
// half (0 to 180 degrees, in the painter's sixteenths) of an ellipse from y 17 to 41, so it ends
// at y 29.
void drawPerson(QPainter& p, qreal dx, qreal scale)
{
    p.drawEllipse(QRectF(dx + 10 * scale, 4, 12 * scale, 12 * scale));
    p.drawChord(QRectF(dx + 4 * scale, 17, 24 * scale, 24), 0, 180 * 16);
}

void drawShapesA(QPainter& p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::Document:
        p.drawPolygon(poly({{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}}));
        p.drawLine(QLineF(11, 14, 22, 14));
        p.drawLine(QLineF(11, 19, 22, 19));
        p.drawLine(QLineF(11, 24, 22, 24));
        break;
    case Glyph::Plus:
        p.drawPolygon(poly({{12, 4},
                            {20, 4},
                            {20, 12},
                            {28, 12},
                            {28, 20},
                            {20, 20},
                            {20, 28},
                            {12, 28},
                            {12, 20},
                            {4, 20},
                            {4, 12},
                            {12, 12}}));
        break;
    case Glyph::Cross:
        p.drawPolygon(poly({{4, 9},
                            {9, 4},
                            {16, 11},
                            {23, 4},
                            {28, 9},
                            {21, 16},
                            {28, 23},
                            {23, 28},
                            {16, 21},
                            {9, 28},
                            {4, 23},
                            {11, 16}}));
        break;
    case Glyph::Check:
        p.drawPolygon(poly({{3, 17}, {8, 12}, {13, 17}, {25, 5}, {30, 10}, {13, 27}}));
        break;
    case Glyph::Disk:
        // fillRect uses no pen, so the white shutter and label are plain areas inside the outlined
        // body.
        p.drawRect(QRectF(4, 4, 24, 24));
        p.fillRect(QRectF(9, 5, 14, 9), Qt::white);
        p.fillRect(QRectF(8, 19, 16, 8), Qt::white);
        break;
    case Glyph::Printer:
        p.drawRect(QRectF(3, 12, 26, 12));
        p.fillRect(QRectF(9, 4, 14, 8), Qt::white);
        p.fillRect(QRectF(9, 20, 14, 9), Qt::white);
        break;
    case Glyph::Person:
        drawPerson(p, 0, 1.0);
        break;
    case Glyph::People:
        // Two narrower figures, offset by -5 and 10, overlap in the middle.
        drawPerson(p, -5, 0.8);
        drawPerson(p, 10, 0.8);
        break;
    case Glyph::Magnifier:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QLineF(18, 18, 28, 28));
        break;
    case Glyph::ArrowUp:
    case Glyph::ArrowDown:
        drawArrow(p, glyph == Glyph::ArrowUp);
        break;
    default:
        break;
    }
}

void drawShapesB(QPainter& p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::ArrowRight:
        p.drawPolygon(poly({{28, 16}, {16, 4}, {16, 11}, {4, 11}, {4, 21}, {16, 21}, {16, 28}}));
        break;
    case Glyph::Refresh:
        // A 300-degree arc starting at 30 degrees leaves a 60-degree gap on the right, where the
        // triangle forms the arrowhead.
        p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 300 * 16);
        p.drawPolygon(poly({{22, 2}, {29, 10}, {20, 12}}));
        break;
    case Glyph::Folder:
        p.drawPolygon(poly({{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 27}, {3, 27}}));
        break;
    case Glyph::Pill:
        p.drawRoundedRect(QRectF(3, 11, 26, 10), 5, 5);
        p.drawLine(QLineF(16, 11, 16, 21));
        break;
    case Glyph::Calendar:
        p.drawRect(QRectF(4, 6, 24, 22));
        p.fillRect(QRectF(6, 13, 20, 13), Qt::white);
        // The text uses the bold 14-pixel font set in drawIcon, drawn in the pen's colour.
        p.drawText(QRectF(6, 13, 20, 13), Qt::AlignCenter, QStringLiteral("31"));
        break;
    case Glyph::Question:
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 3));
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case Glyph::Lock:
        p.drawRect(QRectF(6, 14, 20, 15));
        p.drawArc(QRectF(9, 4, 14, 18), 0, 180 * 16);
        break;
    case Glyph::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten points alternate between radius 14 and 6, 36 degrees apart, starting straight
            // up: i = 0 lands at (16, 3) and i = 1 lies at radius 6, 36 degrees further round.
            const double r = i % 2 ? 6 : 14, a = M_PI / 5 * i - M_PI / 2;
            star << QPointF(16 + r * std::cos(a), 17 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Clock:
        p.drawEllipse(QRectF(3, 3, 26, 26));
        // The hands are drawn in white over the filled face.
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QLineF(16, 16, 16, 7));
        p.drawLine(QLineF(16, 16, 23, 16));
        break;
    default:
        break;
    }
}

void drawShapesC(QPainter& p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::Gear:
        // Four 6 by 28 bars turned by 0, 45, 90 and 135 degrees about the centre give eight teeth;
        // save and restore keep each rotation from adding to the next.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-3, -14, 6, 28));
            p.restore();
        }
        p.drawEllipse(QRectF(7, 7, 18, 18));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        break;
    case Glyph::Eye:
        p.drawEllipse(QRectF(2, 8, 28, 16));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(11, 11, 10, 10));
        break;
    case Glyph::Funnel:
        p.drawPolygon(poly({{3, 5}, {29, 5}, {19, 17}, {19, 28}, {13, 24}, {13, 17}}));
        break;
    case Glyph::Pencil:
        p.drawPolygon(poly({{4, 28}, {6, 20}, {22, 4}, {28, 10}, {12, 26}}));
        break;
    case Glyph::List:
        for (int y : {6, 14, 22}) {
            p.drawRect(QRectF(3, y, 5, 5));
            p.drawRect(QRectF(11, y + 1, 18, 3));
        }
        break;
    case Glyph::Chart:
        p.drawRect(QRectF(4, 18, 6, 10));
        p.drawRect(QRectF(13, 10, 6, 18));
        p.drawRect(QRectF(22, 4, 6, 24));
        break;
    case Glyph::Mail:
        p.drawRect(QRectF(3, 7, 26, 18));
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(poly({{4, 8}, {16, 18}, {28, 8}}));
        break;
    case Glyph::Copy:
        p.drawRect(QRectF(4, 4, 16, 19));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(12, 10, 16, 19));
        break;
    default:
        break;
    }
}

void drawShapesD(QPainter& p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::Power:
        p.setBrush(Qt::NoBrush);
        // The outline is 4 units wide with round caps, in the pen's current colour. The arc runs
        // 300 degrees from 120, leaving a 60-degree gap centred on the top, where the line stands.
        p.setPen(QPen(p.pen().color(), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16);
        p.drawLine(QLineF(16, 3, 16, 15));
        break;
    case Glyph::Undo:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(p.pen().color(), 4));
        // The arc covers the right half, from -90 to +90 degrees. Brush and pen are then swapped
        // so the head is a solid triangle with no outline.
        p.drawArc(QRectF(8, 8, 20, 18), -90 * 16, 180 * 16);
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawPolygon(poly({{2, 12}, {12, 3}, {12, 21}}));
        break;
    case Glyph::Exit:
        p.drawRect(QRectF(4, 3, 14, 26));
        p.drawPolygon(poly({{30, 16}, {22, 8}, {22, 13}, {12, 13}, {12, 19}, {22, 19}, {22, 24}}));
        break;
    case Glyph::Import:
        p.drawRect(QRectF(4, 22, 24, 6));
        p.drawPolygon(poly({{16, 22}, {26, 12}, {20, 12}, {20, 3}, {12, 3}, {12, 12}, {6, 12}}));
        break;
    default:
        break;
    }
}

// Glyphs are drawn on a 32-unit square, in four groups to keep each short.
void drawGlyph(QPainter& p, Glyph glyph)
{
    // The comparisons use the declared order of Glyph; Refresh, for instance, falls between
    // ArrowRight and Gear and goes to drawShapesB.
    if (glyph < Glyph::ArrowRight)
        drawShapesA(p, glyph);
    else if (glyph < Glyph::Gear)
        drawShapesB(p, glyph);
    else if (glyph < Glyph::Power)
        drawShapesC(p, glyph);
    else
        drawShapesD(p, glyph);
}

QImage drawIcon(const IconDesign& design, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At 16 pixels the scale is 0.5, so the 2-unit pen is 1 pixel wide; at 24 it is 0.75.
    p.scale(size / 32.0, size / 32.0);
    // fromRgb sets the missing alpha to opaque; the outline uses a darker shade of the same
    // colour.
    const QColor colour = QColor::fromRgb(design.colour);
    p.setPen(QPen(colour.darker(140), 2));
    p.setBrush(colour);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    drawGlyph(p, design.glyph);
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An icon image as icon files have always held it: a 32-bit device-independent
// bitmap of twice the height (the colour rows bottom-up, then the 1-bit mask
// rows, 1 where the pixel is transparent). Written directly, without an
// encoder: the module reads every icon at start, and neither side should pay
// for compression there.
QByteArray iconBitmap(const QImage& drawn)
{
    // Converted so that every row is 4*w bytes of ARGB32, whatever the format of the drawn image.
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // Mask rows are padded to whole 4-byte words: widths of 16 or 24 need 4 bytes, and a width of
    // 33 would need 8.
    const int maskStride = (w + 31) / 32 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // A 40-byte bitmap info header: the width, twice the height because colour and mask rows
    // follow one another, one plane, 32 bits per pixel, and zero for compression and the remaining
    // fields.
    out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0)
        << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // ARGB32 lies in memory as the bitmap's blue, green, red, alpha bytes.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    QByteArray mask(maskStride * h, '\0');
    // Rows are written bottom-up; colour rows need no padding, since 4*w is always a multiple of
    // 4.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        out.writeRawData(reinterpret_cast<const char*>(row), w * 4);
        // Mask row h-1-y keeps the mask bottom-up like the colours. Bits run from the high bit, so
        // pixel x = 10 sets 0x20 in byte 1.
        char* maskRow = mask.data() + (h - 1 - y) * maskStride;
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
    }
    out.writeRawData(mask.constData(), int(mask.size()));
    return bytes;
}

// An icon file: a directory of the images, then the images.
QByteArray iconFile(const QList<QImage>& images)
{
    QList<QByteArray> bitmaps;
    for (const QImage& image : images)
        bitmaps << iconBitmap(image);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The header is reserved 0, type 1 for icons, then the image count. Each directory entry takes
    // 16 bytes, so with three images the first bitmap starts at 6 + 48 = 54.
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Each entry holds width and height as single bytes, colour count and reserved set to 0,
        // one plane, 32 bits, then the bitmap's size and offset; the offset advances by each size.
        out << quint8(images[i].width()) << quint8(images[i].height()) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(bitmaps[i].size()) << offset;
        offset += quint32(bitmaps[i].size());
    }
    for (const QByteArray& bitmap : bitmaps)
        out.writeRawData(bitmap.constData(), int(bitmap.size()));
    return bytes;
}

} // namespace

const QList<int>& standardIconNumbers()
{
    // Built once, in the order of kIcons.
    static const QList<int> numbers = [] {
        QList<int> list;
        for (const IconDesign& design : kIcons)
            list << design.number;
        return list;
    }();
    return numbers;
}

QImage drawStandardIcon(int number, int size)
{
    for (const IconDesign& design : kIcons)
        if (design.number == number)
            return drawIcon(design, size);
    // An unknown number gives a null image.
    return {};
}

QByteArray makeIconFile(int number)
{
    // An unknown number gives empty bytes rather than an icon file with no images.
    if (!standardIconNumbers().contains(number))
        return {};
    return iconFile(
        {drawStandardIcon(number, 16), drawStandardIcon(number, 24), drawStandardIcon(number, 32)});
}

QByteArray makeBusyAnimation()
{
    // Eight 32-pixel frames side by side make a strip 256 by 32.
    constexpr int frame = 32, frames = 8;
    QImage strip(frame * frames, frame, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < frames; ++f) {
        for (int dot = 0; dot < frames; ++dot) {
            const double a = 2 * M_PI * dot / frames;
            // With k = (dot - f + 8) % 8, the alpha is 40 + 200*k/8. In frame f the dot at
            // position f is faintest (40) and the dot before it strongest (215), so the faint spot
            // moves one step per frame.
            const int shade = 40 + 200 * ((dot - f + frames) % frames) / frames;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 80, 160, shade));
            // Dots of radius 3.5 lie on a circle of radius 11 around each frame's centre, (f*32 +
            // 16, 16).
            p.drawEllipse(QPointF(f * frame + 16 + 11 * std::cos(a), 16 + 11 * std::sin(a)), 3.5,
                          3.5);
        }
    }
    // The painter is ended before the strip is encoded, so png reads a finished image.
    p.end();
    return png(strip);
}

} // namespace cv::host
