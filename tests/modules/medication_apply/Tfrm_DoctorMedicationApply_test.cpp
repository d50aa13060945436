// Command 1 as doctors and approvers use it: the real window, offscreen, in
// the module wired on a fresh demo database, driven through its toolbar,
// navigator and grid cells.
#include "common/AccessibleWalk.h"
#include "ModuleFixture.h"

#include "medication_apply/Tfrm_DoctorMedicationApply.h"

#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/TdxBarManager.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace cv::test {
namespace {

using modules::Tfrm_DoctorMedicationApply;
using widgets::GridNavigator;

// Non-empty launch text opens application mode: patient 12, visit 12 and ACF01 2, as
// CRLF-separated key=value pairs. The appended-row test reads exactly these three values back from
// the new row.
const QString kApplicationLaunch = QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2");

// One message box as the recorder saw it: its text, window title and style. The style stays at -1
// until a box fills it in.
struct Shown {
    QString text;
    QString caption;
    int style = -1;
};

// Opens command 1 through ModuleFixture and records every message box. It drives the form with
// mouse, keyboard and input-method events, and checks results against VDZ1 and the host's
// statement log.
class MedicationApplyTest : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        // Installed before any form opens, so each box a test raises is recorded and answered
        // rather than left blocking the run.
        recordMessages();
    }

    // Each box goes into both `shown` (full detail) and `messages` (text only) and is answered
    // with its default button. Tests compare `messages` as a whole list, so an extra or missing
    // box fails them.
    void recordMessages()
    {
        m_answer.reset(); // the answerer it set goes before the next is set
        m_answer = std::make_unique<ui::TMsgBoxEx::ScopedAutoAnswer>([this](ui::TMsgBoxEx& box) {
            shown.push_back({box.MessageText(), box.windowTitle(), box.Style()});
            messages << box.MessageText();
            ui::TMsgBoxEx::AnswerWithDefault(box);
        });
    }

    // Forms left open are closed while the module is still wired.
    void TearDown() override
    {
        closeForms();
        ModuleFixture::TearDown();
    }

    // Loops until findForm finds none, so every open instance is removed, including one a test
    // opened twice. A direct delete removes each at once, with no deferred deletion left pending.
    static void closeForms()
    {
        while (auto* open = findForm<Tfrm_DoctorMedicationApply>())
            delete open;
    }

    // Forms opened as the previous user are closed first. The recorder is installed again after
    // signIn, so boxes shown afterwards are still collected.
    void signInAs(int employee)
    {
        closeForms();
        signIn(employee);
        recordMessages();
    }

    // Null when the command refuses to open. Every helper below dereferences `form`, so tests
    // assert non-null before anything else.
    Tfrm_DoctorMedicationApply* open(const QString& text = QString())
    {
        form = openCommand<Tfrm_DoctorMedicationApply>(1, text);
        return form;
    }

    widgets::DataGrid* grid() const { return form->cxGrid1DBTableView1(); }
    MemTable& table() const { return form->kbmDoctorMedicationApply(); }

    // The current row's cell in the column with this caption. The caption must name a real column,
    // since the column is used without a check.
    QModelIndex cell(const QString& caption) const
    {
        const widgets::GridColumn* column = grid()->columnByCaption(caption);
        return grid()->model()->index(grid()->currentIndex().row(), column->index());
    }
    // Reads the table's current record by field name, not the grid cell by caption, so it shows
    // what was posted or set on the record.
    QVariant value(const QString& field) const { return table().value(field); }

    // A toolbar button pressed with the mouse.
    void press(const char* item)
    {
        // The action is found by object name in the bar manager and the button by the toolbar that
        // shows it. A hidden button fails the assertion instead of being clicked silently; as with
        // any gtest ASSERT in a void helper, only this helper returns and the test continues.
        QAction* action = form->dxBarManager1()->action(QString::fromLatin1(item));
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("dxBarManager1Bar1"));
        QWidget* button = bar->widgetForAction(action);
        ASSERT_TRUE(button && button->isVisible()) << item;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void navigate(GridNavigator::Button which)
    {
        // A disabled navigator button fails here, so a test cannot mistake an ignored click for a
        // no-op result.
        QToolButton* button = form->Navigator()->button(which);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens the cell editor of the current row's column and answers it.
    QLineEdit* openEditor(const QString& caption)
    {
        // The index is made current before edit() so the editor opens on the intended cell.
        const QModelIndex index = cell(caption);
        grid()->setCurrentIndex(index);
        grid()->edit(index);
        // Null when no editor opened, for example on a read-only cell, or when the editor is not a
        // QLineEdit. Callers treat null as "not editable".
        return qobject_cast<QLineEdit*>(grid()->cellEditor());
    }

    // Types into a cell as a user does (an input method commit carries
    // Chinese), without handing the text in yet.
    QLineEdit* typeInto(const QString& caption, const QString& text)
    {
        QLineEdit* edit = openEditor(caption);
        if (!edit)
            return nullptr;
        // Selecting all first makes the commit replace the cell's old text instead of inserting
        // into it.
        edit->selectAll();
        // A commit string inserts text without any key events, so no Enter reaches the delegate
        // and the text stays unsubmitted in the editor.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        return edit;
    }

    // Types and presses Enter.
    void enter(const QString& caption, const QString& text)
    {
        QLineEdit* edit = typeInto(caption, text);
        ASSERT_NE(edit, nullptr) << caption.toStdString();
        // Enter hands the editor's text to the delegate. For the drug column this is also what
        // opens the search.
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate hands the text in queued
    }

    void clickCell(const QString& caption)
    {
        // scrollTo runs first so the cell's visual rectangle lies inside the viewport. The click
        // goes to the view that cellView names for that column, which need not be the grid itself.
        const QModelIndex index = cell(caption);
        grid()->scrollTo(index);
        QTableView* view = grid()->cellView(index.column());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    // Moves the table's current record. A missing id fails only this helper, and the test then
    // carries on from the old record.
    void goToApplication(int id) { ASSERT_TRUE(table().locate(QStringLiteral("VDZ01"), id)) << id; }

    // The condition is pasted into the SQL as is. ORDER BY with LIMIT 1 makes the pick repeatable:
    // the lowest matching VDZ01.
    int applicationId(const QString& where)
    {
        return scalar(QStringLiteral("SELECT VDZ01 FROM VDZ1 WHERE ") + where +
                      QStringLiteral(" ORDER BY VDZ01 LIMIT 1"))
            .toInt();
    }

    // With the default condition it counts every application in VDZ1.
    int count(const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT count(*) FROM VDZ1 WHERE ") + where).toInt();
    }

    // Renders the whole table as text, one line per row ordered by the first column. "NULL" keeps
    // a null apart from an empty string, so a before/after comparison proves no column changed.
    QStringList dumpApplications()
    {
        QStringList lines;
        for (const auto& row :
             database().run(QStringLiteral("SELECT * FROM VDZ1 ORDER BY 1")).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << cells.join(u'|');
        }
        return lines;
    }

    // The search window answers with its first row, or closes without a
    // pick; the texts it was opened with are kept.
    void answerSearch(bool pick)
    {
        // Replaces the host's search dialog for the rest of the test. Each call records the text
        // the dialog was opened with; a rejected pick or an empty result closes without a choice.
        services().searchChooser = [this, pick](host::SearchDialog& dialog) {
            searches << dialog.searchText();
            if (!pick || dialog.rowCount() == 0)
                return int(QDialog::Rejected);
            // Choosing row 0 and accepting is what the form reads as the picked drug.
            dialog.setCurrentRow(0);
            return int(QDialog::Accepted);
        };
    }

    // Statements the host was asked to run that contain `text`.
    int statementsWith(const QString& text) const
    {
        // Counts entries titled as executed SQL since the test began, so the numbers are
        // cumulative. In the approval-mode test the pending-list query counts 1 after opening and
        // 2 after showing again.
        int n = 0;
        for (const host::LogEntry& e : runtime->host().log().entries())
            n += e.title == QStringLiteral("SQL执行") && e.text.contains(text) ? 1 : 0;
        return n;
    }

    // A new row with a drug found by typed text, a dose and the days applied for.
    void addCompleteRow(const QString& drugText, const QString& days)
    {
        // Search answers are set before the drug text is entered, so Enter picks the first drug
        // found. Dose is always 2, and the days column is filled last.
        navigate(GridNavigator::Button::Append);
        answerSearch(true);
        enter(QStringLiteral("药品"), drugText);
        enter(QStringLiteral("药品用量"), QStringLiteral("2"));
        enter(QStringLiteral("申请用药天数"), days);
    }

    Tfrm_DoctorMedicationApply* form = nullptr;
    std::vector<Shown> shown;
    QStringList searches;

private:
    std::unique_ptr<ui::TMsgBoxEx::ScopedAutoAnswer> m_answer;
};

// --- modes ------------------------------------------------------------------------

TEST_F(MedicationApplyTest, LaunchTextOpensApplicationModeAndNewRowsTakeThePatientsVisit)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    EXPECT_FALSE(form->Action_Approval()->isVisible());
    EXPECT_TRUE(
        grid()->isColumnHidden(grid()->columnByCaption(QStringLiteral("选择审批"))->index()));
    EXPECT_FALSE(form->dxBarManager1()->action(QStringLiteral("dxBarButton5"))->isVisible());
    EXPECT_FALSE(form->dxBarManager1()->action(QStringLiteral("dxBarButton7"))->isVisible());
    // Application mode lists only the signed-in doctor's applications. The default user here is
    // 1001, matching the BCE01 count.
    const int own = table().recordCount();
    EXPECT_EQ(own, count(QStringLiteral("BCE01 = 1001")));

    // The appended row takes patient, visit and ACF01 from the launch text and starts pending
    // (VDZ17 0). The applicant is the signed-in user, and the date must be within a minute of now.
    navigate(GridNavigator::Button::Append);
    EXPECT_EQ(grid()->model()->rowCount(), own + 1);
    EXPECT_EQ(value(QStringLiteral("VAA01")), QVariant(12));
    EXPECT_EQ(value(QStringLiteral("VAA07")), QVariant(12));
    EXPECT_EQ(value(QStringLiteral("ACF01")), QVariant(2));
    EXPECT_EQ(value(QStringLiteral("VDZ17")), QVariant(0));
    EXPECT_EQ(value(QStringLiteral("BCE01")), QVariant(1001));
    EXPECT_EQ(value(QStringLiteral("BCE03")), QVariant(QStringLiteral("张伟")));
    EXPECT_LE(table().asDateTime(QStringLiteral("VDZ08")).secsTo(QDateTime::currentDateTime()), 60);
    // These columns show looked-up texts, not the stored ids, so they are read from the grid cell
    // rather than the record.
    EXPECT_EQ(cell(QStringLiteral("业务范围")).data().toString(), QStringLiteral("住院"));
    EXPECT_EQ(cell(QStringLiteral("患者")).data().toString(), QStringLiteral("孙宏伟"));
    EXPECT_EQ(cell(QStringLiteral("状态")).data().toString(), QStringLiteral("申请"));
}

// A launch text without a visit opens application mode, but a row without a
// visit is no drug order: visit 0 counts as missing and nothing is sent.
TEST_F(MedicationApplyTest, OnlyThePatientGivenLeavesTheVisitAtZeroWhichTheSaveRefuses)
{
    // Both texts are non-empty, so both open application mode. A single space counts as text, and
    // neither supplies a visit.
    for (const QString& launch : {QStringLiteral("vaa01=5"), QStringLiteral(" ")}) {
        SCOPED_TRACE(launch.toStdString());
        // Signing in again each round closes the previous round's form, so every round starts on a
        // fresh window.
        signInAs(1001);
        ASSERT_NE(open(launch), nullptr);
        const int before = count();
        addCompleteRow(QStringLiteral("培南"), QStringLiteral("3"));
        EXPECT_EQ(value(QStringLiteral("VAA07")), QVariant(0));
        EXPECT_EQ(value(QStringLiteral("ACF01")), QVariant(0));
        messages.clear();
        // The save is refused on the visit id, and VDZ1 keeps its earlier row count.
        press("dxBarButton3");
        EXPECT_EQ(messages, QStringList{QStringLiteral("就诊ID不能为空")});
        EXPECT_EQ(count(), before);
    }
}

TEST_F(MedicationApplyTest, EmptyTextOpensApprovalModeWithTheCheckColumnAndNoNewRows)
{
    // An empty launch text gives approval mode, listing pending rows only (VDZ17 0) with Append
    // disabled.
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(form->Action_Approval()->isVisible());
    EXPECT_FALSE(
        grid()->isColumnHidden(grid()->columnByCaption(QStringLiteral("选择审批"))->index()));
    EXPECT_EQ(table().recordCount(), count(QStringLiteral("VDZ17 = 0")));
    EXPECT_FALSE(form->Navigator()->button(GridNavigator::Button::Append)->isEnabled());

    const int rows = grid()->model()->rowCount();
    // On the last row, Down and Insert are the keys that would add a row. An unchanged row count
    // and Browse state show that neither does in this mode.
    table().last();
    QTest::keyClick(grid(), Qt::Key_Down);
    QTest::keyClick(grid(), Qt::Key_Insert);
    EXPECT_EQ(grid()->model()->rowCount(), rows);
    EXPECT_EQ(table().state(), MemTable::State::Browse);

    // Each showing loads the list once; shown again after hiding, it reloads.
    const QString pendingList = QStringLiteral("WHERE d.VDZ17 = 0");
    EXPECT_EQ(statementsWith(pendingList), 1);
    // One pending application is approved behind the form's back. The reload after hide and show
    // must drop it, leaving rows - 1.
    database().run(
        QStringLiteral("UPDATE VDZ1 SET VDZ17 = 1, BCE01A = 1021 WHERE VDZ01 = %1 RETURNING VDZ01")
            .arg(applicationId(QStringLiteral("VDZ17 = 0"))));
    form->hide();
    form->show();
    EXPECT_EQ(statementsWith(pendingList), 2);
    EXPECT_EQ(table().recordCount(), rows - 1);
}

TEST_F(MedicationApplyTest, ApproverSwitchesBetweenOwnApprovalsAndPendingOnes)
{
    ASSERT_NE(open(), nullptr);
    // These two toolbar buttons carry the captions for own approvals and pending ones, as the
    // layout test lists them. Own approvals are rows approved by the current user (BCE01A 1001).
    press("dxBarButton5");
    EXPECT_EQ(table().recordCount(), count(QStringLiteral("VDZ17 = 1 AND BCE01A = 1001")));
    EXPECT_GT(table().recordCount(), 0);
    press("dxBarButton7");
    EXPECT_EQ(table().recordCount(), count(QStringLiteral("VDZ17 = 0")));
}

TEST_F(MedicationApplyTest, AUserWithoutTheGrantCannotOpenTheWindow)
{
    // User 1011 lacks the grant. The answer's result and the host's last error carry the refusal,
    // and no form is created.
    signInAs(1011);
    const Answer answer = execute(1);
    EXPECT_EQ(answer.result, 3);
    EXPECT_EQ(lastError(), QStringLiteral("[郑丽]:没有权限操作[医生用药申请管理]."));
    EXPECT_EQ(findForm<Tfrm_DoctorMedicationApply>(), nullptr);
}

TEST_F(MedicationApplyTest, LayoutNamesItsPartsByTheirCaptionsAndCtrlYCloses)
{
    ASSERT_NE(open(), nullptr);
    widgets::TdxBarManager* bars = form->dxBarManager1();
    QStringList menu;
    // Separators are written as "-" so the comparison also checks where the menu is divided.
    for (QAction* item : bars->subMenu(QStringLiteral("dxBarSubItem3"))->actions())
        menu << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(menu, (QStringList{"基本操作", "辅助操作", "帮助", "-", "关闭"}));
    EXPECT_EQ(bars->action(QStringLiteral("dxBarButton1"))->shortcut(), QKeySequence(Qt::Key_F1));
    // The report format chooser holds the formats of TJ999.000001 and their default.
    widgets::BarImageCombo* formats = bars->imageCombo(QStringLiteral("Bei_ReportStyle"));
    ASSERT_NE(formats, nullptr);
    // The combo's default value and its matching caption are checked together, so a changed report
    // default fails here.
    EXPECT_EQ(formats->editValue(), QVariant(8));
    EXPECT_EQ(formats->currentText(), QStringLiteral("用药申请单"));

    auto* bar = form->findChild<QToolBar*>(QStringLiteral("dxBarManager1Bar1"));
    QStringList buttons;
    // Separators and hidden buttons are skipped, so the list holds only the visible buttons in
    // toolbar order. The trailing space in the first name is part of the expected text.
    for (QAction* item : bar->actions()) {
        QWidget* button = bar->widgetForAction(item);
        if (item->isSeparator() || !button || !button->isVisible())
            continue;
        buttons << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons, (QStringList{"菜单 ", "保存", "删除", "我的审批", "待审批", "关闭"}));
    // Each column header's accessible text must equal its caption, so a screen reader announces
    // the same word shown on screen.
    for (int i = 0; i < grid()->columnCount(); ++i)
        EXPECT_EQ(grid()->model()->headerData(i, Qt::Horizontal, Qt::AccessibleTextRole),
                  QVariant(grid()->column(i)->caption()));
    table().first();
    QLineEdit* editor = openEditor(QStringLiteral("审批用药天数"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("审批用药天数"));
    // The editor is dropped without handing its text in, so the close below meets no pending edit.
    grid()->discardEditor();

    // QPointer turns null when the form is deleted, which is how the close is observed.
    QPointer<QWidget> window = form;
    form->activateWindow();
    // The shortcut only reaches an active window, so activation is awaited before the key
    // sequence.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keySequence(form, QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Closing deletes the form through deferred deletion. Sending posted DeferredDelete events
    // makes that happen before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// A screen-reader user finds every control by its name, in both modes.
TEST_F(MedicationApplyTest, EveryControlAScreenReaderMeetsHasAName)
{
    for (const QString& text : {kApplicationLaunch, QString()}) {
        ASSERT_NE(open(text), nullptr);
        const QStringList faults = accessibilityFaults(form);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        // Closed and flushed before the next round, so the second open does not find the first
        // form still alive.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- saving -----------------------------------------------------------------------

TEST_F(MedicationApplyTest, ChecksStopOnTheFirstIncompleteRowAndNothingIsSent)
{
    // The first new row gets a drug only, the second the days only. Each is incomplete, and in a
    // different column.
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int before = count();
    answerSearch(true);
    navigate(GridNavigator::Button::Append);
    enter(QStringLiteral("药品"), QStringLiteral("培南"));
    const int first = grid()->model()->rowCount();
    navigate(GridNavigator::Button::Append);
    enter(QStringLiteral("申请用药天数"), QStringLiteral("3"));
    ASSERT_EQ(grid()->model()->rowCount(), first + 1);

    press("dxBarButton3");
    // Only one message appears: checking stopped at the first new row, whose days are empty, and
    // never reached the second.
    EXPECT_EQ(messages, QStringList{QStringLiteral("申请用药天数不能为空")});
    // recNo counts from 1 and grid rows from 0. With three loaded rows, the first append makes
    // four, so the cursor is left at recNo 4, grid row 3.
    EXPECT_EQ(table().recNo(), first);
    EXPECT_EQ(grid()->currentIndex().row(), first - 1);
    // No call to the save procedure was logged, so nothing was sent.
    EXPECT_EQ(statementsWith(QStringLiteral("CVDoctorMedicationApply")), 0);
    EXPECT_EQ(count(), before);
}

TEST_F(MedicationApplyTest, SaveSendsOneRowElementPerRowAndASecondSaveCreatesNothingNew)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int before = count();
    addCompleteRow(QStringLiteral("利奈唑胺"), QStringLiteral("5"));
    const int rows = grid()->model()->rowCount();

    press("dxBarButton3");
    ASSERT_EQ(messages, QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(count(), before + 1);
    QString document;
    // The last execution-detail entry that names the save procedure is kept; it holds the XML the
    // save sent.
    for (const host::LogEntry& e : runtime->host().log().entries())
        if (e.title == QStringLiteral("执行详情") &&
            e.text.contains(QLatin1String("CVDoctorMedicationApply")))
            document = e.text;
    EXPECT_TRUE(document.contains(QLatin1String("Exec CVDoctorMedicationApply @Debug_XML")));
    EXPECT_GT(rows, 1);
    // The list has more than one row, yet exactly one row element is sent: only rows changed since
    // loading go out.
    EXPECT_EQ(document.count(QLatin1String("<Ie ")), 1) << "only the new row goes";
    EXPECT_TRUE(document.contains(QLatin1String("<Root SaveKey=\"")));
    EXPECT_TRUE(document.contains(QLatin1String("\"><VDZ1><Ie RecordID=\"1\"")));

    // The list came back with the new application's id; the cursor is on it.
    EXPECT_EQ(table().recNo(), table().recordCount());
    EXPECT_EQ(value(QStringLiteral("VDZ01")),
              QVariant(applicationId(QStringLiteral("VAA07 = 12 AND BBY01 = 9"))));

    // The second save button, with nothing changed since: nothing is sent,
    // and no success is shown for it.
    const int statements = statementsWith(QStringLiteral("CVDoctorMedicationApply"));
    // The second save action, with nothing changed since: no procedure call is logged and no
    // second box appears.
    form->dxBarManager1()->action(QStringLiteral("btn_Save"))->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(statementsWith(QStringLiteral("CVDoctorMedicationApply")), statements);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(count(QStringLiteral("VAA07 = 12 AND BBY01 = 9 AND VDZ09 = 5")), 1);
}

// The server committed, the answer was lost with the connection: the doctor
// is told the save failed, saves again, and the application exists once.
TEST_F(MedicationApplyTest, SavingAgainAfterTheConnectionDroppedCreatesNothingTwice)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int before = count();
    addCompleteRow(QStringLiteral("利奈唑胺"), QStringLiteral("5"));
    // The next commit succeeds on the server, but the connection is lost before the answer
    // arrives.
    dropConnectionAfterNextCommit();
    press("dxBarButton3");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存失败.")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("一般性网络错误")));
    // The row exists although the doctor was told the save failed.
    EXPECT_EQ(count(), before + 1); // committed all the same

    press("dxBarButton3");
    EXPECT_EQ(messages.value(1), QStringLiteral("保存成功！"));
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(count(QStringLiteral("VAA07 = 12 AND BBY01 = 9 AND VDZ09 = 5")), 1);
    // Both sends carried one key; the next save is a new one.
    QStringList keys;
    for (const host::LogEntry& e : runtime->host().log().entries()) {
        // The key is read as the 36 characters after `SaveKey="`, which is 9 characters long.
        const qsizetype at = e.text.indexOf(QLatin1String("SaveKey=\""));
        if (e.title == QStringLiteral("执行详情") && at >= 0)
            keys << e.text.mid(at + 9, 36);
    }
    ASSERT_EQ(keys.size(), 2);
    // Equal keys on the failed and the repeated send are what let the second save add no duplicate
    // row.
    EXPECT_EQ(keys[0], keys[1]);
    // After the successful save nothing is pending, so this press sends nothing and shows no box;
    // the count stays 2.
    press("dxBarButton3"); // nothing changed since: nothing is sent again
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(count(), before + 1);
}

// The database server ends the terminal's sessions while the doctor edits:
// the save fails as a lost connection and says so, the module reconnects on
// the next statement, and saving again creates the application once.
TEST_F(MedicationApplyTest, AfterTheServerEndedTheSessionTheNextSaveReconnects)
{
    if (!onServerDatabase())
        GTEST_SKIP() << "only a database server ends sessions";
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int before = count();
    addCompleteRow(QStringLiteral("利奈唑胺"), QStringLiteral("5"));
    // Sessions end before the save, so unlike the lost-answer test nothing is committed on the
    // first try.
    endServerSessions();

    press("dxBarButton3");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存失败."))) << messages[0].toStdString();
    // The host heard of the lost connection (ReportConnectionLost).
    const auto& progress = host().state().progress;
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](const host::ProgressCall& call) { return call.kind == 4; }));
    // The failed save committed nothing, so the count is unchanged.
    EXPECT_EQ(count(), before);

    // The next statement reconnects, and the retried save creates the application exactly once.
    press("dxBarButton3");
    EXPECT_EQ(messages.value(1), QStringLiteral("保存成功！"));
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(count(QStringLiteral("VAA07 = 12 AND BBY01 = 9 AND VDZ09 = 5")), 1);
}

TEST_F(MedicationApplyTest, ARefusedSaveShowsTheDatabaseMessageWithTheErrorIconAndChangesNothing)
{
    // User 1021 approves. The row is ticked in the form while another approver approves it
    // directly in the database.
    signInAs(1021);
    ASSERT_NE(open(), nullptr);
    const int pending = applicationId(QStringLiteral("VDZ17 = 0"));
    goToApplication(pending);
    clickCell(QStringLiteral("选择审批"));
    ASSERT_EQ(value(QStringLiteral("VDZ17")), QVariant(1));
    // Another approver was quicker.
    database().run(QStringLiteral("UPDATE VDZ1 SET VDZ17 = 1, BCE01A = 1004, BCE03A = '刘洋' "
                                  "WHERE VDZ01 = %1 RETURNING VDZ01")
                       .arg(pending));
    // A full table dump is taken before saving so that any change, in any column, shows up.
    const QStringList before = dumpApplications();

    press("dxBarButton3");
    // Exactly one box: the refusal, recorded with its caption and style.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("保存失败.")));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("不能再修改")))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(shown[0].style, 16);
    EXPECT_EQ(dumpApplications(), before);
}

// Approving needs the grant, and nobody approves an application of their own;
// who applied and who approved are set by the form, never typed.
TEST_F(MedicationApplyTest, OnlyAGrantedApproverTicksOthersApplicationsAndNoIdentityIsTyped)
{
    // The tick column counts as editable through the user-checkable flag, other columns through
    // the editable flag, so either flag makes a cell editable.
    const auto editable = [this](const QString& caption) {
        return bool(grid()->model()->flags(cell(caption)) & Qt::ItemIsEditable) ||
               bool(grid()->model()->flags(cell(caption)) & Qt::ItemIsUserCheckable);
    };
    // The director holds the grant: another doctor's row yes, his own row no.
    ASSERT_NE(open(), nullptr);
    goToApplication(applicationId(QStringLiteral("BCE01 <> 1001 AND VDZ17 = 0")));
    EXPECT_TRUE(editable(QStringLiteral("选择审批")));
    EXPECT_TRUE(editable(QStringLiteral("审批用药数量")));
    EXPECT_FALSE(editable(QStringLiteral("审批人ID")));
    EXPECT_FALSE(editable(QStringLiteral("审批人姓名")));
    // On the user's own application the tick column is not editable, and a click on it leaves
    // VDZ17 at 0.
    goToApplication(applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0")));
    EXPECT_FALSE(editable(QStringLiteral("选择审批")));
    clickCell(QStringLiteral("选择审批"));
    EXPECT_EQ(value(QStringLiteral("VDZ17")), QVariant(0));

    // Doctor 1002 holds the command but not the grant: the list shows, nothing edits.
    signInAs(1002);
    ASSERT_NE(open(), nullptr);
    ASSERT_GT(table().recordCount(), 0);
    // recNo counts from 1, hence row + 1. Every cell in every listed row must be read-only.
    for (int row = 0; row < table().recordCount(); ++row) {
        table().moveTo(row + 1);
        for (int column = 0; column < grid()->columnCount(); ++column)
            EXPECT_FALSE(editable(grid()->column(column)->caption()))
                << row << " " << grid()->column(column)->caption().toStdString();
    }

    // In application mode the applicant's identity and date are the form's.
    signInAs(1001);
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    navigate(GridNavigator::Button::Append);
    // Captions are given as UTF-16 literals and turned into QString for the lookup.
    for (const char16_t* caption : {u"申请医生ID", u"申请医生姓名", u"申请日期"})
        EXPECT_FALSE(editable(QString::fromUtf16(caption)));
    EXPECT_TRUE(editable(QStringLiteral("药品用量")));
}

// --- editing ----------------------------------------------------------------------

TEST_F(MedicationApplyTest, TickingMakesTheUserApproverOverAnotherAndClearingKeepsHim)
{
    signInAs(1021);
    const int pending = applicationId(QStringLiteral("VDZ17 = 0"));
    // Another approver is put on the pending row first, so the tick must visibly overwrite BCE01A.
    database().run(QStringLiteral("UPDATE VDZ1 SET BCE01A = 1004, BCE03A = '刘洋' "
                                  "WHERE VDZ01 = %1 RETURNING VDZ01")
                       .arg(pending));
    ASSERT_NE(open(), nullptr);
    goToApplication(pending);
    ASSERT_EQ(value(QStringLiteral("BCE01A")), QVariant(1004));

    // Ticking sets VDZ17 to 1 and makes the signed-in user the approver, id and name, and posts at
    // once.
    clickCell(QStringLiteral("选择审批"));
    EXPECT_EQ(value(QStringLiteral("VDZ17")), QVariant(1));
    EXPECT_EQ(value(QStringLiteral("BCE01A")), QVariant(1021));
    EXPECT_EQ(value(QStringLiteral("BCE03A")), QVariant(QStringLiteral("梁晨")));
    EXPECT_EQ(table().state(), MemTable::State::Browse) << "the box posts at once";

    // Unticking resets VDZ17 to 0 but leaves BCE01A as the user who ticked.
    clickCell(QStringLiteral("选择审批"));
    EXPECT_EQ(value(QStringLiteral("VDZ17")), QVariant(0));
    EXPECT_EQ(value(QStringLiteral("BCE01A")), QVariant(1021));
}

TEST_F(MedicationApplyTest, ADoseOfTwoAndAHalfIsTheApprovedQuantity)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    goToApplication(applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0")));
    // A dose of 2.5 is copied into the approved quantity (VDZ20), and the row is posted.
    enter(QStringLiteral("药品用量"), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(table().asFloat(QStringLiteral("VDZ18")), 2.5);
    EXPECT_DOUBLE_EQ(table().asFloat(QStringLiteral("VDZ20")), 2.5);
    EXPECT_EQ(table().state(), MemTable::State::Browse);
    EXPECT_EQ(cell(QStringLiteral("审批用药数量")).data().toString(), QStringLiteral("2.5"));
}

TEST_F(MedicationApplyTest, EditabilityOnAPendingRowDoesNotDependOnAnApprovedRowVisitedBefore)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const auto editable = [&](const char* caption) {
        return cell(QString::fromUtf8(caption)).flags().testFlag(Qt::ItemIsEditable);
    };
    const int pending = applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0"));
    const int approved = applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 1"));
    // Pending, approved, then pending again: the last visit must unlock the same columns as the
    // first. This shows editability is worked out per row, not kept from the approved row before
    // it.
    for (int id : {pending, approved, pending}) {
        goToApplication(id);
        const bool open = id == pending;
        for (const char* caption : {"备注", "药品用量", "药品", "申请用药天数"})
            EXPECT_EQ(editable(caption), open) << caption << " on " << id;
        // Approval columns stay read-only in application mode on every row.
        EXPECT_FALSE(editable("审批人ID"));
        EXPECT_FALSE(editable("审批用药数量"));
    }
}

// --- drug search ------------------------------------------------------------------

TEST_F(MedicationApplyTest, TheDrugSearchFindsByPartOfTheNameOrPinyinFromTheCellOrItsButton)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    struct Case {
        const char* typed;
        bool button;
        int drug;
        const char* name;
        const char* strength;
        const char* unit;
    };
    // The second case types pinyin with surrounding spaces and opens the search with the editor's
    // button rather than Enter.
    const Case cases[] = {
        {"培南", false, 4, "注射用美罗培南", "0.5g", "支"},
        {" LNZA ", true, 9, "利奈唑胺注射液", "600mg:300ml", "袋"},
    };
    answerSearch(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        navigate(GridNavigator::Button::Append);
        // Cleared per case, so each case must open exactly one search.
        searches.clear();
        if (c.button) {
            auto* edit = qobject_cast<widgets::ButtonLineEdit*>(
                typeInto(QStringLiteral("药品"), QString::fromUtf8(c.typed)));
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit->button(), Qt::LeftButton);
        } else {
            enter(QStringLiteral("药品"), QString::fromUtf8(c.typed));
        }
        // The search receives the typed text trimmed: " LNZA " arrives as "LNZA".
        EXPECT_EQ(searches, QStringList{QString::fromUtf8(c.typed).trimmed()});
        EXPECT_EQ(value(QStringLiteral("BBY01")), QVariant(c.drug));
        EXPECT_EQ(value(QStringLiteral("BBY05")), QVariant(QString::fromUtf8(c.name)));
        EXPECT_EQ(value(QStringLiteral("BBY06")), QVariant(QString::fromUtf8(c.strength)));
        EXPECT_EQ(value(QStringLiteral("VDZ19")), QVariant(QString::fromUtf8(c.unit)));
        // The editor stays open after the pick and shows the drug's name.
        EXPECT_EQ(grid()->editorText(), QString::fromUtf8(c.name));
        // Posting closes the row before the next case appends another.
        grid()->post();
    }
}

TEST_F(MedicationApplyTest, ASearchClosedWithoutAPickChangesNothing)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    goToApplication(applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0")));
    // Drug id, name, strength and unit are taken before searching, so all four must come back
    // unchanged.
    const QVariantList before = {value(QStringLiteral("BBY01")), value(QStringLiteral("BBY05")),
                                 value(QStringLiteral("BBY06")), value(QStringLiteral("VDZ19"))};
    answerSearch(false);
    enter(QStringLiteral("药品"), QStringLiteral("头孢"));
    // The search did open with the typed text; it was only closed without a pick.
    EXPECT_EQ(searches, QStringList{QStringLiteral("头孢")});
    const QVariantList after = {value(QStringLiteral("BBY01")), value(QStringLiteral("BBY05")),
                                value(QStringLiteral("BBY06")), value(QStringLiteral("VDZ19"))};
    EXPECT_EQ(after, before);
    EXPECT_EQ(cell(QStringLiteral("药品")).data().toString(), before[1].toString());
}

// --- deleting ---------------------------------------------------------------------

TEST_F(MedicationApplyTest, DeleteRefusesApprovedAndOtherDoctorsRows)
{
    ASSERT_NE(open(), nullptr);
    // The first delete targets another doctor's pending row. The second, after switching to own
    // approvals, targets an approved row. Both are refused with the same message.
    goToApplication(applicationId(QStringLiteral("BCE01 = 1002 AND VDZ17 = 0")));
    press("dxBarButton4");
    press("dxBarButton5");
    goToApplication(applicationId(QStringLiteral("BCE01A = 1001 AND VDZ17 = 1")));
    const int rows = table().recordCount();
    press("dxBarButton4");
    EXPECT_EQ(messages, QStringList(2, QStringLiteral("审核状态不允许删除！")));
    EXPECT_EQ(table().recordCount(), rows);
    // No DELETE statement is logged for either refusal.
    EXPECT_EQ(statementsWith(QStringLiteral("DELETE FROM VDZ1")), 0);
}

TEST_F(MedicationApplyTest, DeleteRemovesTheApplicantsPendingRowAndANeverSavedRowWithoutAScript)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int id = applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0"));
    const int rows = table().recordCount();
    goToApplication(id);
    press("dxBarButton4");
    // Deleting the user's own pending row shows no box, runs one DELETE for that id and removes it
    // from the list.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(count(QStringLiteral("VDZ01 = %1").arg(id)), 0);
    EXPECT_EQ(statementsWith(QStringLiteral("DELETE FROM VDZ1 WHERE VDZ01 = %1").arg(id)), 1);
    EXPECT_EQ(table().recordCount(), rows - 1);
    EXPECT_FALSE(table().locate(QStringLiteral("VDZ01"), id));

    // A row that never reached the database leaves the grid only; posted or not.
    const int applications = count();
    // A new row is deleted once after posting through the navigator and once while still being
    // inserted. Both leave the grid at rows - 1, since the earlier delete already removed one row.
    for (bool posted : {true, false}) {
        navigate(GridNavigator::Button::Append);
        if (posted)
            navigate(GridNavigator::Button::Post);
        press("dxBarButton4");
        EXPECT_EQ(grid()->model()->rowCount(), rows - 1) << posted;
    }
    // Still one DELETE in the log and an unchanged table count: never-saved rows reach no
    // statement.
    EXPECT_EQ(statementsWith(QStringLiteral("DELETE FROM VDZ1")), 1);
    EXPECT_EQ(count(), applications);
    EXPECT_TRUE(messages.isEmpty());
}

// Approved by someone after the doctor loaded the list: the delete script
// matches no row, and the doctor is told instead of seeing the row vanish.
TEST_F(MedicationApplyTest, ADeleteThatDeletesNothingIsToldAndTheListReloads)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    const int id = applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0"));
    // The application is approved behind the form's back, so the form still shows it as pending.
    database().run(QStringLiteral("UPDATE VDZ1 SET VDZ17 = 1, BCE01A = 1021, BCE03A = '梁晨' "
                                  "WHERE VDZ01 = %1 RETURNING VDZ01")
                       .arg(id));
    goToApplication(id);
    ASSERT_EQ(value(QStringLiteral("VDZ17")), QVariant(0)); // as loaded
    press("dxBarButton4");
    // The delete matched nothing; the doctor is told and the row is kept.
    EXPECT_EQ(messages, QStringList{QStringLiteral("该申请已被他人修改或删除，请刷新后重试。")});
    EXPECT_EQ(count(QStringLiteral("VDZ01 = %1").arg(id)), 1);
    ASSERT_TRUE(table().locate(QStringLiteral("VDZ01"), id)) << "still listed, as reloaded";
    // After the reload the row shows as approved.
    EXPECT_EQ(value(QStringLiteral("VDZ17")), QVariant(1));
}

// An approver's save sends the rows changed in the window only: a doctor's
// newer remark on another row is not put back to what the approver loaded.
TEST_F(MedicationApplyTest, AnApproversSaveLeavesRowsHeDidNotChangeAsTheDatabaseHasThem)
{
    signInAs(1021);
    ASSERT_NE(open(), nullptr);
    ASSERT_GE(table().recordCount(), 2);
    table().first();
    const QVariant ticked = value(QStringLiteral("VDZ01"));
    table().next();
    const QVariant other = value(QStringLiteral("VDZ01"));
    const QString remark = QStringLiteral("补充：患者对青霉素过敏");
    // Another row's remark is changed in the database after the approver loaded the list.
    database().run(QStringLiteral("UPDATE VDZ1 SET VDZ16 = '%1' WHERE VDZ01 = %2 RETURNING VDZ01")
                       .arg(remark)
                       .arg(other.toInt()));

    goToApplication(ticked.toInt());
    clickCell(QStringLiteral("选择审批"));
    // One row is ticked and given an approved quantity of 10; no other row is touched in the
    // window.
    enter(QStringLiteral("审批用药数量"), QStringLiteral("10"));
    press("dxBarButton3");
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT VDZ17 FROM VDZ1 WHERE VDZ01 = %1").arg(ticked.toInt()))
                  .toInt(),
              1);
    // The other row still has the newer remark, because the save sent only the changed row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VDZ16 FROM VDZ1 WHERE VDZ01 = %1").arg(other.toInt()))
                  .toString(),
              remark);
}

// A dose the money column cannot hold is refused as typed, never rounded.
TEST_F(MedicationApplyTest, ADoseFinerThanTheColumnHoldsIsRefusedAsTyped)
{
    ASSERT_NE(open(kApplicationLaunch), nullptr);
    goToApplication(applicationId(QStringLiteral("BCE01 = 1001 AND VDZ17 = 0")));
    const QVariant before = value(QStringLiteral("VDZ18"));
    QStringList errors;
    // The form is the connection's context, so the slot goes when the form is deleted.
    QObject::connect(grid(), &widgets::DataGrid::dataError, form,
                     [&errors](const QString& message) { errors << message; });
    // 0.12345 has five decimal places, one more than the column holds. It is refused with the
    // message as typed, and VDZ18 keeps its old value.
    enter(QStringLiteral("药品用量"), QStringLiteral("0.12345"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("药品用量最多保留4位小数。")});
    EXPECT_EQ(value(QStringLiteral("VDZ18")), before);
}

// --- how it looks -------------------------------------------------------------------

TEST_F(MedicationApplyTest, ScreenshotsOfBothModes)
{
    // The directory comes from a build-time definition and is created if missing.
    const QString directory = QStringLiteral(CV_SCREENSHOT_DIR);
    QDir().mkpath(directory);
    for (const auto& [name, text] : {std::pair{QStringLiteral("application"), kApplicationLaunch},
                                     std::pair{QStringLiteral("approval"), QString()}}) {
        ASSERT_NE(open(text), nullptr);
        // Application mode gets one complete new row, so its screenshot shows an edited row.
        if (!text.isEmpty())
            addCompleteRow(QStringLiteral("培南"), QStringLiteral("7"));
        // A fixed window size and a flush of posted layout events make screenshots comparable
        // between runs.
        form->setWindowState(Qt::WindowNoState);
        form->resize(1100, 742);
        QCoreApplication::sendPostedEvents();
        // Scrolled fully left before the first shot.
        grid()->horizontalScrollBar()->setValue(0);
        const QString file = QDir(directory).filePath(
            cv::test::screenshotName(QStringLiteral("medication-apply-%1.png").arg(name)));
        EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
        // Scrolled to the approval fields, the patient and the drug stay in view.
        grid()->scrollTo(cell(QStringLiteral("审批用药数量")));
        EXPECT_GT(grid()->horizontalScrollBar()->value(), 0);
        QTableView* frozen = grid()->frozenView();
        ASSERT_NE(frozen, nullptr);
        EXPECT_TRUE(frozen->isVisible());
        // The frozen view keeps the patient and drug columns inside its viewport while the grid is
        // scrolled right.
        for (const QString& caption : {QStringLiteral("患者"), QStringLiteral("药品")}) {
            const QRect fixed = frozen->visualRect(cell(caption));
            EXPECT_TRUE(frozen->viewport()->rect().contains(fixed)) << caption.toStdString();
        }
        const QRect quantity = grid()->visualRect(cell(QStringLiteral("审批用药数量")));
        // The approved-quantity cell starts right of the frozen part and ends inside the grid's
        // viewport, so it is fully visible.
        EXPECT_GE(quantity.left(), frozen->width());
        EXPECT_LE(quantity.right(), grid()->viewport()->width());
        const QString scrolled = QDir(directory).filePath(
            cv::test::screenshotName(QStringLiteral("medication-apply-%1-scrolled.png").arg(name)));
        EXPECT_TRUE(form->grab().save(scrolled)) << scrolled.toStdString();
        // Every caption fits its column.
        const QFontMetrics metrics(grid()->horizontalHeader()->font());
        for (int i = 0; i < grid()->columnCount(); ++i) {
            if (grid()->isColumnHidden(i))
                continue;
            // Each visible column is at least its caption's text width plus 8 pixels; hidden
            // columns are skipped.
            EXPECT_GE(grid()->columnWidth(i),
                      metrics.horizontalAdvance(grid()->column(i)->caption()) + 8)
                << grid()->column(i)->caption().toStdString();
        }
        // Closed and flushed so the next mode opens a new form.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace cv::test
