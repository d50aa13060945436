// A headless host has nobody to answer a modal window, and a modal loop that
// waits for one hangs the host until whoever started it gives up. Installed
// on the application, this closes (rejects) every modal window as soon as it
// shows, the module's and the host's alike (forms opened modally, parameter
// dialogs, message boxes, search and print windows), and writes what it
// closed to the host log and to the report (standard error).
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace cv::host {

class HostLog;

class ModalCloser : public QObject {
public:
    // `report` receives each log text as well; it may be empty.
    ModalCloser(HostLog& log, std::function<void(const QString&)> report,
                QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the log says about closing `window`.
    static QString describe(const QWidget& window);

private:
    void close(QWidget* window);

    HostLog& m_log;
    std::function<void(const QString&)> m_report;
};

} // namespace cv::host
