// A doctor's task in the reference host with the keyboard alone, keys going
// in through the window system: choose the patient's visit from the menu,
// open the medication command, add a row, find the drug in the search
// window, enter dose and days, save. Runs offscreen and on a real display.
#include "common/DeskUser.h"

#include "HostWindowFixture.h"
#include "common/SearchWindowUser.h"
#include "host/app/VisitDialog.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace cv::host {
namespace {

namespace desk = cv::test::desk;

class HostKeyboardTest : public HostWindowFixture {
protected:
    void SetUp() override
    {
        signIn(1002);
        startHost();
        if (!HasFatalFailure())
            desk::activate(window.get());
    }

    // Right or Left in the grid until the focused cell is under `caption`.
    testing::AssertionResult moveToColumn(QTableView* grid, const QString& caption)
    {
        for (int i = 0; i < 40; ++i) {
            const int column = grid->currentIndex().column();
            if (grid->model()->headerData(column, Qt::Horizontal).toString() == caption)
                return testing::AssertionSuccess();
            desk::key(grid, i < 20 ? Qt::Key_Right : Qt::Key_Left);
        }
        return testing::AssertionFailure() << "no column " << caption.toStdString();
    }

    // F2, the text, Enter: the cell's editor hands it in.
    void enterInCell(QTableView* grid, const QString& text)
    {
        desk::key(grid, Qt::Key_F2);
        desk::type(text);
        desk::key(grid, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    QVariant cell(QTableView* grid, const QString& caption) const
    {
        QAbstractItemModel* model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                return model->index(grid->currentIndex().row(), c).data();
        return {};
    }
};

TEST_F(HostKeyboardTest, ADoctorChoosesAVisitAndAppliesForADrugWithoutTheMouse)
{
    // 病人(&P) → 选择就诊…, the patient typed, Enter.
    {
        desk::OnModal<VisitDialog> chosen([](VisitDialog& dialog) {
            desk::type(QStringLiteral("孙宏伟"));
            for (int i = 0; i < dialog.visibleCount() && dialog.currentVisit()->visitId != 12; ++i)
                desk::key(&dialog, Qt::Key_Down); // the inpatient stay, not the clinic visit
            desk::key(&dialog, Qt::Key_Return);
        });
        desk::key(window.get(), Qt::Key_P, Qt::AltModifier);
        QMenu* menu = window->findChild<QMenu*>(QStringLiteral("patientMenu"));
        ASSERT_TRUE(desk::waitFor([&] { return menu->isVisible(); }));
        desk::key(menu, Qt::Key_Return);
        ASSERT_TRUE(desk::waitFor([&] { return chosen.ran(); }));
    }
    ASSERT_TRUE(desk::waitFor([&] { return window->visit().has_value(); }));
    EXPECT_EQ(window->visit()->patientName, QStringLiteral("孙宏伟"));
    EXPECT_EQ(window->visit()->visitId, 12);

    // 命令(&C) → the medication command.
    desk::activate(window.get());
    desk::key(window.get(), Qt::Key_C, Qt::AltModifier);
    QMenu* commands = nullptr;
    ASSERT_TRUE(desk::waitFor([&] {
        commands = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return commands != nullptr;
    }));
    desk::key(commands, Qt::Key_Return);
    QWidget* form = nullptr;
    ASSERT_TRUE(desk::waitFor([&] {
        form =
            window->clientArea()->findChild<QWidget*>(QStringLiteral("frm_DoctorMedicationApply"));
        return form && form->isVisible();
    }));
    auto* grid = form->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    ASSERT_NE(grid, nullptr);

    // Into the list, a new row, the drug by its pinyin through the search window.
    ASSERT_TRUE(desk::tabTo(grid));
    const int rows = grid->model()->rowCount();
    desk::key(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->model()->rowCount(), rows + 1);
    ASSERT_TRUE(moveToColumn(grid, QStringLiteral("药品")));
    desk::key(grid, Qt::Key_F2);
    desk::type(QStringLiteral("ZSYWGMS"));
    {
        desk::OnModal<SearchDialog> picked(desk::pickFirstFound);
        desk::key(grid, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
    }
    QCoreApplication::processEvents();
    desk::activate(grid);
    if (QApplication::focusWidget() != grid) // Enter hands an editor still open in
        desk::key(grid, Qt::Key_Return);
    EXPECT_FALSE(cell(grid, QStringLiteral("药品")).toString().isEmpty());

    ASSERT_TRUE(moveToColumn(grid, QStringLiteral("药品用量")));
    enterInCell(grid, QStringLiteral("1"));
    ASSERT_TRUE(moveToColumn(grid, QStringLiteral("申请用药天数")));
    enterInCell(grid, QStringLiteral("5"));
    EXPECT_EQ(cell(grid, QStringLiteral("患者")).toString(), QStringLiteral("孙宏伟"));

    // 保存 from the bar.
    QWidget* save = nullptr;
    for (QToolBar* bar : form->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->objectName() == QLatin1String("dxBarButton3"))
                save = bar->widgetForAction(action);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(desk::tabTo(save));
    QStringList told;
    {
        // The module's own message box, answered with Enter.
        desk::OnModal<QDialog> answered([&](QDialog& box) {
            told << box.accessibleName(); // what a screen reader announces
            desk::key(&box, Qt::Key_Return);
        });
        desk::key(save, Qt::Key_Space);
        ASSERT_TRUE(desk::waitFor([&] { return answered.ran(); }));
    }
    EXPECT_TRUE(told.contains(QStringLiteral("保存成功！"))) << told.join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VDZ1 WHERE VAA07 = 12 AND BBY01 = 5 "
                                    "AND VDZ09 = 5 AND BCE01 = 1002 AND VDZ17 = 0")),
              1);
}

} // namespace
} // namespace cv::host
