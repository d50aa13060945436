// The event boundary of the module's windows. Qt's event loop must never see
// an exception: every event handler, slot, timer and action of a module
// window runs inside RunHandler. An error is written to the host log and
// shown in the default error display (a plain message box with the text over
// the active window); the silent abort ends the handler quietly.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

class QWidget;

namespace cv::ui {

// The default error display; never throws.
void ShowHandlerError(QWidget* window, const QString& text) noexcept;
// Logs the error to the host (when the host takes it); never throws.
void LogHandlerError(QWidget* window, std::exception_ptr error) noexcept;
// Logs and shows the error; never throws. The silent abort does neither.
void ReportHandlerError(QWidget* window, std::exception_ptr error) noexcept;

// Runs handler; nothing escapes. Answers false when the handler failed.
template <class Handler> bool RunHandler(QWidget* window, Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        ReportHandlerError(window, std::current_exception());
        return false;
    }
}

// connect() whose slot runs inside RunHandler on behalf of window (the
// receiver: the connection ends with it). The handler takes the signal's
// arguments or none.
template <class Sender, class Signal, class Window, class Handler>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Window* window,
                                       Handler handler)
{
    return QObject::connect(
        sender, signal, window, [window, handler = std::move(handler)](auto&&... args) {
            RunHandler(window, [&] {
                if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                    handler(args...);
                else
                    handler();
            });
        });
}

} // namespace cv::ui
