/*
 * Keeps an optionally installed cursor in a function-local static and answers Qt's wait cursor
 * when none is set; WaitCursorScope pushes that cursor as the application override and pops it
 * again.
 */
#include "WaitCursor.h"

#include <QGuiApplication>

#include <optional>

namespace cv::widgets {

namespace {
std::optional<QCursor>& installedCursor()
{
    static std::optional<QCursor> cursor;
    return cursor;
}

bool hasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void InstallWaitCursor(const QCursor& cursor)
{
    installedCursor() = cursor;
}

void ResetWaitCursor()
{
    installedCursor().reset();
}

QCursor WaitCursor()
{
    return installedCursor().value_or(QCursor(Qt::WaitCursor));
}

// Fixed at construction, so the destructor pops only an override that this scope pushed.
WaitCursorScope::WaitCursorScope() : m_shown(hasGui())
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(WaitCursor());
}

WaitCursorScope::~WaitCursorScope()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace cv::widgets
