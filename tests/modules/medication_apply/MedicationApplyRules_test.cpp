// The rules of the medication application list on a plain table, without a
// window or a database.
#include "medication_apply/MedicationApplyRules.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace cv::modules::medication {
namespace {

// Employee 1001 is also Row's default applicant, so rows added with defaults are this user's own
// applications, and the delete and tick tests rely on that.
const Employee kDirector{1001, QStringLiteral("张伟")};
// A fixed time, so the date columns can be compared exactly, and the one-day-period case can use
// the same instant for start and end.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 15, 30));

// A row of the list: id (0: never saved), status, applicant, visit, drug,
// days, dose, approved quantity and period.
struct Row {
    // Left at 0, add() never writes VDZ01, so the row has a null id as if never saved; JudgeDelete
    // then answers Unsaved.
    int id = 0;
    int status = 0;
    int applicant = 1001;
    // Fields from here down default to a complete pending row that CheckRows accepts; a case
    // clears one with {} to leave that column empty, or sets 0 or a negative number.
    QVariant visit = 7;
    QVariant drug = 4;
    QVariant days = 3;
    QVariant dose = 2.5;
    QVariant quantity = 2.5;
    // Empty by default; only the period cases fill them, and those also set status 1.
    QVariant from = {};
    QVariant until = {};
};

// Each test starts from an opened, empty in-memory table with the list's columns; no window or
// database is involved.
class ApplicationTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Columns add() does not fill, such as ACF01, VAA01 and the drug texts, stay empty unless
        // a test or a rule function writes them.
        table.defineFields({{QStringLiteral("VDZ01"), FieldType::Integer},
                            {QStringLiteral("VDZ17"), FieldType::Integer},
                            {QStringLiteral("ACF01"), FieldType::Integer},
                            {QStringLiteral("VAA01"), FieldType::Integer},
                            {QStringLiteral("VAA07"), FieldType::Integer},
                            {QStringLiteral("BBY01"), FieldType::Integer},
                            {QStringLiteral("BBY05"), FieldType::WideString, 60},
                            {QStringLiteral("BBY06"), FieldType::WideString, 40},
                            {QStringLiteral("VDZ19"), FieldType::WideString, 10},
                            {QStringLiteral("VDZ18"), FieldType::Currency},
                            {QStringLiteral("VDZ20"), FieldType::Currency},
                            {QStringLiteral("BCE01"), FieldType::Integer},
                            {QStringLiteral("BCE03"), FieldType::WideString, 30},
                            {QStringLiteral("VDZ08"), FieldType::DateTime},
                            {QStringLiteral("VDZ09"), FieldType::Integer},
                            {QStringLiteral("VDZ12"), FieldType::DateTime},
                            {QStringLiteral("VDZ13"), FieldType::DateTime},
                            {QStringLiteral("BCE01A"), FieldType::Integer},
                            {QStringLiteral("BCE03A"), FieldType::WideString, 30},
                            {QStringLiteral("VDZ15"), FieldType::DateTime},
                            {QStringLiteral("VDZ16"), FieldType::WideString, 100}});
        table.open();
    }

    // Appends and posts one row, mapping Row onto the columns: id to VDZ01, status to VDZ17,
    // applicant to BCE01, visit to VAA07, drug to BBY01, days to VDZ09, dose to VDZ18, quantity to
    // VDZ20, and from/until to VDZ12/VDZ13.
    void add(const Row& row)
    {
        table.append();
        if (row.id > 0)
            table.setValue(QStringLiteral("VDZ01"), row.id);
        table.setValue(QStringLiteral("VDZ17"), row.status);
        table.setValue(QStringLiteral("BCE01"), row.applicant);
        table.setValue(QStringLiteral("VAA07"), row.visit);
        table.setValue(QStringLiteral("BBY01"), row.drug);
        table.setValue(QStringLiteral("VDZ09"), row.days);
        table.setValue(QStringLiteral("VDZ18"), row.dose);
        table.setValue(QStringLiteral("VDZ20"), row.quantity);
        table.setValue(QStringLiteral("VDZ12"), row.from);
        table.setValue(QStringLiteral("VDZ13"), row.until);
        // After post the table is back in Browse, so tests that change a row call edit() first;
        // until clearChanges the row counts as inserted and CheckRows looks at it.
        table.post();
    }

    MemTable table;
};

// Keys match in any case and lines may end in CRLF or LF. A missing, empty or non-numeric value
// leaves 0, and unknown keys are ignored. Among these cases, only the empty text gives Approval
// mode.
TEST(LaunchText, NamesPatientVisitAndScopeAndChoosesTheMode)
{
    struct Case {
        const char* text;
        int patient, visit, scope;
        Mode mode;
    };
    // For example, "vaa01=5" gives patient 5, visit 0 and scope 0, and is still an Application
    // launch.
    const Case cases[] = {
        {"vaa01=12\r\nvaa07=34\r\nacf01=2", 12, 34, 2, Mode::Application},
        {"vaa01=5", 5, 0, 0, Mode::Application},
        {"", 0, 0, 0, Mode::Approval},
        {"VAA01=7\nVaa07=x\nacf01=", 7, 0, 0, Mode::Application},
        {"other=1", 0, 0, 0, Mode::Application},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LaunchParameters launch = ParseLaunchText(QString::fromUtf8(c.text));
        EXPECT_EQ(launch.patientId, c.patient);
        EXPECT_EQ(launch.visitId, c.visit);
        EXPECT_EQ(launch.scope, c.scope);
        EXPECT_EQ(launch.mode, c.mode);
    }
}

// Every caption is checked both ways against the case's list, so any caption the list leaves out
// must come back read-only.
TEST(Editability, FollowsTheRowAndTheModeOnly)
{
    // Editable captions per (approved row, mode).
    const QStringList all = {"选择审批",         "状态",         "业务范围",     "患者",
                             "就诊ID",           "药品",         "药品规格",     "药品单位",
                             "药品用量",         "申请医生ID",   "申请医生姓名", "申请日期",
                             "申请用药天数",     "审批人ID",     "审批人姓名",   "审批用药开始时间",
                             "审批用药终止时间", "审批用药天数", "审批用药数量", "备注"};
    // approved says whether the row is already approved, and editable holds the captions expected
    // to be editable for that row, mode and right.
    struct Case {
        bool approved;
        Mode mode;
        ApprovalRight right;
        QStringList editable;
    };
    // Who applied and when, and who approved, are never typed.
    const Case cases[] = {
        {false,
         Mode::Application,
         {},
         {"选择审批", "药品", "药品规格", "药品单位", "药品用量", "申请用药天数", "备注"}},
        {true, Mode::Application, {}, {"选择审批"}},
        {false,
         Mode::Approval,
         {},
         {"选择审批", "审批用药开始时间", "审批用药终止时间", "审批用药天数", "审批用药数量",
          "备注"}},
        {true, Mode::Approval, {}, {"选择审批", "审批用药数量"}},
        // Approving needs the grant, and nobody approves their own application.
        {false, Mode::Approval, {.granted = false}, {}},
        {true, Mode::Approval, {.granted = false}, {}},
        {false, Mode::Approval, {.granted = true, .ownRow = true}, {}},
        {false,
         Mode::Application,
         {.granted = false, .ownRow = true},
         {"选择审批", "药品", "药品规格", "药品单位", "药品用量", "申请用药天数", "备注"}},
    };
    // The default right {} acts as granted: the same unapproved row in Approval mode is editable
    // with {} but has no editable caption with .granted = false.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("approved %1, mode %2, granted %3, own %4")
                         .arg(c.approved)
                         .arg(int(c.mode))
                         .arg(c.right.granted)
                         .arg(c.right.ownRow)
                         .toStdString());
        for (const QString& caption : all)
            EXPECT_EQ(ColumnEditable(caption, c.approved, c.mode, c.right),
                      c.editable.contains(caption))
                << caption.toStdString();
    }
}

// FillNewRow writes into the row already appended. The launch text supplies patient 12, visit 34
// and scope 2, the user supplies BCE01 and BCE03, and kNow goes into both VDZ08 and VDZ15.
TEST_F(ApplicationTable, NewRowTakesTheLaunchPatientTheUserAndNow)
{
    table.append();
    FillNewRow(table, ParseLaunchText(QStringLiteral("vaa01=12\r\nvaa07=34\r\nacf01=2")), kDirector,
               kNow);
    EXPECT_EQ(table.value(QStringLiteral("VDZ17")), QVariant(0));
    EXPECT_EQ(table.value(QStringLiteral("VAA01")), QVariant(12));
    EXPECT_EQ(table.value(QStringLiteral("VAA07")), QVariant(34));
    EXPECT_EQ(table.value(QStringLiteral("ACF01")), QVariant(2));
    EXPECT_EQ(table.value(QStringLiteral("BCE01")), QVariant(1001));
    EXPECT_EQ(table.value(QStringLiteral("BCE03")), QVariant(QStringLiteral("张伟")));
    EXPECT_EQ(table.asDateTime(QStringLiteral("VDZ08")), kNow);
    EXPECT_EQ(table.asDateTime(QStringLiteral("VDZ15")), kNow);
}

// The row starts with approver 1004; once VDZ17 is 1, the tick replaces the approver with the user
// and VDZ15 with the time passed in.
TEST_F(ApplicationTable, TickMakesTheUserApproverOverAnotherAndClearingKeepsHim)
{
    add({.id = 9});
    table.edit();
    table.setValue(QStringLiteral("BCE01A"), 1004);
    table.setValue(QStringLiteral("BCE03A"), QStringLiteral("刘洋"));
    table.setValue(QStringLiteral("VDZ17"), 1);
    ApplyApprovalTick(table, kDirector, kNow);
    EXPECT_EQ(table.value(QStringLiteral("BCE01A")), QVariant(1001));
    EXPECT_EQ(table.value(QStringLiteral("BCE03A")), QVariant(QStringLiteral("张伟")));
    EXPECT_EQ(table.asDateTime(QStringLiteral("VDZ15")), kNow);
    EXPECT_EQ(table.value(QStringLiteral("VDZ17")), QVariant(1));

    // Clearing the tick and calling again as another user a day later changes nothing: the
    // approver stays 1001 and VDZ15 keeps the first time.
    table.setValue(QStringLiteral("VDZ17"), 0);
    ApplyApprovalTick(table, {1021, QStringLiteral("梁晨")}, kNow.addDays(1));
    EXPECT_EQ(table.value(QStringLiteral("VDZ17")), QVariant(0));
    EXPECT_EQ(table.value(QStringLiteral("BCE01A")), QVariant(1001));
    EXPECT_EQ(table.asDateTime(QStringLiteral("VDZ15")), kNow);
}

// A dose of 2.5 lands in VDZ20 as 2.5, not rounded to a whole number, and the table leaves Edit
// for Browse because the rule posts the row.
TEST_F(ApplicationTable, DoseBecomesTheApprovedQuantityUnroundedAndTheRowIsPosted)
{
    add({.id = 9});
    table.edit();
    table.setValue(QStringLiteral("VDZ18"), 2.5);
    CopyDoseToApprovedQuantity(table);
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_DOUBLE_EQ(table.asFloat(QStringLiteral("VDZ20")), 2.5);
}

// Rows are checked in order, and within a row the visit comes before the drug and the drug before
// the days. Checking stops at the first failing row and leaves the cursor on it, with recNo
// counted from 1.
TEST_F(ApplicationTable, ChecksStopAtTheFirstIncompleteRowWithItsFirstMessage)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<QString> message;
        int recNo;
    };
    // Example: row 1 lacks days and row 2 lacks a drug, so row 1's days message wins and recNo is
    // 1. With no rows the answer is nullopt and recNo is 0.
    const Case cases[] = {
        {"second without drug, first without days",
         {{.days = {}}, {.drug = {}}},
         QStringLiteral("申请用药天数不能为空"),
         1},
        {"visit before drug before days",
         {{}, {.visit = {}, .drug = {}, .days = {}}},
         QStringLiteral("就诊ID不能为空"),
         2},
        {"drug before days", {{.drug = {}, .days = {}}}, QStringLiteral("药品名称不能为空"), 1},
        {"visit 0 is no visit", {{}, {.visit = 0}}, QStringLiteral("就诊ID不能为空"), 2},
        {"no dose", {{.dose = {}}}, QStringLiteral("药品用量不能为空"), 1},
        {"a dose of 0", {{}, {.dose = 0}}, QStringLiteral("药品用量必须大于0"), 2},
        {"a negative dose", {{.dose = -1}}, QStringLiteral("药品用量必须大于0"), 1},
        {"a pending row needs no approved quantity", {{.quantity = {}}}, std::nullopt, 1},
        {"an approved row without quantity",
         {{.status = 1, .quantity = {}}},
         QStringLiteral("审批用药数量不能为空"),
         1},
        {"an approved quantity of 0",
         {{}, {.status = 1, .quantity = 0}},
         QStringLiteral("审批用药数量必须大于0"),
         2},
        {"a period that ends before it starts",
         {{.status = 1, .from = kNow, .until = kNow.addDays(-1)}},
         QStringLiteral("审批用药终止时间不能早于开始时间"),
         1},
        {"a period of one day", {{.status = 1, .from = kNow, .until = kNow}}, std::nullopt, 1},
        {"no rows", {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied between cases so that rows from earlier cases do not carry over;
        // every row added here counts as new and is checked.
        table.emptyTable();
        for (const Row& row : c.rows)
            add(row);
        EXPECT_EQ(CheckRows(table), c.message);
        EXPECT_EQ(table.recNo(), c.recNo);
    }
}

// Rows loaded from the database and not touched in the window are not sent,
// so they are not checked either.
TEST_F(ApplicationTable, ChecksLookOnlyAtRowsInsertedOrChangedSinceTheLoad)
{
    // Row 3 has no dose, but after clearChanges it counts as loaded and is skipped; writing a
    // remark into it makes it changed, so the missing dose is reported and the cursor rests on it.
    add({.id = 3, .dose = {}});
    add({.id = 4});
    table.clearChanges(); // as after a load
    EXPECT_EQ(CheckRows(table), std::nullopt);

    table.moveTo(1);
    table.edit();
    table.setValue(QStringLiteral("VDZ16"), QStringLiteral("补充"));
    table.post();
    EXPECT_EQ(CheckRows(table), QStringLiteral("药品用量不能为空"));
    EXPECT_EQ(table.recNo(), 1);
}

// Judged for user 1001: only an own pending row with an id is deleted as saved, and a row without
// an id is Unsaved whoever applied.
TEST_F(ApplicationTable, OnlyTheApplicantsPendingRowsAreDeletedAndUnsavedOnesNeverReachTheDatabase)
{
    struct Case {
        const char* name;
        Row row;
        DeleteVerdict verdict;
    };
    const Case cases[] = {
        {"own pending", {.id = 5}, DeleteVerdict::Saved},
        {"own approved", {.id = 5, .status = 1}, DeleteVerdict::Refused},
        {"another doctor's pending", {.id = 5, .applicant = 1002}, DeleteVerdict::Refused},
        {"never saved", {}, DeleteVerdict::Unsaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.emptyTable();
        add(c.row);
        EXPECT_EQ(JudgeDelete(table, 1001), c.verdict);
    }
}

// The rows have ids 3, 5 and 8 at recNo 1 to 3. A found id wins over the stored recNo ({5,3} goes
// to 2), and a null id goes to the last row. An id that is gone keeps the stored recNo ({4,2}
// stays at 2) or stops at the last row ({9,7} ends at 3).
TEST_F(ApplicationTable, AfterAReloadTheCursorFindsItsRowByIdAndANewRowIsTheLast)
{
    for (int id : {3, 5, 8})
        add({.id = id});
    struct Case {
        const char* name;
        RowMark mark;
        int recNo;
    };
    const Case cases[] = {
        {"by id", {5, 3}, 2},
        {"a new row", {{}, 1}, 3},
        {"gone from the list", {4, 2}, 2},
        {"gone, was below the end", {9, 7}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the first row, so the recNo reached comes only from the mark.
        table.first();
        ReturnToRow(table, c.mark);
        EXPECT_EQ(table.recNo(), c.recNo);
    }
    // MarkCurrentRow stores the current row's VDZ01 and recNo, which is the pair ReturnToRow
    // takes.
    table.moveTo(2);
    const RowMark mark = MarkCurrentRow(table);
    EXPECT_EQ(mark.id, QVariant(5));
    EXPECT_EQ(mark.recNo, 2);
}

// WriteDrug writes id, name, specification and unit into BBY01, BBY05, BBY06 and VDZ19 and leaves
// the row in Edit, unposted.
TEST_F(ApplicationTable, APickedDrugFillsTheRowAndACancelledSearchRestoresTheTypedName)
{
    add({.id = 5, .drug = 3});
    WriteDrug(table,
              {4, QStringLiteral("注射用美罗培南"), QStringLiteral("0.5g"), QStringLiteral("支")});
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    EXPECT_EQ(table.value(QStringLiteral("BBY01")), QVariant(4));
    EXPECT_EQ(table.value(QStringLiteral("BBY05")), QVariant(QStringLiteral("注射用美罗培南")));
    EXPECT_EQ(table.value(QStringLiteral("BBY06")), QVariant(QStringLiteral("0.5g")));
    EXPECT_EQ(table.value(QStringLiteral("VDZ19")), QVariant(QStringLiteral("支")));

    // A partial name as typed into the cell; RestoreDrugName puts the given full name back and
    // leaves BBY01 at the picked drug.
    table.setValue(QStringLiteral("BBY05"), QStringLiteral("培南"));
    RestoreDrugName(table, QStringLiteral("注射用美罗培南"));
    EXPECT_EQ(table.value(QStringLiteral("BBY05")), QVariant(QStringLiteral("注射用美罗培南")));
    EXPECT_EQ(table.value(QStringLiteral("BBY01")), QVariant(4));
}

} // namespace
} // namespace cv::modules::medication
