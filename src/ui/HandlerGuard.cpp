#include "HandlerGuard.h"

#include "TMsgBoxEx.h"

#include "platform/abi/Exception.h"
#include "shell/TCvApplication.h"

#include <QApplication>
#include <QWidget>

#include <corvelian/Protocol.h>

namespace cv::ui {

namespace {

// MB_OK | MB_ICONERROR: what the toolkit shows for an unhandled error.
constexpr int kErrorStyle = 16;

QString sourceOf(QWidget* window)
{
    return window ? QString::fromLatin1(window->metaObject()->className())
                  : QStringLiteral("Application");
}

bool isSilentAbort(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const SilentAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString titleQuietly() noexcept
{
    try {
        return ApplicationTitle();
    } catch (...) {
        return QApplication::applicationDisplayName();
    }
}

} // namespace

void ShowHandlerError(QWidget* window, const QString& text) noexcept
{
    Q_UNUSED(window);
    QPointer<TMsgBoxEx> box;
    try {
        box = new TMsgBoxEx(QApplication::activeWindow());
        box->SetMessageText(text);
        box->SetCaption(titleQuietly());
        box->SetStyle(kErrorStyle);
        box->ShowModal();
    } catch (...) {
        // Nothing left to tell the user with; the host log has the error.
    }
    delete box.data();
}

void LogHandlerError(QWidget* window, std::exception_ptr error) noexcept
{
    if (!error || isSilentAbort(error))
        return;
    try {
        if (auto* app = shell::TCvApplication::instance())
            app->WriteLogQuietly(corvelian::LogFailure, sourceOf(window),
                                 QStringLiteral("事件处理错误"), ErrorText(error));
    } catch (...) {
        // Out of memory for the text: nothing left to log with.
    }
}

void ReportHandlerError(QWidget* window, std::exception_ptr error) noexcept
{
    if (!error || isSilentAbort(error))
        return;
    LogHandlerError(window, error);
    try {
        ShowHandlerError(window, ErrorText(error));
    } catch (...) {
    }
}

} // namespace cv::ui
