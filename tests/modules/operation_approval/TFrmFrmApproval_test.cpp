// The approval dialog driven as an approver completes an application,
// offscreen, on a fresh demo database: categories, new rows, the three
// searches, confirming and a refused confirmation.
#include "ApprovalFixture.h"

#include "operation_approval/ApprovalStore.h"

#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DBEditors.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QToolButton>

namespace cv::test {
namespace {

using modules::TFrmFrmApproval;

// Tests drive the approval dialog on the fixture's demo data. After the base setup,
// pickFirstSearchRow runs before every test body, and tests that open a search rely on it unless
// they install their own searchChooser.
class ApprovalDialogTest : public ApprovalFixture {
protected:
    void SetUp() override
    {
        ApprovalFixture::SetUp();
        pickFirstSearchRow();
    }

    // Opens the cell's editor as a double click does and answers it.
    static QWidget* editCell(Grid* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->setFocus();
        grid->setCurrentIndex(index);
        grid->edit(index);
        // The editor is taken as the first visible direct child of the grid's viewport. When edit
        // opened none, a failure is recorded and null is returned.
        for (QWidget* editor : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (editor->isVisible())
                return editor;
        ADD_FAILURE() << "no cell editor";
        return nullptr;
    }
    // Types text as an input method commits it (Chinese included) and
    // presses Enter, which stores the text once the event loop runs.
    static void typeAndCommit(QWidget* editor, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(editor, &commit);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    static void clickEditorButton(QWidget* editor)
    {
        auto* edit = qobject_cast<widgets::ButtonLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        edit->button()->click();
    }
    // Opens column 0's editor as a combo box and finds the code's row in that column's lookup.
    // That index must match the combo's item order. The helper then selects it as a user would:
    // select, activate, press Enter, and let queued events run.
    static void chooseCategory(Grid* items, int row, const QString& code)
    {
        auto* combo = qobject_cast<QComboBox*>(editCell(items, row, 0));
        ASSERT_NE(combo, nullptr);
        const int index = items->column(0)->lookup().rowOf(code);
        ASSERT_GE(index, 0) << code.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand.
        emit combo->activated(index);
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Reads the stored field value of a table row rather than the grid's shown text.
    static QVariant cell(const Grid* grid, int row, const char* field)
    {
        const MemTable& table = *grid->table();
        return table.valueAt(row, table.fieldIndex(QString::fromLatin1(field)));
    }
    // Dumps the application and its operations (VAF01A), its items, and every VEI1 row. Comparing
    // dumps taken before and after a confirmation shows whether anything was written.
    QStringList approvalRows(int application)
    {
        return dump(QStringLiteral(
                        "SELECT * FROM VAF1 WHERE VAF01 = %1 OR VAF01A = %1 ORDER BY VAF01")
                        .arg(application)) +
               dump(QStringLiteral("SELECT * FROM VEJ1 WHERE VAF01 = %1 ORDER BY VEJ01")
                        .arg(application)) +
               dump(QStringLiteral("SELECT * FROM VEI1 ORDER BY VEI01"));
    }
    // The document the last call of the procedure received, from the host log.
    QString sentDocument()
    {
        QString xml;
        // The whole log is scanned and the last matching entry wins. The XML is cut from after
        // "SET @Debug_XML = '" up to the first quote followed by CRLF. The result is empty when no
        // entry matched.
        for (const auto& entry : host().log().entries())
            if (entry.title == QStringLiteral("执行详情") &&
                entry.text.contains(QStringLiteral("Exec CVOperationApproval")))
                xml = entry.text.section(QStringLiteral("SET @Debug_XML = '"), 1)
                          .section(QStringLiteral("'\r\n"), 0, 0);
        return xml;
    }
};

TEST_F(ApprovalDialogTest, ShowsTheApplicationWithNumberedAssistantsOrNothingInAnUnknownMode)
{
    const int application = pendingApplication();
    auto dialog = openDialog(application);
    EXPECT_EQ(child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit1")->text(),
              QStringLiteral("直肠前切除术(Dixon术)"));
    EXPECT_EQ(child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit2")->text(),
              QStringLiteral("术前肠道准备，备血800ml"));
    EXPECT_FALSE(child<widgets::DBCheckBox>(dialog.get(), "cxDBCheckBox1")->isChecked());
    EXPECT_EQ(child<widgets::DBDateTimeEdit>(dialog.get(), "cxDBDateEdit1")->dateTime(),
              scalar(QStringLiteral("SELECT VAF14 FROM VAF1 WHERE VAF01 = %1").arg(application))
                  .toDateTime());
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    // The stored "02" assistants are shown numbered "021".."023", and row 1 shows the name of its
    // category rather than its code.
    EXPECT_EQ(values(items, "ACE01").mid(0, 4), (QStringList{"01", "021", "022", "023"}));
    EXPECT_EQ(shownTexts(items, 0).at(1), QStringLiteral("第一助手"));
    EXPECT_EQ(values(grid(dialog.get(), "cxGridDBTableView2"), "BCK03B"),
              (QStringList{"麻醉科", "手术室"}));

    // Mode 3 is neither pending nor approved. Both grids stay closed and the operation text is
    // disabled.
    auto unknown = openDialog(application, 3);
    for (const char* name : {"cxGridDBTableView1", "cxGridDBTableView2"})
        EXPECT_FALSE(grid(unknown.get(), name)->table()->active()) << name;
    EXPECT_FALSE(child<widgets::DBTextEdit>(unknown.get(), "cxDBTextEdit1")->isEnabled());
}

TEST_F(ApprovalDialogTest, ACategoryEmptiesTheItemForStaffAndNamesItOtherwise)
{
    auto dialog = openDialog(pendingApplication());
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    const int row = rowOf(items, "ACE01", QStringLiteral("03"));
    ASSERT_GE(row, 0);
    chooseCategory(items, row, QStringLiteral("06"));
    EXPECT_EQ(cell(items, row, "ACE01").toString(), QStringLiteral("06"));
    EXPECT_EQ(cell(items, row, "BCE02").toString(), QStringLiteral("手术体位"));
    // Unlike ApplyCategory on its own, the dialog posts the row after applying the category, so
    // the state check below holds after both picks.
    chooseCategory(items, row, QStringLiteral("01"));
    EXPECT_EQ(cell(items, row, "ACE01").toString(), QStringLiteral("01"));
    EXPECT_EQ(cell(items, row, "BCE02").toString(), QString());
    EXPECT_EQ(items->table()->state(), MemTable::State::Browse); // posted at once
}

TEST_F(ApprovalDialogTest, NewRowsStartWithTheirDefaults)
{
    const int application = pendingApplication();
    auto dialog = openDialog(application);
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    items->setFocus();
    items->setCurrentIndex(items->model()->index(0, 2));
    // Insert on the items grid opens a new record, which must already carry the item defaults.
    QTest::keyClick(items, Qt::Key_Insert);
    const MemTable& item = *items->table();
    ASSERT_EQ(item.state(), MemTable::State::Insert);
    EXPECT_EQ(item.asString(QStringLiteral("ACE01")), QStringLiteral("--"));
    EXPECT_EQ(item.value(QStringLiteral("BCE01")), QVariant(0));
    EXPECT_EQ(item.asInteger(QStringLiteral("VAF01")), application);

    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    operations->setFocus();
    operations->setCurrentIndex(operations->model()->index(operations->model()->rowCount() - 1, 0));
    // Down from the last operation row is what puts the table into insert state here. The values
    // 11, 11 and 2 come from the loaded header.
    QTest::keyClick(operations, Qt::Key_Down);
    const MemTable& operation = *operations->table();
    ASSERT_EQ(operation.state(), MemTable::State::Insert);
    EXPECT_EQ(operation.value(QStringLiteral("VAF01")), QVariant(0));
    EXPECT_EQ(operation.asInteger(QStringLiteral("VAF01A")), application);
    EXPECT_EQ(operation.asInteger(QStringLiteral("VAA01")), 11);
    EXPECT_EQ(operation.asInteger(QStringLiteral("VAF06")), 11);
    EXPECT_EQ(operation.asInteger(QStringLiteral("VAF04")), 2);
}

TEST_F(ApprovalDialogTest, TypedAndPickedValuesOpenTheSearchesAndLandInTheirRows)
{
    auto dialog = openDialog(pendingApplication());
    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    operations->setFocus();
    operations->setCurrentIndex(operations->model()->index(1, 0));
    QTest::keyClick(operations, Qt::Key_Down);
    // The added row is the last one, the one that Down appended.
    const int added = operations->model()->rowCount() - 1;

    // Committing typed text opens the operation search with no first values and the quoted pattern
    // plus 'S' as second values. The first found row then fills VAF22 and BBX01.
    typeAndCommit(editCell(operations, added, 0), QStringLiteral("阑尾"));
    const host::ServiceContext::SearchRequest search = services().lastSearch;
    EXPECT_EQ(search.script, 16953);
    EXPECT_EQ(search.text, QStringLiteral("阑尾"));
    EXPECT_TRUE(search.firstValues.empty());
    EXPECT_EQ(search.secondValues,
              (std::vector<QVariant>{QStringLiteral("'阑尾%'"), QStringLiteral("S")}));
    EXPECT_EQ(cell(operations, added, "VAF22").toString(), QStringLiteral("腹腔镜下阑尾切除术"));
    EXPECT_EQ(cell(operations, added, "BBX01").toInt(), 1);

    // The department search opens from the editor's button with the typed text. Its result fills
    // BCK01B and the department name, posts the row and moves the focus out of the grid.
    QWidget* department = editCell(operations, added, 1);
    static_cast<QLineEdit*>(department)->setText(QStringLiteral("麻醉"));
    clickEditorButton(department);
    EXPECT_EQ(services().lastSearch.script, 130);
    EXPECT_EQ(services().lastSearch.text, QStringLiteral("麻醉"));
    EXPECT_EQ(cell(operations, added, "BCK01B").toInt(), 31);
    EXPECT_EQ(cell(operations, added, "BCK03B").toString(), QStringLiteral("麻醉科"));
    EXPECT_EQ(operations->table()->state(), MemTable::State::Browse);
    EXPECT_FALSE(operations->isAncestorOf(QApplication::focusWidget())); // focus moved on

    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    const int assistant = rowOf(items, "ACE01", QStringLiteral("023"));
    QWidget* staff = editCell(items, assistant, 1);
    // The surrounding spaces are trimmed both in the search text and in the editor afterwards. The
    // staff result fills BCE01, BCE02 and BCE03 but leaves the row unposted.
    static_cast<QLineEdit*>(staff)->setText(QStringLiteral(" 1022 "));
    clickEditorButton(staff);
    EXPECT_EQ(services().lastSearch.script, 828);
    EXPECT_EQ(services().lastSearch.text, QStringLiteral("1022"));
    EXPECT_EQ(items->table()->state(), MemTable::State::Edit); // left for the user to post
    EXPECT_EQ(cell(items, assistant, "BCE01").toInt(), 1022);
    EXPECT_EQ(cell(items, assistant, "BCE02").toString(), QStringLiteral("1022"));
    EXPECT_EQ(cell(items, assistant, "BCE03").toString(), QStringLiteral("谢宇"));
    EXPECT_EQ(static_cast<QLineEdit*>(staff)->text(), QStringLiteral("1022"));
}

// A search window takes the focus from the cell editor, which stores the
// typed text as it closes: that opens no second search.
TEST_F(ApprovalDialogTest, ASearchWindowTakingTheFocusOpensOnce)
{
    int searches = 0;
    services().searchChooser = [&](host::SearchDialog& dialog) {
        ++searches;
        // Clearing the focus, as a real search window does, makes the editor store its text. That
        // path must not start a second search, so the counter must end at 1.
        if (QWidget* editor = QApplication::focusWidget())
            editor->clearFocus();
        dialog.setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    auto dialog = openDialog(pendingApplication());
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    const int assistant = rowOf(items, "ACE01", QStringLiteral("023"));
    QWidget* staff = editCell(items, assistant, 1);
    ASSERT_TRUE(staff->hasFocus());
    static_cast<QLineEdit*>(staff)->setText(QStringLiteral("1022"));
    clickEditorButton(staff);
    QApplication::processEvents();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(cell(items, assistant, "BCE03").toString(), QStringLiteral("谢宇"));
}

TEST_F(ApprovalDialogTest, AConfirmedApprovalLandsInTheDatabaseAndClosesTheDialog)
{
    const int application = pendingApplication();
    auto dialog = openDialog(application);
    auto* instruction = child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit2");
    instruction->setFocus();
    // selectAll before typing makes the new text replace the whole instruction.
    instruction->selectAll();
    QTest::keyClicks(instruction, "NPO 8h");
    child<widgets::DBCheckBox>(dialog.get(), "cxDBCheckBox1")->click();
    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    operations->setFocus();
    operations->setCurrentIndex(operations->model()->index(1, 0));
    QTest::keyClick(operations, Qt::Key_Down);
    // Row 2 is the row that Down appended after the two loaded operations.
    typeAndCommit(editCell(operations, 2, 0), QStringLiteral("前哨"));

    // dxBarButton7 confirms the approval. The dialog must close as accepted, and the application,
    // approver, operations and items must all be in the database.
    action(dialog.get(), "dxBarButton7")->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dump(QStringLiteral("SELECT VAF10, VAF23, VAF35 FROM VAF1 WHERE VAF01 = %1")
                       .arg(application)),
              QStringList{QStringLiteral("2|NPO 8h|1")});
    EXPECT_EQ(
        dump(QStringLiteral("SELECT BCE01, BCE03 FROM VEI1 WHERE VAF01 = %1").arg(application)),
        QStringList{QStringLiteral("1001|张伟")});
    EXPECT_EQ(
        dump(QStringLiteral("SELECT VAF22, BCK01B, VAF10 FROM VAF1 WHERE VAF01A = %1 "
                            "ORDER BY VAF01")
                 .arg(application)),
        (QStringList{"全身麻醉(气管插管)|31|2", "肠粘连松解术|32|2", "前哨淋巴结活检术|<null>|2"}));
    EXPECT_EQ(dump(QStringLiteral("SELECT ACE01 FROM VEJ1 WHERE VAF01 = %1 ORDER BY VEJ02")
                       .arg(application))
                  .mid(0, 4),
              (QStringList{"01", "021", "022", "023"}));
}

// The approval committed but its answer was lost with the connection: the
// dialog stays open, the approver confirms again, and the operation added in
// the dialog exists once.
TEST_F(ApprovalDialogTest, ConfirmingAgainAfterTheConnectionDroppedAddsNothingTwice)
{
    const int application = pendingApplication();
    auto dialog = openDialog(application);
    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    operations->setFocus();
    operations->setCurrentIndex(operations->model()->index(1, 0));
    QTest::keyClick(operations, Qt::Key_Down);
    typeAndCommit(editCell(operations, 2, 0), QStringLiteral("前哨"));
    const QString count =
        QStringLiteral("SELECT count(*) FROM VAF1 WHERE VAF01A = %1").arg(application);
    const int before = scalar(count).toInt();

    QStringList shown;
    // Each message box shown is recorded and answered with its default, so no box blocks the test.
    ui::TMsgBoxEx::ScopedAutoAnswer answer([&](ui::TMsgBoxEx& box) {
        shown << box.MessageText();
        ui::TMsgBoxEx::AnswerWithDefault(box);
    });
    // The next commit succeeds but its answer is lost, so the first confirmation reports a save
    // failure although the row count already grew by one.
    dropConnectionAfterNextCommit();
    action(dialog.get(), "dxBarButton7")->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("保存失败."))) << shown[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(scalar(count).toInt(), before + 1); // committed all the same
    const QString first = sentDocument();

    // The retry shows no new message and closes the dialog. It resends the identical document,
    // SaveKey attribute included, and the count stays at one more than before.
    action(dialog.get(), "dxBarButton7")->trigger();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(scalar(count).toInt(), before + 1);
    EXPECT_EQ(sentDocument(), first) << "the same document with the same key";
    EXPECT_TRUE(first.startsWith(QStringLiteral("<Root SaveKey=\""))) << first.toStdString();
}

TEST_F(ApprovalDialogTest, ConfirmingWithoutItemsSendsAnEmptyItemList)
{
    const int application = pendingApplication();
    auto dialog = openDialog(application);
    Grid* items = grid(dialog.get(), "cxGridDBTableView1");
    items->setFocus();
    items->setCurrentIndex(items->model()->index(0, 2));
    // Ctrl+Delete removes the current item, repeated until the table is empty.
    while (items->table()->recordCount() > 0)
        QTest::keyClick(items, Qt::Key_Delete, Qt::ControlModifier);
    // Clearing the log means sentDocument can only find this confirmation's document, or nothing,
    // never an earlier one.
    host().state().log.clear();
    action(dialog.get(), "dxBarButton7")->trigger();
    const QString xml = sentDocument();
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<Param><Ie UserID=\"1001\" UserName=\"张伟\"/></Param>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("</VEI1><VEJ1/><VEK1>"))) << xml.toStdString();
    EXPECT_FALSE(dialog->isVisible());
    // The application's stored items are removed as well, not just left out of the document.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VEJ1 WHERE VAF01 = %1").arg(application))
                  .toInt(),
              0);
}

TEST_F(ApprovalDialogTest, ARefusedApprovalKeepsTheDialogWithItsEditsAndTheDatabase)
{
    struct Case {
        const char* name;
        std::function<void(int, Grid*)> meanwhile;
        const char* message;
    };
    // Each case changes something between loading and confirming: another approval row, an unknown
    // staff key, a changed operation, or a deleted application. Each must yield the given text
    // inside the failure message.
    const Case cases[] = {
        {"approved meanwhile",
         [this](int application, Grid*) {
             exec(QStringLiteral("INSERT INTO VEI1 (VAF01, BCE01, BCE03, VEI04) "
                                 "VALUES (%1, 1021, '梁晨', datetime('now'))")
                      .arg(application));
         },
         "该手术申请已由梁晨审批，不能再次审批"},
        {"unknown staff",
         [](int, Grid* items) {
             MemTable& table = *items->table();
             // The record moved to with moveTo(3) is the one the expected message reports as row
             // 3.
             table.moveTo(3);
             table.edit();
             table.setValue(QStringLiteral("BCE01"), 999999);
             table.post();
         },
         "手术申请单第3行人员不存在（BCE01=999999）"},
        // The applicant changed the operation after the dialog loaded it.
        {"changed meanwhile",
         [this](int application, Grid*) {
             // The application's BBX01 is set to the smallest 'S' entry that differs from its
             // current value. IS DISTINCT FROM also covers a null current value.
             exec(QStringLiteral("UPDATE VAF1 SET BBX01 = (SELECT min(b.BBX01) FROM BBX1 b "
                                 "WHERE b.BDA01 = 'S' AND b.BBX01 IS DISTINCT FROM VAF1.BBX01) "
                                 "WHERE VAF01 = %1")
                      .arg(application));
         },
         "修改，请刷新后重试"},
        {"withdrawn",
         [this](int application, Grid*) {
             // Removes the application together with its operations.
             exec(QStringLiteral("DELETE FROM VAF1 WHERE VAF01 = %1 OR VAF01A = %1")
                      .arg(application));
         },
         "手术申请不存在或已被删除"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case signs in, takes a pending application and opens its own dialog.
        signIn(1001);
        const int application = pendingApplication();
        auto dialog = openDialog(application);
        auto* operation = child<widgets::DBTextEdit>(dialog.get(), "cxDBTextEdit1");
        operation->setFocus();
        // The cursor goes to the end without selecting, so "+" is appended to the text and the
        // edit can be checked as kept afterwards.
        operation->end(false);
        QTest::keyClicks(operation, "+");
        c.meanwhile(application, grid(dialog.get(), "cxGridDBTableView1"));
        // The snapshot is taken after the outside change, so only the confirmation's own effect is
        // compared.
        const QStringList before = approvalRows(application);

        QStringList shown;
        ui::TMsgBoxEx::ScopedAutoAnswer answer([&](ui::TMsgBoxEx& box) {
            shown << box.windowTitle() << box.MessageText() << QString::number(box.Style());
            ui::TMsgBoxEx::AnswerWithDefault(box);
        });
        action(dialog.get(), "dxBarButton7")->trigger();
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0], QStringLiteral("提示"));
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("保存失败.手术审批失败：")))
            << shown[1].toStdString();
        EXPECT_TRUE(shown[1].contains(QString::fromUtf8(c.message))) << shown[1].toStdString();
        // Every refusal must show the same title, the failure prefix and style 16.
        EXPECT_EQ(shown[2], QStringLiteral("16"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(operation->text(), QStringLiteral("直肠前切除术(Dixon术)+"));
        EXPECT_EQ(approvalRows(application), before);
    }
}

TEST_F(ApprovalDialogTest, Screenshot)
{
    // Captures the dialog after an operation found by search has been added in a new row.
    auto dialog = openDialog(pendingApplication());
    Grid* operations = grid(dialog.get(), "cxGridDBTableView2");
    operations->setFocus();
    operations->setCurrentIndex(operations->model()->index(1, 0));
    QTest::keyClick(operations, Qt::Key_Down);
    typeAndCommit(editCell(operations, 2, 0), QStringLiteral("阑尾"));
    saveScreenshot(dialog.get(), QStringLiteral("operation_approval_dialog.png"));
}

} // namespace
} // namespace cv::test
