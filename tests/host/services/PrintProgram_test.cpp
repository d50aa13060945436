// The print program "Cv.Print" as the module's print package drives it, on the
// demo database's report formats, down to the PDF a preview prints.
#include "ServicesFixture.h"

#include "host/services/PrintProgram.h"
#include "host/services/ReportDesignDialog.h"
#include "host/services/ReportFormat.h"
#include "host/services/ReportPreviewDialog.h"

#include "platform/text/Hex.h"

#include <QAction>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTest>

using namespace cv;
using namespace cv::host;
using namespace cv::host::testing;
using namespace corvelian;

namespace {

// Runs pdftotext with "-" as the output, so the text arrives on standard output. The wait has no
// timeout, and pdftotext must be found on the PATH.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(-1));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The data list text the module sends: hex of the lines of hex values.
QString dataList(int index, const QStringList& values)
{
    // Each value becomes hex and ends with CRLF, then the whole block is hex-encoded again. The
    // result is prefixed with "index=" and ends with CRLF, so several lists can be joined one
    // after another.
    QString lines;
    for (const QString& v : values)
        lines += text::textToHex(v) + QStringLiteral("\r\n");
    return QStringLiteral("%1=%2\r\n").arg(index).arg(text::textToHex(lines));
}

// SetUp takes the print program by name from the fixture, casts it to PrintProgram, and calls
// Restart, so every test starts with no variables, data lists or loaded HTML.
class PrintProgramTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        print = create<ICVPrint2>(QStringLiteral("Cv.Print"), false);
        ASSERT_TRUE(print);
        // The cast reaches loadedHtml, variables, dataLists and printEnabled, which are not part
        // of ICVPrint2. It yields null, and the assertion fails, if create returned another
        // implementation.
        program = dynamic_cast<PrintProgram*>(print.get());
        ASSERT_TRUE(program);
        ASSERT_EQ(print->Restart(), CV_OK);
    }

    // The format count that SelectReport writes into result is discarded. Only the status is
    // asserted.
    void select(const QString& code, const QString& variables, const QString& lists = {})
    {
        std::int32_t result = -1;
        ASSERT_EQ(print->SelectReport(wideArg(code), wideArg(variables), wideArg(lists), &result),
                  CV_OK);
    }

    QString errorText()
    {
        WideString text;
        EXPECT_EQ(print->GetErrorText(text.put()), CV_OK);
        return text.toQString();
    }

    // Returns the first column of the first row. Callers use it only for statements that always
    // return a row.
    QVariant one(const QString& statement) { return database->run(statement).rows.at(0).at(0); }

    ComPtr<ICVPrint2> print;
    PrintProgram* program = nullptr;
};

TEST_F(PrintProgramTest, HasOneDefaultFormatForEveryReportTheModulePrints)
{
    double version = 0;
    ASSERT_EQ(print->GetVersion(&version), CV_OK);
    EXPECT_GE(version, 2.0);
    EXPECT_LT(version, 3.0);
    // The variables each report's callers send, with a row of the demo to show.
    const auto prescription = [this](int kind) {
        return one(QStringLiteral("SELECT min(CBM01) FROM CBM1 WHERE CBM06 = %1").arg(kind))
            .toString();
    };
    const std::pair<const char*, QString> reports[] = {
        {"CV.Clinical.YSYZBL.000002", QStringLiteral("ReportVar.0=4\r\nVAF01=4")},
        {"CV.DocMedApply001", QStringLiteral("ReportVar.0=1662\r\nReportId=1662")},
        {"CV.Clinical.U.000002", QStringLiteral("CBM01=") + prescription(0)},
        {"HIS.S.000024", QStringLiteral("CBM01=") + prescription(1)},
        {"HIS.S.000025", QStringLiteral("CBM01=") + prescription(2)},
        {"TJ999.000001", QString()},
    };
    for (const auto& [code, variables] : reports) {
        SCOPED_TRACE(code);
        const auto formats = ReportFormat::ofReport(*database, QString::fromUtf8(code));
        ASSERT_FALSE(formats.empty());
        // The patent medicine prescription is the demo's report without a default.
        const bool noDefault = QString::fromUtf8(code) == QStringLiteral("HIS.S.000024");
        // Every report has exactly one default format except HIS.S.000024, which has none.
        EXPECT_EQ(std::count_if(formats.begin(), formats.end(),
                                [](const ReportFormat& f) { return f.isDefault; }),
                  noDefault ? 0 : 1);
        std::int32_t count = 0;
        // Passing null for the lists sends no data list. The count written back must equal the
        // number of formats stored for the report.
        ASSERT_EQ(print->SelectReport(wideArg(QString::fromUtf8(code)), wideArg(variables), nullptr,
                                      &count),
                  CV_OK);
        EXPECT_EQ(count, std::int32_t(formats.size()));
        for (const ReportFormat& f : formats) {
            CvWordBool ok = 0;
            EXPECT_EQ(print->LoadReport(f.id, 0, &ok), CV_OK) << errorText().toStdString();
            // Every format shows rows of the demo, not just its headings.
            EXPECT_GE(program->loadedHtml().count(u"<tr>"), 2) << f.id;
            EXPECT_FALSE(program->loadedHtml().contains(u"没有编号")) << f.id;
        }
    }
}

TEST_F(PrintProgramTest, AnswersItsCommands)
{
    struct Case {
        const char16_t* command;
        int answer;
    };
    // SetVars, .EnabledPrint and .CheckUser answer 1 for the fixture's default user. An unknown
    // command answers 0 and leaves its name in the error text.
    const Case cases[] = {
        {u"SetVars ReportVar.0=4\r\nVAF01=4\r\n", 1},
        {u".EnabledPrint 0", 1},
        {u".CheckUser", 1},
        {u".Unknown", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print->Command(c.command), c.answer);
    EXPECT_EQ(program->variables().value(QStringLiteral("VAF01")), QStringLiteral("4"));
    EXPECT_EQ(program->variables().size(), 2);
    EXPECT_FALSE(program->printEnabled());
    EXPECT_TRUE(errorText().contains(u".Unknown"));

    // A second SetVars replaces the variables rather than adding to them: only CBM01 remains.
    EXPECT_EQ(print->Command(u"SetVars CBM01=9\r\n"), 1);
    EXPECT_EQ(program->variables().keys(), QStringList{QStringLiteral("CBM01")});
    EXPECT_EQ(print->Command(u".EnabledPrint 1"), 1);
    EXPECT_TRUE(program->printEnabled());

    state->config.userId = 1002; // a doctor, who may not design
    EXPECT_EQ(print->Command(u".CheckUser"), 0);
}

TEST_F(PrintProgramTest, FillsVariablesAndDataListsIntoTheFormat)
{
    // Inserts a throwaway format 90 for report T.1 whose template uses a variable, ReportVar.0,
    // and the items of list 0.
    sql(QStringLiteral("INSERT INTO cv_report_formats VALUES (90, 'T.1', '测试', 1, "
                       "'<p>{{VAF01}}|{{ReportVar.0}}|{{#list 0}}[{{Item}}]{{/list}}</p>')"));
    // Trace: VAF01=8 and ReportVar.0=7 give "8|7|". List 0 has two items, so the list section is
    // rendered twice, giving "[11,12,15][阿莫西林]". The commas stay inside one item because items are
    // split only by lines.
    select(QStringLiteral("T.1"), QStringLiteral("ReportVar.0=7\r\nVAF01=8\r\n"),
           dataList(0, {QStringLiteral("11,12,15"), QStringLiteral("阿莫西林")}));
    CvWordBool ok = 0;
    ASSERT_EQ(print->LoadReport(90, 0, &ok), CV_OK) << errorText().toStdString();
    EXPECT_NE(ok, 0);
    EXPECT_TRUE(program->loadedHtml().contains(QStringLiteral("8|7|[11,12,15][阿莫西林]")))
        << program->loadedHtml().toStdString();

    // Restart clears everything that SelectReport and LoadReport left behind.
    ASSERT_EQ(print->Restart(), CV_OK);
    EXPECT_TRUE(program->loadedHtml().isEmpty());
    EXPECT_TRUE(program->variables().isEmpty());
    EXPECT_TRUE(program->dataLists().isEmpty());
}

TEST_F(PrintProgramTest, ReportsFailuresThroughItsErrorText)
{
    struct Case {
        const char* code;
        int formatId;
        const char* error;
    };
    // Format 999 does not exist. Format 5 exists, but it belongs to another report than the
    // selected one, so it fails with its own message.
    const Case cases[] = {
        {"CV.Clinical.YSYZBL.000002", 999, "报表格式999不存在."},
        {"CV.Clinical.YSYZBL.000002", 5, "报表格式5不属于报表CV.Clinical.YSYZBL.000002."},
    };
    for (const Case& c : cases) {
        select(QString::fromUtf8(c.code), QStringLiteral("VAF01=1\r\n"));
        CvWordBool ok = CV_TRUE;
        // ok starts as true, so the zero that follows shows Preview resets it on failure.
        // GetErrorText and GetLastError must return the same message.
        EXPECT_NE(print->Preview(c.formatId, CV_TRUE, &ok), CV_OK);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(errorText(), QString::fromUtf8(c.error));
        WideString last;
        ASSERT_EQ(print->GetLastError(last.put()), CV_OK);
        EXPECT_EQ(last.toQString(), QString::fromUtf8(c.error));
    }
}

// A template's statement cannot freeze or exhaust the host: an endless one is
// stopped after its time, one that returns too many rows is refused, and the
// user reads why. The design dialog's test run renders the same way.
TEST_F(PrintProgramTest, ATemplateStatementHasATimeAndARowLimit)
{
    struct Case {
        int id;
        const char* statement;
        const char* error;
    };
    // Case 91 is a recursive query that never ends and must be stopped by the time limit. Case 92
    // yields 20000 rows, twice the row limit.
    const Case cases[] = {
        {91,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n",
         "报表模板的查询运行超过 5 秒，已停止。"},
        {92,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
         "SELECT i FROM n",
         "报表模板的查询返回超过 10000 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each case inserts its own format id, so the second insert does not collide with the
        // first. The statement is spliced into a #sql section of the template.
        sql(QStringLiteral("INSERT INTO cv_report_formats VALUES (%1, 'T.2', '测试', 0, "
                           "'<p>{{#sql %2}}{{i}}{{/sql}}</p>')")
                .arg(c.id)
                .arg(QString::fromUtf8(c.statement)));
        select(QStringLiteral("T.2"), QStringLiteral("VAF01=1\r\n"));
        CvWordBool ok = CV_TRUE;
        EXPECT_NE(print->LoadReport(c.id, 0, &ok), CV_OK);
        EXPECT_EQ(ok, 0);
        EXPECT_TRUE(errorText().contains(QString::fromUtf8(c.error))) << errorText().toStdString();
    }
    // The connection is free again for the next statement.
    EXPECT_EQ(one(QStringLiteral("SELECT 1")).toInt(), 1);
}

TEST_F(PrintProgramTest, PrintsThePreviewOfAnOperationApplicationToPdf)
{
    // Setting pdfPath on the context sends the print to that file. previewRunner takes the place
    // of running the dialog, so the test drives it by hand.
    const QString pdf = dir.filePath(QStringLiteral("application.pdf"));
    services.context->pdfPath = pdf;
    bool printEnabled = false;
    // Shows the dialog and saves a screenshot to print_preview.png in the working directory. It
    // records whether the print action is enabled before triggering it, which writes the PDF.
    services.context->previewRunner = [&](ReportPreviewDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_GE(dialog.pageCount(), 1);
        EXPECT_TRUE(dialog.grab().save(QStringLiteral("print_preview.png")));
        printEnabled = dialog.printAction()->isEnabled();
        dialog.printAction()->trigger();
        return dialog.result();
    };
    // As the operation approval list sends it for application 4.
    select(QStringLiteral("CV.Clinical.YSYZBL.000002"),
           QStringLiteral("ReportVar.0=4\r\nVAF01=4\r\n"));
    // The variables are sent a second time through Command. ".EnabledPrint 1" is what leaves the
    // preview's print action enabled, and that is checked after Preview returns.
    ASSERT_EQ(print->Command(u"SetVars ReportVar.0=4\r\nVAF01=4\r\n"), 1);
    ASSERT_EQ(print->Command(u".EnabledPrint 1"), 1);
    CvWordBool ok = 0;
    ASSERT_EQ(print->Preview(1, CV_TRUE, &ok), CV_OK) << errorText().toStdString();
    EXPECT_NE(ok, 0);
    EXPECT_TRUE(printEnabled);

    const QString text = pdfText(pdf);
    // The operation and the extra line are read from the demo rather than fixed, so the expected
    // text follows the data. VAF01A = 4 picks a row tied to application 4.
    const QString operation =
        one(QStringLiteral("SELECT VAF22 FROM VAF1 WHERE VAF01 = 4")).toString();
    const QString extra =
        one(QStringLiteral("SELECT VAF22 FROM VAF1 WHERE VAF01A = 4 AND BCK01B = 32")).toString();
    for (const QString& expected :
         {QStringLiteral("手术申请单"), QStringLiteral("刘志强"), QStringLiteral("升结肠恶性肿瘤"),
          QStringLiteral("备血400ml"), operation, extra}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
}

TEST_F(PrintProgramTest, PrintsAWesternPrescriptionWithTheLinesOfItsDataList)
{
    const int prescription =
        one(QStringLiteral("SELECT min(CBM01) FROM CBM1 WHERE CBM06 = 0")).toInt();
    // At least two lines are needed. That way the absence of the second line in the PDF proves
    // that only the line sent in the list is printed.
    const QueryResult lines = database->run(
        QStringLiteral("SELECT VAF01, VAF22 FROM VAF1 WHERE CBM01 = %1 ORDER BY VAF01")
            .arg(prescription));
    ASSERT_GE(lines.rows.size(), 2u);
    // Here the PDF path comes from the setting Cv.Print.PdfPath instead of the context.
    state->config.settings.insert(QStringLiteral("Cv.Print.PdfPath"),
                                  dir.filePath(QStringLiteral("rx.pdf")));
    // Only the first line is sent: the prescription shows what the list holds.
    const QString first = lines.rows[0][0].toString();
    select(QStringLiteral("CV.Clinical.U.000002"), QStringLiteral("CBM01=%1\r\n").arg(prescription),
           dataList(0, {first}));
    CvWordBool ok = 0;
    ASSERT_EQ(print->Print(5, CV_TRUE, CV_TRUE, &ok), CV_OK) << errorText().toStdString();
    EXPECT_NE(ok, 0);
    const QString text = pdfText(dir.filePath(QStringLiteral("rx.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("处方笺"))) << text.toStdString();
    // Only the first space-separated word of each line's VAF22 is compared.
    EXPECT_TRUE(text.contains(lines.rows[0][1].toString().section(u' ', 0, 0)));
    EXPECT_FALSE(text.contains(lines.rows[1][1].toString().section(u' ', 0, 0)));
}

TEST_F(PrintProgramTest, PreviewHonoursEnabledPrint)
{
    bool printEnabled = true;
    // The runner only records the state of the print action and rejects the dialog, so nothing is
    // printed.
    services.context->previewRunner = [&](ReportPreviewDialog& dialog) {
        printEnabled = dialog.printAction()->isEnabled();
        return int(QDialog::Rejected);
    };
    select(QStringLiteral("CV.DocMedApply001"), QStringLiteral("ReportId=1661\r\n"));
    ASSERT_EQ(print->Command(u".EnabledPrint 0"), 1);
    CvWordBool ok = 0;
    ASSERT_EQ(print->Preview(3, CV_TRUE, &ok), CV_OK) << errorText().toStdString();
    EXPECT_FALSE(printEnabled);
}

TEST_F(PrintProgramTest, DesignSavesAValidTemplateAndRefusesABrokenOne)
{
    // The template of format 8 is saved before the cases, so the final check can show the first
    // case really saved.
    const QString before = ReportFormat::load(*database, 8).templateText;
    struct Case {
        const char* edit;
        bool saves;
    };
    // The cases run in order, and the first one saves. A refused case must therefore leave the
    // first case's text in place, which is why the expected text below is fixed.
    const Case cases[] = {
        {"<h1>用药申请单 {{VDZ01}}</h1>", true},
        {"<h1>{{#list 0}}</h1>", false},
        // Previewing what the author types never writes.
        {"{{#sql SELECT 1; DELETE FROM VDZ1}}{{/sql}}", false},
        {"{{#sql DELETE FROM VDZ1 WHERE VDZ01 = :VDZ01}}{{/sql}}", false},
    };
    const QVariant applications = one(QStringLiteral("SELECT count(*) FROM VDZ1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        QString previewed;
        // The runner types the template, refreshes the preview, and records either "ok" or the
        // preview's error. It then calls save. A refused template must leave format 8 unchanged
        // and produce a preview error.
        services.context->designRunner = [&](ReportDesignDialog& dialog) {
            dialog.setTemplateText(QString::fromUtf8(c.edit));
            dialog.refreshPreview();
            previewed = dialog.errorText().isEmpty() ? QStringLiteral("ok") : dialog.errorText();
            dialog.save();
            return dialog.result();
        };
        select(QStringLiteral("TJ999.000001"), QStringLiteral("VDZ01=3\r\n"));
        CvWordBool ok = 0;
        ASSERT_EQ(print->Design(8, &ok), CV_OK) << errorText().toStdString();
        EXPECT_NE(ok, 0);
        const QString saved = ReportFormat::load(*database, 8).templateText;
        EXPECT_EQ(saved, c.saves ? QString::fromUtf8(c.edit)
                                 : QStringLiteral("<h1>用药申请单 {{VDZ01}}</h1>"));
        EXPECT_EQ(previewed == QLatin1String("ok"), c.saves) << previewed.toStdString();
    }
    EXPECT_NE(before, ReportFormat::load(*database, 8).templateText);
    // An unchanged count in VDZ1 shows that neither DELETE statement ran, neither in the preview
    // nor when saving.
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM VDZ1")), applications);
}

} // namespace
