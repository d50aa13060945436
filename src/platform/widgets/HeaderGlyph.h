// The glyph of a column header (e.g. the tick-all box of a check column). It
// is a real button over the header section, so assistive technology sees its
// name and checked state; the owner decides the state and the picture, as the
// glyph of a grid header does not toggle by itself.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

class QPainter;

namespace cv::widgets {

class HeaderGlyph : public QAbstractButton {
    Q_OBJECT
public:
    explicit HeaderGlyph(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

// A transparent picture of `size`, drawn by `paint`, that every caller asking
// with the same key shares. Qt keeps the scaled copies of an icon's picture in
// its pixmap cache under that picture, so header icons made anew for every
// form would fill the cache as forms open and close.
QPixmap sharedPicture(const QString& key, QSize size,
                      const std::function<void(QPainter&)>& paint = {});

} // namespace cv::widgets
