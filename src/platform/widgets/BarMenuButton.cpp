/*
 * Makes a QToolButton with a drop-down menu reachable from the keyboard and from assistive tools.
 * attach marks the button with a dynamic property and installs, once per process, an accessibility
 * factory that serves marked buttons with a ButtonMenu interface. It also discards any interface
 * created earlier and adds a key filter owned by the button. Accessibility actions open the menu
 * through openLater.
 */
#include "BarMenuButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <mutex>

namespace cv::widgets {

namespace {

const char* const kMarker = "cvBarMenuButton";

class AccessibleMenuButton : public QAccessibleWidget {
public:
    explicit AccessibleMenuButton(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // An explicit accessible name wins; otherwise the visible button text is the name.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return {};
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString& name) override
    {
        if (button()->isEnabled() && (name == pressAction() || name == showMenuAction()))
            BarMenuButton::openLater(button());
    }

    QStringList keyBindingsForAction(const QString&) const override
    {
        return {QStringLiteral("Enter"), QStringLiteral("Space"), QStringLiteral("Down")};
    }
};

QAccessibleInterface* menuButtonFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QToolButton") || !object->property(kMarker).toBool())
        return nullptr;
    return new AccessibleMenuButton(static_cast<QToolButton*>(object));
}

bool opensMenu(const QKeyEvent* key)
{
    // Any modifier except the keypad flag, such as Shift+Down, leaves the key to the button;
    // keypad Enter still opens the menu.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

BarMenuButton::BarMenuButton(QToolButton* button) : QObject(button) {}

void BarMenuButton::attach(QToolButton* button)
{
    static std::once_flag installed;
    // call_once keeps repeated attach calls from installing the factory more than once.
    std::call_once(installed, [] { QAccessible::installFactory(menuButtonFactory); });
    button->setProperty(kMarker, true);
    // The bar may have announced the button already, as a plain tool button.
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(button);
    // A cached plain interface would keep being returned, so it is deleted and the next query goes
    // through the factory.
    if (known && !dynamic_cast<AccessibleMenuButton*>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(new BarMenuButton(button));
}

void BarMenuButton::openLater(QToolButton* button)
{
    // The button is the timer's context, so nothing runs if it is destroyed first; visibility and
    // enabled state are checked again when the timer fires.
    QTimer::singleShot(0, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->showMenu();
    });
}

bool BarMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !opensMenu(static_cast<QKeyEvent*>(event)))
        return false;
    auto* button = static_cast<QToolButton*>(watched);
    if (button->isEnabled())
        button->showMenu();
    // The key is consumed even when the button is disabled.
    return true;
}

} // namespace cv::widgets
