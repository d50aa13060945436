// The operation approval list driven as an approver uses it, offscreen, on a
// fresh demo database: the lists of both tabs, the details of a clicked
// application, approving through the dialog, and printing.
#include "common/AccessibleWalk.h"
#include "ApprovalFixture.h"

#include "operation_approval/ApprovalStore.h"

#include "host/services/ReportDesignDialog.h"
#include "host/services/ReportPreviewDialog.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace cv::test {
namespace {

using modules::TFrmFrmApproval;
using modules::TFrmOperationApproval;
namespace approval = modules::approval;

class OperationApprovalListTest : public ApprovalFixture {
protected:
    // The department's applications of a mode in the default range, as the
    // database holds them.
    QStringList expectedApplications(bool approved)
    {
        // The range is an SQL fragment put in at %1: from three days before today to one day
        // after, both in local time. It ends a day late because the form hands its end date to the
        // template plus one day, as TheDatesReachTheTemplateAsQuotedLiterals checks (an end of 3
        // May arrives as 2024-05-04).
        const QString range = QStringLiteral(
            "BETWEEN date('now', 'localtime', '-3 days') AND date('now', 'localtime', '+1 days')");
        // The modes differ in more than VAF10: approved rows (VAF10 = 2) need a joined VEI1 row
        // and are dated by its VEI04, while pending rows (VAF10 = 1, BDA01 = 'S') are dated by
        // their own VAF14. Both keep only BCK01C = 11 and rows without a VAF01A.
        const QString sql =
            approved ? QStringLiteral("SELECT a.VAF01 FROM VAF1 a JOIN VEI1 e ON e.VAF01 = a.VAF01 "
                                      "WHERE a.BCK01C = 11 AND a.VAF10 = 2 AND a.VAF01A IS NULL "
                                      "AND e.VEI04 %1 ORDER BY a.VAF01")
                     : QStringLiteral("SELECT VAF01 FROM VAF1 WHERE BCK01C = 11 AND VAF10 = 1 "
                                      "AND BDA01 = 'S' AND VAF01A IS NULL AND VAF14 %1 "
                                      "ORDER BY VAF01");
        return dump(sql.arg(range));
    }
    // Orders by the numeric value, so "9" comes before "10" as in the database's ORDER BY VAF01; a
    // plain string sort would put "10" first and the comparison would fail. The list is taken by
    // value, so the caller's copy keeps its order.
    static QStringList sorted(QStringList list)
    {
        std::sort(list.begin(), list.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return list;
    }
    // Clicks the centre of the tab's rectangle on the bar, so the change goes through the mouse
    // handling a user triggers rather than through setCurrentIndex; the tests use tab 0 for
    // pending and 1 for approved.
    void clickTab(TFrmOperationApproval* form, int tab)
    {
        auto* tabs = child<QTabWidget>(form, "cxPageControl1");
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                          tabs->tabBar()->tabRect(tab).center());
    }
    // The bottom grids show the items of the focused application, or nothing.
    void expectDetailsOfFocusedRow(TFrmOperationApproval* form)
    {
        // The upper grid's table holds the applications, the lower one the items of one of them.
        const MemTable& list = *grid(form, "cxGrid1DBTableView1")->table();
        const MemTable* items = grid(form, "cxGrid2DBTableView1")->table();
        // An inactive table or recNo 0 counts as no focused row; the item grid must then be
        // inactive or empty.
        if (!list.active() || list.recNo() == 0) {
            EXPECT_FALSE(items->active() && items->recordCount() > 0);
            return;
        }
        // Every item row must carry the focused VAF01 and the count must equal the VEJ1 rows for
        // it, so leftover items of an earlier row fail either check.
        const QString focused = list.asString(QStringLiteral("VAF01"));
        ASSERT_TRUE(items->active());
        for (const QString& owner : values(*items, QStringLiteral("VAF01")))
            EXPECT_EQ(owner, focused);
        EXPECT_EQ(
            items->recordCount(),
            scalar(QStringLiteral("SELECT count(*) FROM VEJ1 WHERE VAF01 = ") + focused).toInt());
    }
    // Locates the row whose VAF01 equals the application and clicks one of its cells, so the focus
    // moves the way a user's click moves it.
    void clickApplication(TFrmOperationApproval* form, int application)
    {
        Grid* list = grid(form, "cxGrid1DBTableView1");
        clickCell(list, rowOf(list, "VAF01", application));
    }
    // pdftotext writes the text to standard output when given "-" as its output file; the wait is
    // up to 30000 ms. If the tool is absent or slow, the EXPECT fails and the returned text is
    // empty, so later contains checks fail too.
    static QString pdfText(const QString& path)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

TEST_F(OperationApprovalListTest, OpensOnThePendingListOfTheLastThreeDaysAlsoAfterTheApprovedTab)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    // Each tab has its own date pair; both start three days back and end today.
    const QDate today = QDate::currentDate();
    for (const char* from : {"cxDateEdit1", "cxDateEdit3"})
        EXPECT_EQ(child<QDateEdit>(form, from)->date(), today.addDays(-3)) << from;
    for (const char* to : {"cxDateEdit2", "cxDateEdit4"})
        EXPECT_EQ(child<QDateEdit>(form, to)->date(), today) << to;
    Grid* list = grid(form, "cxGrid1DBTableView1");
    // The mode is read without the form: it lives outside the window, which the check after close
    // relies on.
    EXPECT_EQ(approval::ApprovalMode(), approval::ModePending);
    EXPECT_EQ(sorted(values(list, "VAF01")), expectedApplications(false));
    // The fixture's pending application must lie in the default range, or the tests that click it
    // find no row.
    EXPECT_TRUE(values(list, "VAF01").contains(QString::number(pendingApplication())));
    auto* formats = child<widgets::BarImageCombo>(form, "RecipeList");
    // Two formats are offered and format 1 is preselected; the form's PrintFormatId agrees with
    // the combo.
    EXPECT_EQ(formats->count(), 2);
    EXPECT_EQ(formats->editValue().toInt(), 1);
    EXPECT_EQ(form->PrintFormatId(), 1);

    clickTab(form, 1);
    EXPECT_EQ(approval::ApprovalMode(), approval::ModeApproved);
    EXPECT_EQ(sorted(values(list, "VAF01")), expectedApplications(true));
    EXPECT_TRUE(values(list, "VAF01").contains(QString::number(approvedApplication())));
    form->close();
    // Lets the events queued by the close run before the mode is read again.
    QApplication::processEvents();
    EXPECT_EQ(approval::ApprovalMode(), approval::ModeApproved); // outlives the window

    // A new window sets the mode back to pending and shows tab 0, although the mode survived the
    // close.
    form = openList();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(approval::ApprovalMode(), approval::ModePending);
    EXPECT_EQ(child<QTabWidget>(form, "cxPageControl1")->currentIndex(), 0);
    EXPECT_EQ(sorted(values(grid(form, "cxGrid1DBTableView1"), "VAF01")),
              expectedApplications(false));
}

// A screen-reader user finds every control of the list window and of the
// approval dialog by its name.
TEST_F(OperationApprovalListTest, EveryControlAScreenReaderMeetsHasAName)
{
    // The dialog is owned by the unique_ptr and destroyed at the end of the test.
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    // accessibilityFaults returns one line per control lacking a name; an empty list passes.
    QStringList faults = accessibilityFaults(form);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    std::unique_ptr<modules::TFrmFrmApproval> dialog = openDialog(pendingApplication());
    ASSERT_NE(dialog, nullptr);
    faults = accessibilityFaults(dialog.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(OperationApprovalListTest, TheDatesReachTheTemplateAsQuotedLiterals)
{
    // The script with id 16937 is replaced by a SELECT that only echoes its placeholders, so the
    // list shows what the form put in. Were the dates inserted unquoted, SQL would read 2024-05-01
    // as a subtraction and return 2018.
    exec(QStringLiteral("UPDATE cv_scripts SET body = 'SELECT 0 AS VAF01, %d AS Dept, "
                        "%s AS FromDate, %s AS ToDate' WHERE id = 16937"));
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    child<QDateEdit>(form, "cxDateEdit1")->setDate({2024, 5, 1});
    child<QDateEdit>(form, "cxDateEdit2")->setDate({2024, 5, 3});
    // cxButton1 reloads the pending list with the chosen dates.
    child<QPushButton>(form, "cxButton1")->click();
    const MemTable& list = *grid(form, "cxGrid1DBTableView1")->table();
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(values(list, QStringLiteral("Dept")), QStringList{QStringLiteral("11")});
    EXPECT_EQ(values(list, QStringLiteral("FromDate")), QStringList{QStringLiteral("2024-05-01")});
    // The end date of 3 May arrives one day later, 2024-05-04.
    EXPECT_EQ(values(list, QStringLiteral("ToDate")), QStringList{QStringLiteral("2024-05-04")});
}

TEST_F(OperationApprovalListTest, PendingAssistantsAreNumberedApprovedOnesShowAsStored)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    Grid* items = grid(form, "cxGrid2DBTableView1");
    // A click on the pending application fills both detail grids, the items and cxGrid3.
    clickApplication(form, pendingApplication());
    // On the pending tab the assistants get the codes 01, 021, 022, 023 in order; column 0 shows
    // the role text for each code.
    EXPECT_EQ(values(items, "ACE01").mid(0, 4), (QStringList{"01", "021", "022", "023"}));
    EXPECT_EQ(shownTexts(items, 0).mid(0, 4),
              (QStringList{"主刀医师", "第一助手", "第二助手", "第三助手"}));
    EXPECT_EQ(values(grid(form, "cxGrid3DBTableView1"), "VAF22"),
              (QStringList{"全身麻醉(气管插管)", "肠粘连松解术"}));

    clickTab(form, 1);
    // On the approved tab the same codes come from what the approval stored.
    clickApplication(form, approvedApplication());
    EXPECT_EQ(values(items, "ACE01").mid(0, 4), (QStringList{"01", "021", "022", "023"}));
    EXPECT_EQ(shownTexts(grid(form, "cxGrid3DBTableView1"), 1),
              QStringList{QStringLiteral("麻醉科")});
    // The whole item list equals VEJ1 ordered by VEJ02, so the grid keeps the stored order.
    EXPECT_EQ(values(items, "ACE01"),
              dump(QStringLiteral("SELECT ACE01 FROM VEJ1 WHERE VAF01 = %1 ORDER BY VEJ02")
                       .arg(approvedApplication())));
}

TEST_F(OperationApprovalListTest, ApproveOnAnEmptyListOpensNothing)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    // A range in 2001 leaves the list empty.
    child<QDateEdit>(form, "cxDateEdit1")->setDate({2001, 1, 1});
    child<QDateEdit>(form, "cxDateEdit2")->setDate({2001, 1, 2});
    child<QPushButton>(form, "cxButton1")->click();
    ASSERT_EQ(grid(form, "cxGrid1DBTableView1")->table()->recordCount(), 0);
    // From here each message box shown is recorded into messages.
    collectMessages();
    // The no-op callback would run only if a dialog appeared; the result must be false and no
    // message may be shown.
    EXPECT_FALSE(whileDialogRuns([](TFrmFrmApproval&) {}, action(form, "dxBarButton7")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(OperationApprovalListTest, AnApprovedApplicationMovesToTheApprovedListAndDetailsFollow)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    const int application = pendingApplication();
    clickApplication(form, application);
    Grid* items = grid(form, "cxGrid2DBTableView1");
    // The application must have items before approval, so the later detail check compares against
    // a real change.
    const QStringList shownItems = values(items, "BCE03");
    ASSERT_FALSE(shownItems.isEmpty());

    int dialogApplication = 0;
    int dialogMode = 0;
    // The callback runs while the modal dialog is up; the dialog's own dxBarButton7 approves and
    // closes it. Its id and mode are copied out because the dialog is gone once the call returns.
    ASSERT_TRUE(whileDialogRuns(
        [&](TFrmFrmApproval& dialog) {
            dialogApplication = dialog.ApplicationId();
            dialogMode = dialog.Mode();
            action(&dialog, "dxBarButton7")->trigger();
        },
        action(form, "dxBarButton7")));
    // The dialog was opened for the focused application in pending mode.
    EXPECT_EQ(dialogApplication, application);
    EXPECT_EQ(dialogMode, approval::ModePending);

    Grid* list = grid(form, "cxGrid1DBTableView1");
    // After approval the list is reloaded without the application.
    EXPECT_FALSE(values(list, "VAF01").contains(QString::number(application)));
    // The details are those of the row now focused, never of the approved one.
    expectDetailsOfFocusedRow(form);
    // The application now has VAF10 = 2 and one VEI1 row with BCE01 1001 and BCE03 as shown,
    // joined by '|'.
    EXPECT_EQ(dump(QStringLiteral("SELECT a.VAF10, e.BCE01, e.BCE03 FROM VAF1 a JOIN VEI1 e "
                                  "ON e.VAF01 = a.VAF01 WHERE a.VAF01 = %1")
                       .arg(application)),
              QStringList{QStringLiteral("2|1001|张伟")});
    // Approval keeps the numbered assistant codes in VEJ1.
    EXPECT_EQ(dump(QStringLiteral("SELECT ACE01 FROM VEJ1 WHERE VAF01 = %1 ORDER BY VEJ02")
                       .arg(application))
                  .mid(0, 4),
              (QStringList{"01", "021", "022", "023"}));

    // On the approved tab the application is listed.
    clickTab(form, 1);
    EXPECT_TRUE(values(list, "VAF01").contains(QString::number(application)));
}

// However the tab changes (here the keyboard on the tab bar), the mode and
// the list are the tab's.
TEST_F(OperationApprovalListTest, TheModeFollowsTheTabAlsoFromTheKeyboard)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    auto* tabs = child<QTabWidget>(form, "cxPageControl1");
    // The tab bar takes arrow keys only while it has the focus.
    tabs->tabBar()->setFocus();
    // Right moves to tab 1; the mode must follow the current tab however it changes.
    QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
    ASSERT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(approval::ApprovalMode(), approval::ModeApproved);
    EXPECT_EQ(sorted(values(grid(form, "cxGrid1DBTableView1"), "VAF01")),
              expectedApplications(true));
    // Reloading from the approved tab must keep the approved query, not fall back to the pending
    // one.
    child<QPushButton>(form, "cxButton2")->click(); // 查询 on the approved tab
    EXPECT_EQ(sorted(values(grid(form, "cxGrid1DBTableView1"), "VAF01")),
              expectedApplications(true));

    // Left returns to tab 0 and the pending list.
    QTest::keyClick(tabs->tabBar(), Qt::Key_Left);
    EXPECT_EQ(approval::ApprovalMode(), approval::ModePending);
    EXPECT_EQ(sorted(values(grid(form, "cxGrid1DBTableView1"), "VAF01")),
              expectedApplications(false));
}

// The details follow the focused row: a click, the keyboard, a reload.
TEST_F(OperationApprovalListTest, TheDetailsFollowTheFocusedRowHoweverItMoves)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    Grid* list = grid(form, "cxGrid1DBTableView1");
    // At least two rows are needed for Key_Down to move the focus.
    ASSERT_GE(list->model()->rowCount(), 2);
    expectDetailsOfFocusedRow(form); // the first row after the load

    // recNo counts from 1, so row 0 followed by Down gives recNo 2.
    clickCell(list, 0);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->table()->recNo(), 2);
    expectDetailsOfFocusedRow(form);

    // The focused application leaves the list; the reload shows another's details.
    exec(QStringLiteral("UPDATE VAF1 SET VAF10 = 2 WHERE VAF01 = ") +
         list->table()->asString(QStringLiteral("VAF01")));
    child<QPushButton>(form, "cxButton1")->click();
    expectDetailsOfFocusedRow(form);
}

// A click on a header of the list sorts it; a second click reverses it; a
// reload keeps the order.
TEST_F(OperationApprovalListTest, TheListSortsByAClickedHeader)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    Grid* list = grid(form, "cxGrid1DBTableView1");
    ASSERT_GE(list->model()->rowCount(), 2);
    // The column is found by its caption, whatever its position.
    const int column = list->columnByCaption(QStringLiteral("申请时间"))->index();
    QHeaderView* header = list->horizontalHeader();
    // The point is in viewport coordinates: sectionViewportPosition already subtracts any
    // horizontal scroll.
    const auto clickHeader = [&] {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
    };
    // The expected order is a plain string sort of the shown VAF14 values.
    QStringList times = values(list, "VAF14");
    std::sort(times.begin(), times.end());
    clickHeader();
    // The first click sorts ascending, the second descending.
    EXPECT_EQ(values(list, "VAF14"), times);
    clickHeader();
    std::reverse(times.begin(), times.end());
    EXPECT_EQ(values(list, "VAF14"), times);
    // The reload must keep the descending order.
    child<QPushButton>(form, "cxButton1")->click();
    EXPECT_EQ(values(list, "VAF14"), times);

    // The detail grids do not sort.
    EXPECT_FALSE(grid(form, "cxGrid2DBTableView1")->isSortingEnabled());
    EXPECT_FALSE(grid(form, "cxGrid3DBTableView1")->isSortingEnabled());
}

TEST_F(OperationApprovalListTest, PrintingNeedsAKnownFormat)
{
    // With no default format the combo starts at 0, which is none of the offered ids.
    exec(QStringLiteral("UPDATE cv_report_formats SET is_default = 0"));
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    auto* formats = child<widgets::BarImageCombo>(form, "RecipeList");
    EXPECT_EQ(formats->editValue(), QVariant(0));
    bool previewed = false;
    // The runner only records a preview and rejects it, so no modal window blocks the test.
    services().previewRunner = [&](host::ReportPreviewDialog&) {
        previewed = true;
        return int(QDialog::Rejected);
    };
    collectMessages();
    // Format 0 gives the first message; an empty value gives the second, in that order.
    action(form, "dxBarButton10")->trigger();
    formats->setEditValue(QVariant());
    action(form, "dxBarButton10")->trigger();
    EXPECT_EQ(messages, (QStringList{"读取报表格式失败.", "选择报表格式."}));

    // A chosen format with an empty list prints nothing and says nothing.
    formats->setEditValue(2);
    child<QDateEdit>(form, "cxDateEdit1")->setDate({2001, 1, 1});
    child<QDateEdit>(form, "cxDateEdit2")->setDate({2001, 1, 2});
    child<QPushButton>(form, "cxButton1")->click();
    // With a format but no rows, printing opens no preview and adds no message, so the count stays
    // at 2.
    action(form, "dxBarButton10")->trigger();
    EXPECT_FALSE(previewed);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(OperationApprovalListTest, ThePreviewRendersTheFocusedApplicationAndDesignOpensTheDesigner)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    const int application = pendingApplication();
    clickApplication(form, application);
    // Printing from the preview writes to this file.
    services().pdfPath = dir.filePath(QStringLiteral("application.pdf"));
    // The runner prints at once and returns whatever result the dialog has then.
    services().previewRunner = [](host::ReportPreviewDialog& dialog) {
        dialog.printAction()->trigger();
        return dialog.result();
    };
    collectMessages();
    action(form, "dxBarButton10")->trigger();
    const QString text = pdfText(services().pdfPath);
    // Each string is part of the demo data of the pending application and must appear in the
    // rendered PDF.
    for (const char* expected : {"手术申请单", "徐丽娟", "直肠前切除术(Dixon术)",
                                 "术前肠道准备，备血800ml", "直肠恶性肿瘤"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();

    QString designed;
    // The designer is not shown; its title, which names the format, is kept.
    services().designRunner = [&](host::ReportDesignDialog& dialog) {
        designed = dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    child<widgets::BarImageCombo>(form, "RecipeList")->setEditValue(2);
    // dxBarButton12 opens the designer for the chosen format 2, and the form's PrintFormatId
    // follows the combo.
    action(form, "dxBarButton12")->trigger();
    EXPECT_TRUE(designed.contains(QStringLiteral("手术申请单（简版）"))) << designed.toStdString();
    EXPECT_EQ(form->PrintFormatId(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(OperationApprovalListTest, Screenshots)
{
    TFrmOperationApproval* form = openList();
    ASSERT_NE(form, nullptr);
    // The details of a clicked row are filled before each picture.
    clickApplication(form, pendingApplication());
    saveScreenshot(form, QStringLiteral("operation_approval_pending.png"));
    clickTab(form, 1);
    clickApplication(form, approvedApplication());
    saveScreenshot(form, QStringLiteral("operation_approval_approved.png"));
}

} // namespace
} // namespace cv::test
