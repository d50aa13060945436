#include "GuardedApplication.h"

#include "platform/abi/Exception.h"

#include <iostream>

namespace cv::host {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(ErrorText(std::current_exception()));
        return false;
    }
}

void GuardedApplication::report(const QString& text) noexcept
{
    try {
        if (m_errorHandler)
            m_errorHandler(text);
        else
            std::cerr << text.toStdString() << std::endl;
    } catch (...) {
        // Reporting failed as well; the event loop must still go on.
    }
}

} // namespace cv::host
