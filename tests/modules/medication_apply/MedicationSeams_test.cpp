// The medication form at the seams between a doctor's or approver's actions,
// worked as at the desk: the host's real drug search over the open cell
// editor (keyboard and mouse, cancelled and opened again), saving with an
// editor still open, and unsaved rows asked about before anything drops them.
// Run offscreen and on a real display.
#include "ModuleFixture.h"
#include "common/DeskUser.h"

#include "medication_apply/Tfrm_DoctorMedicationApply.h"

#include "common/SearchWindowUser.h"

#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/TdxBarManager.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include <corvelian/Protocol.h>

namespace cv::test {
namespace {

using desk::OnModal;
using modules::Tfrm_DoctorMedicationApply;

const QString kApplicationLaunch = QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2");
const QString kDiscardQuestion = QStringLiteral("数据已修改，是否放弃修改？");

class MedicationSeamsTest : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        answerBoxes(ui::msgbox::AnswerYes);
    }
    void TearDown() override
    {
        while (auto* open = findForm<Tfrm_DoctorMedicationApply>())
            delete open;
        m_answer.reset();
        ModuleFixture::TearDown();
    }

    // Boxes are collected; a yes/no question gets `answer`.
    void answerBoxes(int answer)
    {
        m_answer.reset();
        m_answer =
            std::make_unique<ui::TMsgBoxEx::ScopedAutoAnswer>([this, answer](ui::TMsgBoxEx& box) {
                messages << box.MessageText();
                if (box.Buttons().size() == 2)
                    box.done(answer);
                else
                    ui::TMsgBoxEx::AnswerWithDefault(box);
            });
    }

    Tfrm_DoctorMedicationApply* open(const QString& text = QString())
    {
        form = openCommand<Tfrm_DoctorMedicationApply>(1, text);
        if (form) {
            form->setWindowState(Qt::WindowNoState);
            form->resize(1100, 742);
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        }
        return form;
    }

    widgets::DataGrid* grid() const { return form->cxGrid1DBTableView1(); }
    MemTable& table() const { return form->kbmDoctorMedicationApply(); }
    QModelIndex cell(const QString& caption) const
    {
        return grid()->model()->index(grid()->currentIndex().row(),
                                      grid()->columnByCaption(caption)->index());
    }
    // The current row's cell editor, opened with a double click.
    QLineEdit* edit(const QString& caption)
    {
        const QModelIndex index = cell(caption);
        grid()->scrollTo(index);
        QTableView* view = grid()->cellView(index.column());
        desk::doubleClick(view->viewport(), view->visualRect(index).center());
        return openEditor();
    }
    QLineEdit* openEditor() const
    {
        auto* editor = qobject_cast<QLineEdit*>(grid()->cellEditor());
        if (editor)
            editor->selectAll();
        return editor;
    }
    void press(const char* item)
    {
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("dxBarManager1Bar1"));
        desk::click(bar->widgetForAction(form->dxBarManager1()->action(QString::fromLatin1(item))));
    }
    void appendRow()
    {
        desk::click(form->Navigator()->button(widgets::GridNavigator::Button::Append));
    }
    int count(const QString& where)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM VDZ1 WHERE ") + where).toInt();
    }

    Tfrm_DoctorMedicationApply* form = nullptr;

private:
    std::unique_ptr<ui::TMsgBoxEx::ScopedAutoAnswer> m_answer;
};

TEST_F(MedicationSeamsTest, TheDrugSearchCancelledAndPickedThenASaveWithAnEditorOpenSavesTheRow)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    appendRow();
    ASSERT_EQ(table().state(), MemTable::State::Insert);

    // The keyboard: typed text handed in with Enter opens the search; Escape.
    ASSERT_NE(edit(QStringLiteral("药品")), nullptr);
    desk::type(QStringLiteral("利奈"));
    {
        OnModal<host::SearchDialog> cancelled(desk::cancelSearch);
        desk::key(grid(), Qt::Key_Return);
        ASSERT_TRUE(desk::waitFor([&] { return cancelled.ran(); }));
    }
    QApplication::processEvents();
    EXPECT_TRUE(table().isNull(QStringLiteral("BBY01")));

    // The mouse: the … button of the editor, and the first drug picked.
    ASSERT_NE(edit(QStringLiteral("药品")), nullptr);
    desk::type(QStringLiteral("利奈"));
    auto* drug = qobject_cast<widgets::ButtonLineEdit*>(openEditor());
    ASSERT_NE(drug, nullptr);
    {
        OnModal<host::SearchDialog> picked(desk::pickFirstFound);
        desk::click(drug->button());
        ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
    }
    QApplication::processEvents();
    EXPECT_EQ(table().value(QStringLiteral("BBY05")).toString(), QStringLiteral("利奈唑胺注射液"));

    // A dose handed in, the days typed and left in the editor; then 保存.
    ASSERT_NE(edit(QStringLiteral("药品用量")), nullptr);
    desk::type(QStringLiteral("2"));
    desk::key(grid(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_NE(edit(QStringLiteral("申请用药天数")), nullptr);
    desk::type(QStringLiteral("5"));
    const int before = count(QStringLiteral("VAA07 = 12"));
    press("dxBarButton3");
    ASSERT_TRUE(desk::waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(count(QStringLiteral("VAA07 = 12")), before + 1);
    EXPECT_EQ(count(QStringLiteral("VAA07 = 12 AND VDZ09 = 5 AND BBY01 = 9")), 1);
}

// Closing, switching the list, showing again and the host's "may the module
// close?" ask before unsaved rows go; "no" keeps everything as it was.
TEST_F(MedicationSeamsTest, UnsavedWorkIsAskedAboutBeforeAnythingDropsIt)
{
    ASSERT_NE(open(), nullptr); // approval mode
    const int rows = table().recordCount();
    ASSERT_GT(rows, 1);
    desk::clickCell(grid(), grid()->model()->index(
                                0, grid()->columnByCaption(QStringLiteral("选择审批"))->index()));
    ASSERT_EQ(table().value(QStringLiteral("VDZ17")).toInt(), 1);
    const QVariant ticked = table().value(QStringLiteral("VDZ01"));

    struct Step {
        const char* action;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"closing", [&] { form->dxBarManager1()->action(QStringLiteral("Btn_Close"))->trigger(); }},
        {"switching the list", [&] { press("dxBarButton5"); }},
        {"showing again",
         [&] {
             form->hide();
             form->show();
         }},
        {"the host closing the module",
         [&] {
             EXPECT_EQ(execute(int(corvelian::ExecuteCode::QueryClose)).result,
                       int(corvelian::ResultFailed));
         }},
    };
    answerBoxes(ui::msgbox::AnswerNo);
    for (const Step& step : steps) {
        messages.clear();
        step.run();
        EXPECT_EQ(messages, QStringList{kDiscardQuestion}) << step.action;
        ASSERT_EQ(findForm<Tfrm_DoctorMedicationApply>(), form) << step.action;
        EXPECT_TRUE(table().locate(QStringLiteral("VDZ01"), ticked)) << step.action;
        EXPECT_EQ(table().value(QStringLiteral("VDZ17")).toInt(), 1) << step.action;
        EXPECT_EQ(table().recordCount(), rows) << step.action;
    }

    // "Yes" drops the tick without an error, and the list switches.
    answerBoxes(ui::msgbox::AnswerYes);
    messages.clear();
    press("dxBarButton5");
    EXPECT_EQ(messages, QStringList{kDiscardQuestion});
    EXPECT_EQ(table().recordCount(), count(QStringLiteral("VDZ17 = 1 AND BCE01A = 1001")));
    messages.clear();
    press("dxBarButton7"); // nothing unsaved: no question
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A new row nobody saved: showing the form again asks, and "yes" reloads
// without an error; closing then asks nothing.
TEST_F(MedicationSeamsTest, ANewRowDroppedOnShowingAgainLeavesNoError)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int rows = table().recordCount();
    appendRow();
    ASSERT_NE(edit(QStringLiteral("申请用药天数")), nullptr);
    desk::type(QStringLiteral("3"));
    messages.clear();
    form->hide();
    form->show();
    EXPECT_EQ(messages, QStringList{kDiscardQuestion});
    EXPECT_EQ(table().state(), MemTable::State::Browse);
    EXPECT_EQ(table().recordCount(), rows);

    messages.clear();
    QPointer<Tfrm_DoctorMedicationApply> guard(form);
    form->dxBarManager1()->action(QStringLiteral("Btn_Close"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(guard.isNull());
}

} // namespace
} // namespace cv::test
