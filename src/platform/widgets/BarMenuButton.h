// Makes a bar's drop-down button usable without a mouse: it is reached with
// Tab, opens its menu with Enter, Space or Down, and offers screen readers
// a press action (and "show menu") that opens it. Attached as a child of the
// button the bar made for a sub-menu.
#pragma once

#include <QObject>

class QToolButton;

namespace cv::widgets {

class BarMenuButton : public QObject {
    Q_OBJECT
public:
    static void attach(QToolButton* button);

    // Opens the menu from the event loop, so that a screen reader's call
    // returns before the menu's own loop runs.
    static void openLater(QToolButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BarMenuButton(QToolButton* button);
};

} // namespace cv::widgets
