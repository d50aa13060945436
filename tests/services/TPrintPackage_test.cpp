/*
 * Checks how TPrintPackage drives the print program that is registered as the "Cv.Print" package.
 * SetUp starts the core data module. connect() then registers a FakePackage that hands out the
 * shared FakePrint and prepares the package, so each test sees only the calls it makes itself.
 * Format lists come from a ReportFormats table that createFormats() fills and reads through script
 * 1485. Variables and data lists are built on the package and checked as text, then as what the
 * print program receives ahead of each operation. Failures are checked through the message or
 * exception the package raises.
 */
#include "WrapperFixture.h"

#include "services/TPrintPackage.h"

#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/GridColumn.h"

namespace cv::test {
namespace {

using services::TPrintPackage;

class TPrintPackageTest : public WrapperFixture {
protected:
    void SetUp() override
    {
        WrapperFixture::SetUp();
        startCoreDM();
    }

    // Registers the print program and prepares the package on it.
    void connect()
    {
        // unknown() queries the FakePrint for ICVUnknown, so the package reaches this same `print`
        // object, and the test can check its calls and answers.
        printProgram = ComPtr<FakePackage>(new FakePackage(unknown(print)));
        host.state().packages.insert(QStringLiteral("Cv.Print"),
                                     ComPtr<ICVExtention>(printProgram.get()));
        // ASSERT_TRUE in a void helper only returns from connect() and does not stop the test, so
        // callers go on even if Prepare failed.
        ASSERT_TRUE(package.Prepare(false));
        // Prepare already issues calls of its own, such as the restart. Clearing them leaves each
        // test's expected call list holding only what the test itself did.
        print->calls.clear();
    }

    void createFormats()
    {
        hostSql(QStringLiteral("CREATE TABLE ReportFormats (Code TEXT, Name TEXT, id INTEGER, "
                               "xDefault INTEGER)"));
        // R1 has no default row (0 and NULL). R2 has two defaults, ids 7 and 9, so the answer must
        // be the last one in id order. The doubled quote stores the code O'Hara, which checks that
        // a code containing an apostrophe is quoted correctly when it replaces %s.
        hostSql(QStringLiteral(
            "INSERT INTO ReportFormats VALUES ('R1', '标准', 3, 0), ('R1', '简易', 5, NULL), "
            "('R2', '甲', 7, 1), ('R2', '乙', 8, 0), ('R2', '丙', 9, 1), ('O''Hara', '引号', 11, "
            "1)"));
        // %s receives the report code. ORDER BY id fixes the order of the rows, so "last default"
        // and the item order in the expectations are deterministic.
        host.config().scripts.insert(
            1485, QStringLiteral(
                      "SELECT Name, id, xDefault FROM ReportFormats WHERE Code = %s ORDER BY id"));
    }

    // One FakePrint per fixture. connect() wraps it, and the tests change its answers (ok,
    // commandAnswer, failing, errorText) to steer the package.
    ComPtr<FakePrint> print{new FakePrint};
    ComPtr<FakePackage> printProgram;
    TPrintPackage package;
};

TEST_F(TPrintPackageTest, MissingPrintProgramIsToldAndAnswersFalse)
{
    // First case: no package is registered, and the message gains a second line saying the package
    // does not exist. Second case: a package exists but provides no object, and only the first
    // line is shown.
    const struct {
        bool registered;
        QString message;
    } cases[] = {
        {false, QStringLiteral("打印接口Cv.Print访问失败.\r\n程序包Cv.Print不存在.")},
        {true, QStringLiteral("打印接口Cv.Print访问失败.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.message));
        // Messages are cleared per case, so the count of 2 matches exactly one message per failed
        // Prepare, whatever the value of the check flag.
        host.state().messages.clear();
        if (c.registered)
            host.state().packages.insert(QStringLiteral("Cv.Print"),
                                         ComPtr<ICVExtention>(new FakePackage()));
        // A fresh unprepared package per case. SelectReport must throw rather than reach a print
        // program that was never obtained.
        TPrintPackage empty;
        EXPECT_FALSE(empty.Prepare(false));
        EXPECT_FALSE(empty.Prepare(true));
        ASSERT_EQ(host.state().messages.size(), 2u);
        EXPECT_EQ(host.state().messages[0].text, c.message);
        EXPECT_EQ(host.state().messages[0].flags, 0);
        EXPECT_THROW(empty.SelectReport(QStringLiteral("R1")), Exception);
    }
}

TEST_F(TPrintPackageTest, PrepareConnectsOnceRestartsAndEmptiesTheLists)
{
    connect();
    // The first Prepare requests the interface once, with 1 and an empty string. The second
    // Prepare reuses it, so the count stays 1 while restarts rise to 2.
    ASSERT_EQ(printProgram->requests.size(), 1u);
    EXPECT_EQ(printProgram->requests[0], std::make_pair(1, QString()));
    EXPECT_EQ(print->restarts, 1);
    package.SetVariable(QStringLiteral("VAF01"), QStringLiteral("9"));
    package.SetDataList(0, {QStringLiteral("abc")});
    EXPECT_TRUE(package.Prepare(false));
    EXPECT_EQ(printProgram->requests.size(), 1u);
    EXPECT_EQ(print->restarts, 2);
    // Prepare also clears the variables and data lists set since the last prepare, so a new job
    // starts empty.
    EXPECT_TRUE(package.Variables().isEmpty());
    EXPECT_TRUE(package.DataLists().isEmpty());
}

TEST_F(TPrintPackageTest, UserCheckDecidesWhenAsked)
{
    connect();
    // Only a .CheckUser answer of exactly 1 makes Prepare(true) succeed; 0 and 2 both fail. Each
    // call issues .CheckUser once, giving three calls in all.
    for (const int answer : {1, 0, 2}) {
        print->commandAnswer = answer;
        EXPECT_EQ(package.Prepare(true), answer == 1) << answer;
    }
    EXPECT_EQ(print->calls, QStringList(3, QStringLiteral(".CheckUser")));
}

TEST_F(TPrintPackageTest, FormatListFillsChooserAndAnswersLastDefault)
{
    createFormats();
    const struct {
        QString code;
        QStringList names;
        int defaultId;
    } cases[] = {
        {QStringLiteral("R1"), {QStringLiteral("标准"), QStringLiteral("简易")}, 0},
        {QStringLiteral("R2"),
         {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")},
         9},
        {QStringLiteral("O'Hara"), {QStringLiteral("引号")}, 11},
        {QStringLiteral("none"), {}, 0},
    };
    widgets::BarImageCombo combo;
    // A stale item is added first. The first case lists only R1's names, which shows the chooser
    // is emptied before it is filled. The return value is the id of the last default row: R2 gives
    // 9 (from 7 and 9), and R1 and "none" give 0.
    combo.addImageItem(QStringLiteral("旧"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.code));
        EXPECT_EQ(package.FillFormatList(&combo, c.code), c.defaultId);
        QStringList names;
        for (int i = 0; i < combo.count(); ++i)
            names << combo.itemText(i);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(TPrintPackageTest, FormatListFillsAGridColumnOnlyWhenItIsAnImageCombo)
{
    createFormats();
    widgets::GridColumn column(QStringLiteral("colFormat"), 0, nullptr);
    // A plain text column is not an image combo: the call returns 0 and leaves the editor as Text.
    EXPECT_EQ(package.FillFormatList(&column, QStringLiteral("R2")), 0);
    EXPECT_EQ(column.editor(), widgets::GridColumn::Editor::Text);

    // Once the column edits through an image combo, its old item (value 99) is replaced by the
    // three R2 rows. Each row carries its name as description and its id as value.
    column.setImageCombo({{99, QStringLiteral("旧"), -1}});
    EXPECT_EQ(package.FillFormatList(&column, QStringLiteral("R2")), 9);
    ASSERT_EQ(column.imageComboItems().size(), 3u);
    EXPECT_EQ(column.imageComboItems()[2].description, QStringLiteral("丙"));
    EXPECT_EQ(column.imageComboItems()[2].value, QVariant(9));

    // The cast picks the BarImageCombo overload. A null chooser returns 0 instead of failing.
    EXPECT_EQ(
        package.FillFormatList(static_cast<widgets::BarImageCombo*>(nullptr), QStringLiteral("R2")),
        0);
}

TEST_F(TPrintPackageTest, DatabaseErrorPropagatesAndEndsTheUpdate)
{
    // The script points at a table that does not exist, so the query itself fails and the
    // exception reaches the caller.
    host.config().scripts.insert(1485, QStringLiteral("SELECT * FROM NoSuchTable WHERE c = %s"));
    widgets::GridColumn column(QStringLiteral("colFormat"), 0, nullptr);
    column.setImageCombo({{99, QStringLiteral("旧"), -1}});
    EXPECT_THROW(package.FillFormatList(&column, QStringLiteral("R1")), Exception);
    // The old item is gone even though the query failed, so the column is left emptied rather than
    // half updated.
    EXPECT_TRUE(column.imageComboItems().empty());
}

TEST_F(TPrintPackageTest, AFormatListWithoutItsColumnsIsRefusedByName)
{
    createFormats();
    // Each pass drops one of the three required columns. The error must name that column and
    // script 1485, and the combo must stay empty.
    for (const char* column : {"Name", "id", "xDefault"}) {
        QStringList columns{QStringLiteral("Name"), QStringLiteral("id"),
                            QStringLiteral("xDefault")};
        columns.removeOne(QLatin1String(column));
        host.config().scripts.insert(1485,
                                     QStringLiteral("SELECT %1 FROM ReportFormats WHERE Code = %s")
                                         .arg(columns.join(QLatin1Char(','))));
        widgets::BarImageCombo combo;
        try {
            package.FillFormatList(&combo, QStringLiteral("R2"));
            ADD_FAILURE() << "no error without " << column;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("报表格式列表缺少列\"%1\"（脚本1485）。")
                                       .arg(QLatin1String(column)));
        }
        EXPECT_EQ(combo.count(), 0);
    }
}

TEST_F(TPrintPackageTest, VariablesFollowTheNameValueRules)
{
    package.SetVariable(QStringLiteral("VAF01"), QStringLiteral("9"));
    package.SetReportValues({QStringLiteral("12"), QStringLiteral("甲")});
    // SetReportValues replaces the whole list, which drops VAF01. It names the values ReportVar.0,
    // ReportVar.1 by index and ends each line with CRLF.
    EXPECT_EQ(package.Variables().text(), QStringLiteral("ReportVar.0=12\r\nReportVar.1=甲\r\n"));
    package.SetVariable(QStringLiteral("ReportId"), QStringLiteral("12"));
    package.SetVariable(QStringLiteral("reportvar.0"), QString());
    // Setting "reportvar.0" to an empty value removes the existing ReportVar.0, so names match
    // regardless of case. The new ReportId is appended at the end.
    EXPECT_EQ(package.Variables().lines(),
              (QStringList{QStringLiteral("ReportVar.1=甲"), QStringLiteral("ReportId=12")}));
}

TEST_F(TPrintPackageTest, AVariableThatWouldSplitIntoOthersIsRefused)
{
    package.SetVariable(QStringLiteral("VAF01"), QStringLiteral("9"));
    // A CR, an LF or a NUL in a value would let one variable turn into extra name=value lines. The
    // first value would inject VAF01=666, so each of these is refused by both setters.
    const QString values[] = {QStringLiteral("a\r\nVAF01=666"), QStringLiteral("a\nb"),
                              QStringLiteral("a\rb"), QStringLiteral("a") + QChar(0)};
    for (const QString& value : values) {
        EXPECT_THROW(package.SetVariable(QStringLiteral("Note"), value), Exception);
        EXPECT_THROW(package.SetReportValues({value}), Exception);
    }
    // A name containing a line break or '=' is refused too. A value may still hold '=' and a tab,
    // as the final list shows.
    for (const QString& name : {QStringLiteral("VAF01=666\r\nX"), QStringLiteral("A=B")})
        EXPECT_THROW(package.SetVariable(name, QStringLiteral("1")), Exception);
    package.SetVariable(QStringLiteral("VAF01"), QStringLiteral("9"));
    package.SetVariable(QStringLiteral("Note"), QStringLiteral("a=b\tc"));
    EXPECT_EQ(package.Variables().lines(),
              (QStringList{QStringLiteral("VAF01=9"), QStringLiteral("Note=a=b\tc")}));
}

TEST_F(TPrintPackageTest, DataListsAreHexOfHexLinesInCodePage936)
{
    package.SetDataList(0, {QStringLiteral("abc")});
    package.SetDataList(1, {QStringLiteral("宋体"), QStringLiteral("1")});
    // Each line is encoded in code page 936 and written as hex, the lines are joined with CRLF,
    // and that text is hexed again. For example, "abc" gives "616263", then "616263\r\n", then 36
    // 31 36 32 36 33 0D 0A.
    EXPECT_EQ(package.DataLists().lines(),
              (QStringList{QStringLiteral("0=3631363236330D0A"),
                           QStringLiteral("1=43424345434345350D0A33310D0A")}));
    package.SetDataList(0, {});
    EXPECT_EQ(package.DataLists().count(), 1);
}

TEST_F(TPrintPackageTest, RunsSendVariablesBeforeTheOperation)
{
    connect();
    package.SetVariable(QStringLiteral("CBM01"), QStringLiteral("5"));
    package.SetDataList(0, {QStringLiteral("abc")});
    package.SelectReport(QStringLiteral("HIS.S.000024"));
    // SelectReport hands over the current variables and data lists in the same CRLF-terminated
    // text that Variables() and DataLists() produce.
    EXPECT_EQ(print->selectedVariables, QStringLiteral("CBM01=5\r\n"));
    EXPECT_EQ(print->selectedDataLists, QStringLiteral("0=3631363236330D0A\r\n"));

    // Every operation sends SetVars with the variables first. Preview and Design then set
    // .EnabledPrint from their flag before the operation itself, while Print and LoadReport go
    // straight to their command.
    const QString setVars = QStringLiteral("SetVars CBM01=5\r\n");
    const struct {
        std::function<bool()> run;
        QStringList calls;
    } cases[] = {
        {[&] { return package.Preview(4, true, true); },
         {setVars, QStringLiteral(".EnabledPrint 1"), QStringLiteral("Preview 4 -1")}},
        {[&] { return package.Print(4, true, false); }, {setVars, QStringLiteral("Print 4 -1 0")}},
        {[&] { return package.Design(4, false); },
         {setVars, QStringLiteral(".EnabledPrint 0"), QStringLiteral("Design 4")}},
        {[&] { return package.LoadReport(4, false); }, {setVars, QStringLiteral("LoadReport 4 0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.calls.last()));
        print->calls.clear();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(print->calls, c.calls);
    }
    // When the print program reports failure through ok = 0, Preview and Print answer false
    // instead of throwing.
    print->ok = 0;
    EXPECT_FALSE(package.Preview(4, true, true));
    EXPECT_FALSE(package.Print(4, true, true));
}

TEST_F(TPrintPackageTest, FailuresCarryThePrintProgramsErrorText)
{
    connect();
    print->errorText = QStringLiteral("报表格式不存在");
    const auto messageOf = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    // A failing command raises an exception carrying the print program's own error text, and so
    // does SelectReport.
    print->failing = QStringLiteral("Preview");
    EXPECT_EQ(messageOf([&] { package.Preview(1, true, true); }), print->errorText);
    print->failing = QStringLiteral("SelectReport");
    EXPECT_EQ(messageOf([&] { package.SelectReport(QStringLiteral("R")); }), print->errorText);
    print->failing.clear();
    // Design differs from Preview and Print: ok = 0 makes it throw with the error text rather than
    // return false.
    print->ok = 0;
    EXPECT_EQ(messageOf([&] { package.Design(1, true); }), print->errorText);
    // Without a text of its own the program's failure keeps the host's message.
    print->errorText.clear();
    print->ok = CV_TRUE;
    print->failing = QStringLiteral("Print");
    EXPECT_EQ(messageOf([&] { package.Print(1, true, true); }), QStringLiteral("打印程序内部错误"));
    // LoadReport's errors are not replaced.
    print->errorText = QStringLiteral("报表格式不存在");
    print->failing = QStringLiteral("LoadReport");
    EXPECT_EQ(messageOf([&] { package.LoadReport(1, false); }), QStringLiteral("打印程序内部错误"));
}

TEST_F(TPrintPackageTest, LoadReportNeedsVersionAboveOne)
{
    const QString tooOld = QStringLiteral("打印程序版本不能低于2.0,请升级打印程序.");
    const struct {
        double version;
        bool hasPrint2;
        bool passes;
    } cases[] = {{1.0, true, false}, {0.9, true, false}, {1.5, true, true}, {2.0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // `print` is replaced for each case, so the fixture member and the new package refer to
        // the same fake, and the last check reads its calls.
        print = ComPtr<FakePrint>(new FakePrint(c.hasPrint2));
        print->version = c.version;
        TPrintPackage fresh;
        host.state().packages.insert(QStringLiteral("Cv.Print"),
                                     ComPtr<ICVExtention>(new FakePackage(unknown(print))));
        ASSERT_TRUE(fresh.Prepare(false));
        EXPECT_EQ(fresh.Print2() != nullptr, c.hasPrint2);
        if (c.passes) {
            EXPECT_TRUE(fresh.LoadReport(2, false));
            continue;
        }
        try {
            fresh.LoadReport(2, false);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), tooOld);
        }
        // A refused LoadReport never reaches the print program.
        EXPECT_FALSE(print->calls.contains(QStringLiteral("LoadReport 2 0")));
    }
}

} // namespace
} // namespace cv::test
