/*
 * Builds a form's toolbars, menus and image combos, and registers each item's action under a
 * unique name for later lookup. Actions that have an image index are kept in m_glyphs. When the
 * image lists change or large images are switched on, refreshGlyphs re-icons them and resizes
 * every bar. Bars and menus it creates get the manager's font and are deleted with the manager
 * unless already gone. Updates made while m_updates is above zero are held back until endUpdate
 * brings it to zero.
 */
#include "TdxBarManager.h"

#include "BarImageCombo.h"
#include "BarMenuButton.h"
#include "ImageList.h"

#include "platform/abi/Exception.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace cv::widgets {

// The form's font at construction is applied to every widget adopted later, until setFont replaces
// it.
TdxBarManager::TdxBarManager(QWidget* form) : QObject(form), m_form(form), m_font(form->font()) {}

TdxBarManager::~TdxBarManager()
{
    // QPointer is null for a widget already destroyed, for example with the form; deleting null
    // does nothing.
    for (const QPointer<QWidget>& w : m_owned)
        delete w.data();
}

void TdxBarManager::adopt(QWidget* widget)
{
    widget->setFont(m_font);
    m_owned.emplace_back(widget);
}

QToolBar* TdxBarManager::addBar(const QString& name, const QString& caption)
{
    auto* bar = new QToolBar(caption, m_form);
    bar->setObjectName(name);
    bar->setAccessibleName(caption);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Without images at this point, the bar keeps Qt's icon size until refreshGlyphs sets it.
    if (const ImageList* images = currentImages())
        bar->setIconSize(images->size());
    adopt(bar);
    return bar;
}

QAction* TdxBarManager::registerItem(const QString& name, QAction* action, int imageIndex)
{
    // Names are unique across buttons, sub-menus and combos alike.
    if (m_actions.contains(name))
        throw Exception(QStringLiteral("Bar item '%1' exists already").arg(name));
    action->setObjectName(name);
    m_actions.insert(name, action);
    // Only items given an index of 0 or above are tracked, so only they are re-iconed later.
    if (imageIndex >= 0) {
        m_glyphs.insert(action, imageIndex);
        if (const ImageList* images = currentImages())
            action->setIcon(images->icon(imageIndex));
    }
    return action;
}

QAction* TdxBarManager::addButton(QWidget* container, const QString& name, const QString& caption,
                                  int imageIndex, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    registerItem(name, action, imageIndex);
    action->setShortcut(shortcut);
    container->addAction(action);
    // Called after addAction, because a toolbar creates the action's button only when the action
    // is added.
    nameButton(container, action);
    // Also on the form, so that the shortcut works while the item sits in a
    // closed menu.
    if (!shortcut.isEmpty())
        m_form->addAction(action);
    return action;
}

// A bar's button is named by its caption as it stands, blanks included, and
// is reached with Tab (a click leaves the focus where it was, in an open
// cell editor for instance).
void TdxBarManager::nameButton(QWidget* container, QAction* action)
{
    // Only toolbars have a button widget per action; in a menu nothing is named.
    if (auto* bar = qobject_cast<QToolBar*>(container)) {
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setAccessibleName(action->text());
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
}

QMenu* TdxBarManager::addSubItem(QWidget* container, const QString& name, const QString& caption,
                                 int imageIndex)
{
    // The menu is parented to the form and adopted, so it gets the manager's font and is deleted
    // with the manager.
    auto* menu = new QMenu(caption, m_form);
    menu->setObjectName(name);
    adopt(menu);
    registerItem(name, menu->menuAction(), imageIndex);
    container->addAction(menu->menuAction());
    nameButton(container, menu->menuAction());
    if (auto* bar = qobject_cast<QToolBar*>(container)) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction()))) {
            // A click opens the menu at once instead of triggering the menu's action.
            button->setPopupMode(QToolButton::InstantPopup);
            BarMenuButton::attach(button);
        }
    }
    return menu;
}

BarImageCombo* TdxBarManager::addImageCombo(QWidget* container, const QString& name,
                                            const QString& caption, int width)
{
    // The holder has no parent here; the widget action takes it as its default widget.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 0, 2, 0);
    auto* label = new QLabel(caption, holder);
    auto* combo = new BarImageCombo(holder);
    combo->setObjectName(name);
    combo->setAccessibleName(caption);
    // The combo shows the small image list whatever the large-image setting is, and it keeps the
    // list that was set when it was made.
    combo->setImages(m_small);
    combo->setMinimumWidth(width);
    // The label's mnemonic moves the focus to the combo.
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addWidget(combo);
    auto* action = new QWidgetAction(this);
    action->setText(caption);
    action->setDefaultWidget(holder);
    registerItem(name, action, -1);
    container->addAction(action);
    return combo;
}

QAction* TdxBarManager::addSeparator(QWidget* container)
{
    auto* action = new QAction(this);
    action->setSeparator(true);
    container->addAction(action);
    return action;
}

QMenu* TdxBarManager::subMenu(const QString& name) const
{
    const QAction* a = action(name);
    return a ? a->menu() : nullptr;
}

BarImageCombo* TdxBarManager::imageCombo(const QString& name) const
{
    const auto* a = qobject_cast<QWidgetAction*>(action(name));
    // The combo is found by name, because its objectName equals the item's name.
    return a ? a->defaultWidget()->findChild<BarImageCombo*>(name) : nullptr;
}

std::vector<QToolBar*> TdxBarManager::bars() const
{
    std::vector<QToolBar*> out;
    for (const QPointer<QWidget>& w : m_owned) {
        if (auto* bar = qobject_cast<QToolBar*>(w.data()))
            out.push_back(bar);
    }
    return out;
}

void TdxBarManager::setImages(const ImageList* small, const ImageList* large)
{
    m_small = small;
    m_large = large;
    refreshGlyphs();
}

void TdxBarManager::setLargeImages(bool on)
{
    m_largeImagesOn = on;
    refreshGlyphs();
}

const ImageList* TdxBarManager::currentImages() const
{
    // Large images apply only when switched on and a large list is set; otherwise the small list,
    // possibly null, is used.
    return m_largeImagesOn && m_large ? m_large : m_small;
}

void TdxBarManager::endUpdate()
{
    // An endUpdate without a matching count does nothing, and the count never goes below zero.
    if (m_updates > 0 && --m_updates == 0)
        refreshGlyphs();
}

void TdxBarManager::refreshGlyphs()
{
    if (m_updates > 0)
        return;
    const ImageList* images = currentImages();
    for (auto it = m_glyphs.cbegin(); it != m_glyphs.cend(); ++it)
        it.key()->setIcon(images ? images->icon(it.value()) : QIcon());
    for (QToolBar* bar : bars()) {
        // Bars keep their last icon size when there are no images.
        if (images)
            bar->setIconSize(images->size());
    }
}

void TdxBarManager::setFont(const QFont& font)
{
    m_font = font;
    for (const QPointer<QWidget>& w : m_owned) {
        // Widgets already destroyed are skipped.
        if (w)
            w->setFont(font);
    }
}

} // namespace cv::widgets
