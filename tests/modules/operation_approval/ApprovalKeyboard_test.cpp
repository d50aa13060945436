// The approver's task with the keyboard alone, keys going in through the
// window system: Tab to the list of pending applications, Down to the
// application, "审批" from the bar, in the dialog a member of staff picked
// in the search window, "确认审核"; then the application form previewed from
// the "手术申请单" drop-down. Run offscreen and on a real display.
#include "ApprovalFixture.h"
#include "common/DeskUser.h"

#include "common/SearchWindowUser.h"
#include "host/services/ReportPreviewDialog.h"

#include <QMenu>
#include <QTimer>
#include <QToolBar>

namespace cv::test {
namespace {

using desk::OnModal;

class ApprovalKeyboardTest : public ApprovalFixture {
protected:
    void SetUp() override
    {
        ApprovalFixture::SetUp();
        collectMessages();
    }

    static QWidget* barButton(QWidget* form, const char* item)
    {
        QAction* found = action(form, item);
        for (QToolBar* bar : form->findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(found))
                return button;
        }
        // An item of a drop-down: its button is the drop-down's.
        for (QToolBar* bar : form->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                if (a->menu() && a->menu()->actions().contains(found))
                    return bar->widgetForAction(a);
            }
        }
        return nullptr;
    }

    // Down from the top until the grid's cursor is on the row.
    static testing::AssertionResult downTo(Grid* grid, int row)
    {
        desk::key(grid, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < row && grid->currentIndex().row() < row; ++i)
            desk::key(grid, Qt::Key_Down);
        if (grid->currentIndex().row() == row)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the cursor stayed on " << grid->currentIndex().row();
    }
};

TEST_F(ApprovalKeyboardTest, AnApplicationIsApprovedWithAStaffPickAndPreviewedWithoutTheMouse)
{
    const int application = pendingApplication();
    auto* list = openList();
    ASSERT_NE(list, nullptr);
    desk::activate(list);
    Grid* applications = grid(list, "cxGrid1DBTableView1");
    ASSERT_TRUE(desk::tabTo(applications));
    ASSERT_TRUE(downTo(applications, rowOf(applications, "VAF01", application)));

    // 审批: the dialog, worked inside its own modal loop.
    QWidget* approve = barButton(list, "dxBarButton7");
    ASSERT_NE(approve, nullptr);
    ASSERT_TRUE(desk::tabTo(approve));
    bool confirmed = false;
    {
        OnModal<QDialog> dialog(
            [&](QDialog& window) {
                Grid* items = grid(&window, "cxGridDBTableView1");
                ASSERT_TRUE(desk::tabTo(items));
                ASSERT_TRUE(downTo(items, rowOf(items, "ACE01", QStringLiteral("023"))));
                desk::key(items, Qt::Key_Home);
                desk::key(items, Qt::Key_Right); // 项目值: who assists
                desk::key(items, Qt::Key_F2);
                desk::type(QStringLiteral("1022"));
                {
                    OnModal<host::SearchDialog> picked(desk::pickFirstFound);
                    desk::key(items, Qt::Key_Return, Qt::ControlModifier);
                    ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
                }
                QApplication::processEvents();
                desk::activate(&window);
                if (items->cellEditor()) // Enter hands the editor in
                    desk::key(items, Qt::Key_Return);
                QWidget* confirm = barButton(&window, "dxBarButton7");
                ASSERT_NE(confirm, nullptr);
                ASSERT_TRUE(desk::tabTo(confirm));
                desk::key(confirm, Qt::Key_Space);
                confirmed = desk::waitFor([&] { return !window.isVisible(); });
            },
            "cv::modules::TFrmFrmApproval");
        desk::key(approve, Qt::Key_Space);
        ASSERT_TRUE(desk::waitFor([&] { return dialog.ran(); }));
    }
    ASSERT_TRUE(confirmed) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(dump(QStringLiteral("SELECT BCE03 FROM VEJ1 WHERE VAF01 = %1 AND ACE01 = '023'")
                       .arg(application)),
              QStringList{QStringLiteral("谢宇")});

    // 手术申请单 → 预览 from the keyboard: the drop-down opens with Down.
    desk::activate(list);
    QWidget* printing = barButton(list, "dxBarButton10");
    ASSERT_NE(printing, nullptr);
    ASSERT_TRUE(desk::tabTo(printing));
    int pages = 0;
    {
        OnModal<host::ReportPreviewDialog> preview([&](host::ReportPreviewDialog& window) {
            pages = window.pageCount();
            desk::key(&window, Qt::Key_Escape);
        });
        // The menu runs its own loop: its first item is chosen from inside it.
        QAction* chosen = nullptr;
        QTimer inMenu;
        QObject::connect(&inMenu, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            inMenu.stop();
            if (!menu->activeAction())
                desk::key(menu, Qt::Key_Down); // the first item
            chosen = menu->activeAction();
            desk::key(menu, Qt::Key_Return);
        });
        inMenu.start(10);
        desk::key(printing, Qt::Key_Down);
        EXPECT_EQ(chosen, action(list, "dxBarButton10")) << "预览 comes first";
        ASSERT_TRUE(desk::waitFor([&] { return preview.ran(); }));
    }
    EXPECT_GT(pages, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace cv::test
