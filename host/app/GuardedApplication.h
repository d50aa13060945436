// The host's QApplication with a last-resort guard: an exception that a
// window's handler let through is reported and the event loop goes on. The
// host never ends because one handler of a module failed.
#pragma once

#include <QApplication>

#include <functional>

namespace cv::host {

class GuardedApplication : public QApplication {
public:
    using ErrorHandler = std::function<void(const QString& text)>;

    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Receives the text of every exception that reached the event loop;
    // without one the text goes to standard error.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& text) noexcept;

    ErrorHandler m_errorHandler;
};

} // namespace cv::host
