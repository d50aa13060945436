// A splitter that closes and reopens the panel on its right: a click on its
// handle (without dragging), toggleKey() anywhere inside the splitter or a
// screen reader's action on the handle toggles the panel, dragging the
// panel closed closes it, and opening it, any way, is announced by
// afterOpen().
#pragma once

#include <QKeySequence>
#include <QSplitter>

namespace cv::modules::rx_audit {

class PreviewSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit PreviewSplitter(QWidget* parent = nullptr);

    // The panel becomes the last widget, `width` pixels wide when open.
    void setPanel(QWidget* panel, int width);
    QWidget* panel() const { return m_panel; }
    bool isPanelOpen() const { return m_open; }

    void openPanel();
    void closePanel();
    void togglePanel();
    static QKeySequence toggleKey();

signals:
    // The user opened the panel.
    void afterOpen();

protected:
    QSplitterHandle* createHandle() override;

private:
    int panelWidth() const;
    void noteMoved();
    void updateHandles();

    QWidget* m_panel = nullptr;
    int m_width = 0;
    bool m_open = true;
};

} // namespace cv::modules::rx_audit
