#include "TCForm.h"

#include <corvelian/Protocol.h>

#include "HandlerGuard.h"

#include "shell/TCvApplication.h"

#include <QApplication>

namespace cv::ui {

using shell::SystemCommandEvent;

namespace {
shell::TCvApplication* boundApp()
{
    auto* app = shell::TCvApplication::instance();
    return app && app->HostBound() ? app : nullptr;
}
} // namespace

TCForm::TCForm(QWidget* parent) : TCvForm(parent)
{
    SetShowSizeGrip(false);
    m_focusConnection =
        ConnectHandler(qApp, &QApplication::focusChanged, this,
                       [this](QWidget* from, QWidget* to) { FocusChanged(from, to); });
}

// Destroying the widgets moves the focus; the form hears no more of it.
TCForm::~TCForm()
{
    disconnect(m_focusConnection);
}

// With form mode 2 the host leaves module forms where they are: no
// re-parenting, no activation of its main window.
bool TCForm::HostPlacesForms() const
{
    auto* app = boundApp();
    return app && app->GetConfigInfo().formMode != corvelian::FormModeUnplaced;
}

corvelian::CvHandle TCForm::HostHandle()
{
    return corvelian::CvHandle(winId());
}

void TCForm::NotifyHost(int kind)
{
    auto* app = boundApp();
    if (!app)
        return;
    if (kind == corvelian::FormShown)
        app->NotifyForm(kind, HostHandle(), IconHandle(), windowTitle());
    else
        app->NotifyForm(kind, HostHandle());
}

// The form is placed first, so that every notice carries the handle the
// host will see the form under from then on.
void TCForm::FirstShow()
{
    TCvForm::FirstShow();
    if (IsShowingModal() || !boundApp())
        return;
    if (HostPlacesForms())
        EmbedInHost();
    NotifyHost(corvelian::FormShown);
}

// Makes the form a child of the host's client window, as the host's main
// window shows command forms inside its client area.
void TCForm::EmbedInHost()
{
    QWidget* client = QWidget::find(WId(boundApp()->GetSystemInfo().clientWindow));
    if (!client || client == parentWidget())
        return;
    // Like a window re-parented by the window system: the host lays out its
    // client area; until it does, the form covers it.
    setWindowState(windowState() & ~Qt::WindowMinimized & ~Qt::WindowMaximized);
    setParent(client, Qt::Widget);
    setGeometry(client->rect());
    show();
}

// The form closes whatever the host answers: each notice is a step of its own.
void TCForm::done(int result)
{
    const bool modal = IsShowingModal();
    const corvelian::CvHandle handle = modal || !boundApp() ? 0 : HostHandle();
    TCvForm::done(result);
    if (modal || !handle)
        return;
    RunHandler(this, [&] {
        if (auto* app = boundApp())
            app->NotifyForm(corvelian::FormClosed, handle);
    });
    RunHandler(this, [this] { ActivateHostMainWindow(); });
}

void TCForm::ActivateHostMainWindow()
{
    auto* app = boundApp();
    if (!app || !HostPlacesForms())
        return;
    QWidget* main = QWidget::find(WId(app->GetSystemInfo().mainWindow));
    if (main && !main->isActiveWindow())
        main->activateWindow();
}

void TCForm::changeEvent(QEvent* event)
{
    TCvForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isWindow())
        Activated();
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        !IsShowingModal()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
    }
}

void TCForm::FocusChanged(QWidget* from, QWidget* to)
{
    if (isWindow() || !to || !isAncestorOf(to) || (from && (from == this || isAncestorOf(from))))
        return;
    Activated();
}

void TCForm::Activated()
{
    NoteActivated();
    if (!IsShowingModal())
        NotifyHost(corvelian::FormActivated);
}

void TCForm::customEvent(QEvent* event)
{
    if (event->type() == SystemCommandEvent::eventType())
        SystemCommand(static_cast<SystemCommandEvent*>(event)->command());
    TCvForm::customEvent(event);
}

void TCForm::SystemCommand(int command)
{
    switch (command) {
    case SystemCommandEvent::kMinimize:
        if (!IsShowingModal())
            hide();
        else
            showMinimized();
        break;
    case SystemCommandEvent::kShowForm:
        show();
        raise();
        activateWindow();
        break;
    case SystemCommandEvent::kApplyBorder: {
        auto* app = boundApp();
        const bool border = app && app->GetConfigInfo().showFormBorder;
        setWindowFlag(Qt::FramelessWindowHint, !border);
        if (border && !isMaximized())
            setWindowState(windowState() | Qt::WindowMaximized);
        show();
        break;
    }
    default:
        break;
    }
}

} // namespace cv::ui
