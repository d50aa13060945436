/*
 * Tests for the bar manager. The fixture builds a toolbar holding a "菜单 " drop-down, which
 * contains a nested help sub-menu, a separator and a close item. The toolbar also gets a save
 * button with image index 1 and a close button on Ctrl+Y, and the bar is laid out in a form. Each
 * test then checks one behaviour against that tree: lookup by object name, the "Font" property,
 * keyboard and screen-reader opening of drop-downs, window-wide shortcuts, glyphs taken from image
 * lists, and the image combo's edit value. Sub-items are created before the buttons placed in
 * them, because each add call needs its parent menu.
 */
#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/TdxBarManager.h"

#include "platform/abi/Exception.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace cv;
using namespace cv::widgets;

namespace {

// Builds a solid square icon of the given side. A test can then read one pixel's colour to tell
// which image-list entry an action received.
QIcon filled(const QColor& colour, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class TdxBarManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The first string is the object name that action(), subMenu() and findChild() look items
        // up by. The second string is the visible caption.
        bar = bars->addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
        // The caption keeps a trailing space. The button text is compared trimmed, while the
        // accessible name is expected to keep the space.
        menu = bars->addSubItem(bar, QStringLiteral("dxBarSubItem3"), QStringLiteral("菜单 "));
        QMenu* help =
            bars->addSubItem(menu, QStringLiteral("dxBarSubItem4"), QStringLiteral("帮助"));
        // F1 sits on an item two menus deep. ShortcutsTriggerTheirItems expects it to fire while
        // the help menu is closed.
        bars->addButton(help, QStringLiteral("dxBarButton1"), QStringLiteral("帮助"), -1,
                        Qt::Key_F1);
        bars->addButton(help, QStringLiteral("dxBarButton2"), QStringLiteral("关于"));
        bars->addSeparator(menu);
        bars->addButton(menu, QStringLiteral("dxBarButton9"), QStringLiteral("关闭"));
        // Image index 1. Once both image lists hold red then blue, the glyph test expects blue, so
        // indexes count from zero.
        save = bars->addButton(bar, QStringLiteral("dxBarButton3"), QStringLiteral("保存"), 1);
        close = bars->addButton(bar, QStringLiteral("Btn_Close"), QStringLiteral("关闭"), -1,
                                QKeySequence(Qt::CTRL | Qt::Key_Y));
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(bar);
    }

    // Flattens a menu to its captions, with "-" for separators, so order and separators compare as
    // one list.
    static QStringList captions(const QMenu* m)
    {
        QStringList out;
        for (const QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    QWidget form;
    // Declared after form because it is initialised with &form. Members are constructed in
    // declaration order, so swapping the two would pass a form that does not exist yet.
    TdxBarManager* bars = new TdxBarManager(&form);
    QToolBar* bar = nullptr;
    QMenu* menu = nullptr;
    QAction* save = nullptr;
    QAction* close = nullptr;
};

TEST_F(TdxBarManagerTest, FormFindsItByClassNameAndSetsItsFont)
{
    QObject* found = nullptr;
    for (QObject* child : form.children()) {
        // Matches on the class-name suffix, the way a form would find the manager without knowing
        // its type. A namespace-qualified name still ends with "TdxBarManager".
        if (QByteArray(child->metaObject()->className()).endsWith("TdxBarManager")) {
            found = child;
            break;
        }
    }
    ASSERT_EQ(found, bars);
    const QFont font(QStringLiteral("WenQuanYi Micro Hei"), 15);
    // QObject::setProperty returns true only for a declared Q_PROPERTY and false for a dynamic
    // one. So this asserts that "Font" is a real property, and that setting it reaches both the
    // bar and its menus.
    ASSERT_TRUE(found->setProperty("Font", font));
    EXPECT_EQ(bar->font().pointSize(), 15);
    EXPECT_EQ(menu->font().pointSize(), 15);
}

TEST_F(TdxBarManagerTest, ItemsAreAddressedByName)
{
    EXPECT_EQ(bars->action(QStringLiteral("dxBarButton3")), save);
    EXPECT_EQ(bars->subMenu(QStringLiteral("dxBarSubItem3")), menu);
    EXPECT_EQ(bars->findChild<QAction*>(QStringLiteral("Btn_Close")), close);
    EXPECT_EQ(bars->action(QStringLiteral("nope")), nullptr);
    // A second item with a name already in use is refused with an Exception.
    EXPECT_THROW(bars->addButton(bar, QStringLiteral("dxBarButton3"), QStringLiteral("again")),
                 Exception);
    // The lookup returns the very QAction the bar holds, so hiding it is seen through save.
    bars->action(QStringLiteral("dxBarButton3"))->setVisible(false);
    EXPECT_FALSE(save->isVisible());
}

TEST_F(TdxBarManagerTest, SubMenusHoldTheirItemsAndDropDownFromTheBar)
{
    EXPECT_EQ(captions(menu),
              (QStringList{QStringLiteral("帮助"), QStringLiteral("-"), QStringLiteral("关闭")}));
    EXPECT_EQ(captions(bars->subMenu(QStringLiteral("dxBarSubItem4"))),
              (QStringList{QStringLiteral("帮助"), QStringLiteral("关于")}));
    // The sub-menu reaches the bar through its menuAction, and the bar shows that action as a
    // QToolButton.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction()));
    ASSERT_NE(button, nullptr);
    // InstantPopup opens the menu from a press anywhere on the button, not only from an arrow.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->text().trimmed(), QStringLiteral("菜单"));
}

// A drop-down button opens its menu from the keyboard and for a screen
// reader; each way is answered by closing the menu once it shows.
TEST_F(TdxBarManagerTest, DropDownButtonsOpenFromTheKeyboardAndForScreenReaders)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction()));
    ASSERT_NE(button, nullptr);
    // Every bar button is reached with Tab; a click leaves the focus alone.
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(bar->widgetForAction(save)->focusPolicy(), Qt::TabFocus);
    int shown = 0;
    // Posts a zero timer before each key press. When the menu opens in its own event loop the
    // timer fires inside that loop, counts the menu only if it is visible, and closes it, which
    // lets keyClick return.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, menu, [&] {
            if (menu->isVisible())
                ++shown;
            menu->close();
        });
    };
    // Return, Space and Down must each open the menu, so shown ends at 3.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Down}) {
        closeWhenShown();
        QTest::keyClick(button, key);
    }
    EXPECT_EQ(shown, 3);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a11y, nullptr);
    // Unlike the button text checked earlier, the accessible name keeps the caption's trailing
    // space.
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("菜单 "));
    EXPECT_TRUE(a11y->state().hasPopup);
    EXPECT_TRUE(a11y->state().focusable);
    QAccessibleActionInterface* actions = a11y->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction()); // queued: returns at once
    closeWhenShown();                                             // runs inside the menu's loop
    // QTRY_COMPARE spins the event loop until the queued press has opened the menu and the timer
    // has closed it.
    QTRY_COMPARE(shown, 4);
}

TEST_F(TdxBarManagerTest, ShortcutsTriggerTheirItems)
{
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy closing(close, &QAction::triggered);
    QSignalSpy helping(bars->action(QStringLiteral("dxBarButton1")), &QAction::triggered);
    // The keys go to the form, not to a button, so both shortcuts must work window-wide.
    QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(helping.count(), 1); // from inside a closed sub-menu
}

TEST_F(TdxBarManagerTest, GlyphsComeFromTheImageListByIndex)
{
    ImageList small(16, 16);
    ImageList large(24, 24);
    // Between beginUpdate and endUpdate glyphs are not assigned. That is why images added after
    // setImages leave the icon null until the update ends.
    bars->beginUpdate();
    bars->setImages(&small, &large);
    for (const QColor& c : {QColor(Qt::red), QColor(Qt::blue)}) {
        small.add(filled(c, 16));
        large.add(filled(c, 24));
    }
    EXPECT_TRUE(save->icon().isNull()); // not before the update ends
    bars->endUpdate();
    EXPECT_EQ(save->icon().pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::blue));
    // Switching to large images moves the bar to the large list's 24x24 size and swaps each icon
    // for its large entry.
    bars->setLargeImages(true);
    EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    EXPECT_EQ(save->icon().availableSizes().value(0), QSize(24, 24));
}

TEST_F(TdxBarManagerTest, ImageComboKeepsItsValueAndReportsChanges)
{
    QMenu* print =
        bars->addSubItem(bar, QStringLiteral("dxBarSubItem6"), QStringLiteral("手术申请单"));
    BarImageCombo* formats =
        bars->addImageCombo(print, QStringLiteral("RecipeList"), QStringLiteral("格式"));
    EXPECT_EQ(bars->imageCombo(QStringLiteral("RecipeList")), formats);
    EXPECT_EQ(formats->accessibleName(), QStringLiteral("格式"));

    QSignalSpy changed(formats, &BarImageCombo::editValueChanged);
    // Value 7 is set before any item exists, so there is no match and currentIndex stays -1.
    // Adding an item whose value is 7 then selects it. Only setEditValue is counted as a change;
    // adding items is not.
    formats->setEditValue(7);
    EXPECT_EQ(formats->currentIndex(), -1);
    formats->addImageItem(QStringLiteral("格式一"), 3);
    formats->addImageItem(QStringLiteral("格式二"), 7);
    EXPECT_EQ(formats->currentText(), QStringLiteral("格式二"));
    EXPECT_EQ(changed.count(), 1); // filling the list is no change

    // The test emits activated as a user's pick would. Afterwards the value is item 0's, 3, and is
    // reported as the second change.
    formats->setCurrentIndex(0);
    emit formats->activated(0);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 3);
    EXPECT_EQ(formats->editValue().toInt(), 3);

    // Clearing the items keeps the edit value and reports no change.
    formats->clearItems();
    EXPECT_EQ(formats->editValue().toInt(), 3);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
