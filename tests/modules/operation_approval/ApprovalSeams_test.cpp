// The perioperative windows at the seams between an approver's actions,
// worked as at the desk: the host's real search windows over open cell
// editors (mouse and keyboard, cancelled and opened again), confirming with
// an editor still open, minimizing and restoring. Run offscreen and on a
// real display.
#include "ApprovalFixture.h"
#include "common/DeskUser.h"

#include "common/SearchWindowUser.h"
#include "host/app/MainWindow.h"

#include <QToolButton>

#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DBEditors.h"

#include <QDateEdit>
#include <QTabWidget>
#include <QToolBar>

namespace cv::test {
namespace {

using desk::OnModal;
using modules::TFrmFrmApproval;

class ApprovalSeamsTest : public ApprovalFixture {
protected:
    void SetUp() override
    {
        ApprovalFixture::SetUp();
        collectMessages();
    }

    // The cell's editor, opened with a double click; the text selected.
    static QLineEdit* editCell(Grid* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        desk::doubleClick(grid->viewport(), grid->visualRect(index).center());
        return openEditor(grid);
    }
    static QLineEdit* openEditor(Grid* grid)
    {
        for (auto* editor : grid->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) {
                editor->selectAll();
                return editor;
            }
        return nullptr;
    }
    // The … button of an open editor with the mouse, the search answered.
    static bool searchWithMouse(QLineEdit* editor, void (*answer)(host::SearchDialog&))
    {
        auto* edit = qobject_cast<widgets::ButtonLineEdit*>(editor);
        if (!edit)
            return false;
        OnModal<host::SearchDialog> modal(answer);
        desk::click(edit->button());
        return desk::waitFor([&] { return modal.ran(); });
    }
    // Ctrl+Enter in the open editor, the search answered.
    static bool searchWithKeyboard(Grid* grid, void (*answer)(host::SearchDialog&))
    {
        OnModal<host::SearchDialog> modal(answer);
        desk::key(grid, Qt::Key_Return, Qt::ControlModifier);
        return desk::waitFor([&] { return modal.ran(); });
    }
    static void pressToolButton(QWidget* form, const char* action)
    {
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("dxBarManager1Bar1"));
        ASSERT_NE(bar, nullptr);
        desk::click(bar->widgetForAction(ApprovalFixture::action(form, action)));
    }
    static void minimizeAndRestore(QWidget* window)
    {
        window->showMinimized();
        desk::waitFor([&] { return window->isMinimized(); }, 2000);
        QApplication::processEvents();
        window->showNormal();
        window->activateWindow();
        desk::waitFor([&] { return !window->isMinimized() && window->isActiveWindow(); }, 2000);
        QApplication::processEvents();
    }
};

TEST_F(ApprovalSeamsTest, SearchesFromOpenEditorsThenAConfirmWithAnEditorOpenSavesEveryRow)
{
    const int application = pendingApplication();
    const QString itemRows =
        QStringLiteral("SELECT count(*) FROM VEJ1 WHERE VAF01 = %1").arg(application);
    auto dialog = openDialog(application);
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    const int itemCount = items->table()->recordCount();
    ASSERT_GT(itemCount, 4);

    // 项目 of the third assistant: the staff search with the mouse, cancelled, then picked.
    const int assistant = rowOf(items, "ACE01", QStringLiteral("023"));
    ASSERT_GE(assistant, 0);
    ASSERT_NE(editCell(items, assistant, 1), nullptr);
    desk::type(QStringLiteral("1022"));
    ASSERT_TRUE(searchWithMouse(openEditor(items), desk::cancelSearch));
    QApplication::processEvents();
    QLineEdit* staff = openEditor(items);
    if (!staff) // the search window took the focus and the editor closed
        staff = editCell(items, assistant, 1);
    ASSERT_NE(staff, nullptr);
    desk::type(QStringLiteral("1022"));
    ASSERT_TRUE(searchWithMouse(staff, desk::pickFirstFound));
    QApplication::processEvents();
    EXPECT_EQ(items->table()
                  ->valueAt(assistant, items->table()->fieldIndex(QStringLiteral("BCE03")))
                  .toString(),
              QStringLiteral("谢宇"));

    // 手术名称 of a new operation: the operation search from the keyboard.
    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    desk::clickCell(operations, operations->model()->index(1, 0));
    desk::key(operations, Qt::Key_Down); // a new row after the last one
    const int added = operations->currentIndex().row();
    ASSERT_EQ(added, 2);
    ASSERT_NE(editCell(operations, added, 0), nullptr);
    desk::type(QStringLiteral("前哨"));
    ASSERT_TRUE(searchWithKeyboard(operations, desk::cancelSearch));
    QApplication::processEvents();
    if (!openEditor(operations)) {
        ASSERT_NE(editCell(operations, added, 0), nullptr);
    }
    ASSERT_TRUE(searchWithKeyboard(operations, desk::pickFirstFound));
    QApplication::processEvents();

    // The instruction typed, the dialog minimized and restored: nothing reloads.
    auto* instruction = child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit2");
    desk::click(instruction);
    desk::key(instruction, Qt::Key_A, Qt::ControlModifier);
    desk::type(QStringLiteral("禁食8小时"));
    minimizeAndRestore(dialog.get());
    EXPECT_EQ(instruction->text(), QStringLiteral("禁食8小时"));
    EXPECT_EQ(items->table()->recordCount(), itemCount);

    // 值 of an item that names no member of staff, typed and left in its
    // editor; then 确认审核.
    const int grade = rowOf(items, "ACE01", QStringLiteral("03"));
    ASSERT_GE(grade, 0);
    ASSERT_NE(editCell(items, grade, 2), nullptr);
    desk::type(QStringLiteral("三级手术"));
    pressToolButton(dialog.get(), "dxBarButton7");
    ASSERT_TRUE(desk::waitFor([&] { return !dialog->isVisible(); }))
        << messages.join(u'\n').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    EXPECT_EQ(scalar(itemRows).toInt(), itemCount) << "every item row reached the database";
    EXPECT_EQ(dump(QStringLiteral("SELECT BCE03 FROM VEJ1 WHERE VAF01 = %1 AND ACE01 = '023'")
                       .arg(application)),
              QStringList{QStringLiteral("谢宇")});
    EXPECT_EQ(dump(QStringLiteral("SELECT BCE03 FROM VEJ1 WHERE VAF01 = %1 AND ACE01 = '03'")
                       .arg(application)),
              QStringList{QStringLiteral("三级手术")});
    EXPECT_EQ(dump(QStringLiteral("SELECT VAF23 FROM VAF1 WHERE VAF01 = %1").arg(application)),
              QStringList{QStringLiteral("禁食8小时")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VAF1 WHERE VAF01A = %1 AND VAF22 LIKE "
                                    "'前哨%'")
                         .arg(application))
                  .toInt(),
              1);
}

// Closing the dialog with unsaved edits asks; "no" keeps the dialog and the edits.
TEST_F(ApprovalSeamsTest, ClosingWithUnsavedEditsAsksFirst)
{
    auto dialog = openDialog(pendingApplication());
    auto* instruction = child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit2");
    desk::click(instruction);
    desk::type(QStringLiteral("补"));

    QStringList asked;
    int answer = ui::msgbox::AnswerNo;
    ui::TMsgBoxEx::ScopedAutoAnswer answerer([&](ui::TMsgBoxEx& box) {
        asked << box.MessageText();
        box.done(answer);
    });
    action(dialog.get(), "Btn_Close")->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("数据已修改，是否放弃修改？")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(instruction->text().contains(QStringLiteral("补")));

    answer = ui::msgbox::AnswerYes;
    action(dialog.get(), "Btn_Close")->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(asked.size(), 2);
}

// The list inside the host's main window: minimizing and restoring the main
// window keeps the chosen tab and dates and loads nothing again.
TEST_F(ApprovalSeamsTest, TheListKeepsItsTabAndDatesWhenTheHostIsRestored)
{
    host::MainWindow main(*runtime);
    main.publishHandles();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_EQ(execute(2).result, 1) << lastError().toStdString();
    auto* list = findForm<modules::TFrmOperationApproval>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(main.isAncestorOf(list));

    auto* tabs = child<QTabWidget>(list, "cxPageControl1");
    tabs->setCurrentIndex(1);
    auto* from = child<QDateEdit>(list, "cxDateEdit3");
    const QDate chosen = QDate::currentDate().addDays(-30);
    from->setDate(chosen);
    const int loads = int(host().log().entries().size());

    minimizeAndRestore(&main);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(from->date(), chosen);
    int statements = 0;
    for (std::size_t i = std::size_t(loads); i < host().log().entries().size(); ++i)
        statements += host().log().entries()[i].title == QStringLiteral("SQL执行");
    EXPECT_EQ(statements, 0) << "nothing was loaded again";
    delete list;
    host().state().messageHandler = {}; // it refers to the main window
}

} // namespace
} // namespace cv::test
