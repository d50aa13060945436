/*
 * A text browser that shows a rendered report. Once attached to a parent widget, it keeps filling
 * that parent's whole area as the parent is resized.
 */
#include "ReportPreviewWidget.h"

#include <QEvent>

namespace cv::host {

ReportPreviewWidget::ReportPreviewWidget(const QString& fontName)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("报表预览"));
    setAccessibleName(windowTitle()); // also once it lies in a window's panel
    // Links in a report are not followed, so the shown report stays in place.
    setOpenLinks(false);
    document()->setDefaultFont(QFont(fontName, 10));
    resize(400, 500);
}

void ReportPreviewWidget::attachTo(QWidget* parent)
{
    // The previous host's filter is removed so its resizes no longer move the widget.
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = parent;
    setParent(parent);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    show();
}

bool ReportPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QTextBrowser::eventFilter(watched, event);
}

} // namespace cv::host
