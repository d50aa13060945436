/*
 * A checkable header button that paints only its icon, centred in its rect, plus a process-wide
 * cache of transparent pictures shared by key through QPixmapCache.
 */
#include "HeaderGlyph.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace cv::widgets {

HeaderGlyph::HeaderGlyph(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(12, 12));
}

QSize HeaderGlyph::sizeHint() const
{
    // Gives a 2-pixel margin on each side: a 12x12 icon yields 16x16.
    return iconSize() + QSize(4, 4);
}

void HeaderGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect target =
        QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, iconSize(), rect());
    icon().paint(&painter, target);
}

QPixmap sharedPicture(const QString& key, QSize size, const std::function<void(QPainter&)>& paint)
{
    QPixmap picture;
    // While the key is cached, the size and paint of later calls are ignored. After Qt evicts the
    // entry, the next call paints it again.
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(size);
    picture.fill(Qt::transparent);
    if (paint) {
        QPainter painter(&picture);
        paint(painter);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace cv::widgets
