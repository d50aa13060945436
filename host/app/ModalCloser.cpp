#include "ModalCloser.h"

#include "host/HostLog.h"

#include <corvelian/Protocol.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace cv::host {

ModalCloser::ModalCloser(HostLog& log, std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), m_log(log), m_report(std::move(report))
{
}

// ShowToParent ends a show, after the window's own show handling: a window
// whose show opens a message box is closed from its own loop, not from the
// message box's, where it would hide before its loop starts and the loop
// would then wait for ever.
bool ModalCloser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShowToParent && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window->isModal())
            close(window);
    }
    return QObject::eventFilter(watched, event);
}

QString ModalCloser::describe(const QWidget& window)
{
    QString text = QStringLiteral("无界面运行，已关闭模态窗口 %1")
                       .arg(QString::fromLatin1(window.metaObject()->className()));
    if (!window.objectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(window.objectName());
    if (!window.windowTitle().isEmpty())
        text += QStringLiteral("「%1」").arg(window.windowTitle());
    // What a message box (a window of texts and buttons) says: its
    // description for assistive tools, else its labels; a form's labels are
    // only captions.
    QString said = window.accessibleDescription();
    const bool form = window.findChild<QLineEdit*>() || window.findChild<QAbstractItemView*>();
    if (said.isEmpty() && !form) {
        QStringList labels;
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (!label->text().trimmed().isEmpty() && !label->isHidden())
                labels << label->text().trimmed();
        said = labels.join(QLatin1Char(' '));
    }
    if (!said.isEmpty())
        text += QStringLiteral(": %1").arg(said.simplified().left(300));
    return text + QStringLiteral("，按取消处理.");
}

// The window is closed from its own modal loop: a close before the loop runs
// would be undone by the loop's start. A window under another modal window
// waits for that one to close, as a user would.
void ModalCloser::close(QWidget* window)
{
    QTimer::singleShot(0, window, [this, guard = QPointer<QWidget>(window)] {
        if (!guard || !guard->isVisible() || !guard->isModal())
            return;
        if (QApplication::activeModalWidget() != guard) {
            close(guard);
            return;
        }
        const QString text = describe(*guard);
        m_log.append({corvelian::LogFailure, QStringLiteral("corvelian-host"),
                      QStringLiteral("无界面宿主"), QStringLiteral("关闭模态窗口"), text});
        if (m_report)
            m_report(text);
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
            dialog->reject();
        else
            guard->close();
    });
}

} // namespace cv::host
