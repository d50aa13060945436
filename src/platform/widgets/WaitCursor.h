// The module's wait cursor, shown while statements load or save. It is the
// hourglass unless another cursor was installed for it (the host's animated
// busy cursor), as a toolkit keeps one cursor per cursor kind.
#pragma once

#include <QCursor>

namespace cv::widgets {

void InstallWaitCursor(const QCursor& cursor);
void ResetWaitCursor();
QCursor WaitCursor();

// Shows the wait cursor over the whole application for a scope; scopes nest.
// Without a GUI application (a console test) it does nothing.
class WaitCursorScope {
public:
    WaitCursorScope();
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    bool m_shown = false;
};

} // namespace cv::widgets
