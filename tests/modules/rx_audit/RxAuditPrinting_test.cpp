// The audit window's reports: the focused prescription previewed inside the
// window by its kind, and the list previewed, printed and designed; with
// pictures of the window at work.
#include "common/AccessibleWalk.h"
#include "RxAuditFixture.h"

#include "modules/rx_audit/PreviewSplitter.h"
#include "services/TCVEmbReportPreview.h"
#include "services/TPrintPackage.h"

#include "host/services/PrintProgram.h"
#include "host/services/ReportDesignDialog.h"
#include "host/services/ReportPreviewDialog.h"

#include "platform/widgets/BarImageCombo.h"

#include <QAccessible>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>
#include <QTextBrowser>

#ifndef CV_SCREENSHOT_DIR
// Screenshots go to a directory relative to the working directory unless the build defines
// CV_SCREENSHOT_DIR.
#define CV_SCREENSHOT_DIR "screenshots"
#endif

namespace cv::test {
namespace {

class RxAuditPrintingTest : public RxAuditFixture {
protected:
    // The print package's interface cast to host::PrintProgram; the cast gives null for any other
    // type, which the tests check before use.
    host::PrintProgram* printProgram() const
    {
        return dynamic_cast<host::PrintProgram*>(services::PrintPackage().PrintInterface());
    }

    using PreviewSplitter = modules::rx_audit::PreviewSplitter;

    PreviewSplitter* splitter() const
    {
        return form->findChild<modules::rx_audit::PreviewSplitter*>(QStringLiteral("splPreview"));
    }

    QString previewText() const
    {
        // The text of the QTextBrowser inside the clinical preview panel; empty while the panel
        // holds no browser.
        auto* page = form->findChild<QWidget*>(QStringLiteral("pnlPreviewClinical"))
                         ->findChild<QTextBrowser*>();
        return page ? page->toPlainText() : QString();
    }

    // Clicks the row of a prescription with the preview open.
    void previewPrescription(int prescription)
    {
        // rowOf locates the prescription in the list and returns its 0-based row, or -1.
        const int row = rowOf(QStringLiteral("CBM01"), prescription);
        ASSERT_GE(row, 0) << prescription;
        // The panel is opened first so the click on the row loads its preview.
        if (!splitter()->isPanelOpen())
            splitter()->openPanel();
        // A click on the name column moves the focused record like a user's click.
        clickCell(row, QStringLiteral("Grid1DBTableView1VAA05"));
        // The host's preview window moves into the panel from the event loop.
        services::TCVEmbReportPreview* preview = form->EmbeddedPreview();
        ASSERT_NE(preview, nullptr);
        // If a browser is already there, no wait is needed; otherwise the test waits up to 5000 ms
        // for HostWindowAdopted and fails if it never comes.
        if (!preview->findChild<QTextBrowser*>()) {
            QSignalSpy adopted(preview, &services::TCVEmbWindow::HostWindowAdopted);
            ASSERT_TRUE(adopted.wait(5000));
        }
    }

    int firstPending(int kind)
    {
        // The smallest pending prescription (VFK12 = 0) of a CBM06 kind; with none, min gives NULL
        // and toInt 0.
        return scalar(QStringLiteral("SELECT min(f.CBM01) FROM VFK1 f JOIN CBM1 c ON "
                                     "c.CBM01 = f.CBM01 WHERE f.VFK12 = 0 AND c.CBM06 = %1")
                          .arg(kind))
            .toInt();
    }

    void saveScreenshot(const QString& name)
    {
        const QString directory = QStringLiteral(CV_SCREENSHOT_DIR);
        QDir().mkpath(directory);
        // The grab is taken only after the queued events have run.
        QApplication::processEvents(); // the window as it shows once the handlers are done
        EXPECT_TRUE(form->grab().save(QDir(directory).filePath(cv::test::screenshotName(name))));
    }
};

TEST_F(RxAuditPrintingTest, AWesternPrescriptionPreviewsItsLinesInsideTheWindow)
{
    ASSERT_TRUE(open());
    // The panel starts closed.
    EXPECT_FALSE(splitter()->isPanelOpen());
    runReport(kPendingReport);
    const int prescription = firstPending(0);
    previewPrescription(prescription);

    QStringList lines;
    // The lines are ordered by VAF59, then VAF01.
    for (const auto& row : runtime->database()
                               .run(QStringLiteral("SELECT VAF01 FROM VAF1 WHERE CBM01 = %1 "
                                                   "ORDER BY VAF59, VAF01")
                                        .arg(prescription))
                               .rows)
        lines << row.at(0).toString();
    // The chosen demo prescription has three lines.
    ASSERT_EQ(lines.size(), 3);
    host::PrintProgram* print = printProgram();
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->reportCode(), QStringLiteral("CV.Clinical.U.000002"));
    EXPECT_EQ(print->variables().value(QStringLiteral("CBM01")), QString::number(prescription));
    // The first data list is one string of the line ids joined by commas, so ids a, b, c arrive as
    // "a,b,c".
    EXPECT_EQ(print->dataLists().value(0), QStringList{lines.join(u',')});
    // The drug name of the first line must appear in the rendered preview.
    const QString drug =
        scalar(QStringLiteral("SELECT y.BBY05 FROM VAF1 v JOIN BBY1 y ON y.BBY01 = v.BBY01 "
                              "WHERE v.VAF01 = %1")
                   .arg(lines[0]))
            .toString();
    EXPECT_TRUE(previewText().contains(drug)) << previewText().toStdString();
    EXPECT_TRUE(previewText().contains(QStringLiteral("处 方 笺")));
    // The toolbar's format list now holds the formats of the prescription report.
    auto* formats = form->findChild<widgets::BarImageCombo*>(QStringLiteral("RepList1"));
    EXPECT_EQ(formats->itemText(0), QStringLiteral("西药处方"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// The preview opens and closes without the mouse: with its key from the
// list, and through the handle's action for a screen reader, which also
// reads whether it is open.
TEST_F(RxAuditPrintingTest, ThePreviewOpensFromTheKeyboardAndForAScreenReader)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    PreviewSplitter* split = splitter();
    ASSERT_FALSE(split->isPanelOpen());
    // The handle belongs to the panel's index in the splitter.
    QSplitterHandle* handle = split->handle(split->indexOf(split->panel()));
    // NativeText is the form the tooltip shows to the user.
    const QString key = PreviewSplitter::toggleKey().toString(QKeySequence::NativeText);
    EXPECT_TRUE(handle->toolTip().contains(key)) << handle->toolTip().toStdString();

    QSignalSpy opened(split, &PreviewSplitter::afterOpen);
    // The key sequence reaches the splitter only with the focus on the list.
    grid()->setFocus();
    QTest::keySequence(grid(), PreviewSplitter::toggleKey());
    EXPECT_TRUE(split->isPanelOpen());
    EXPECT_EQ(opened.count(), 1);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(handle);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("处方预览"));
    // The interface reports expanded while the panel is open, collapsed after the toggle closes
    // it.
    EXPECT_TRUE(a11y->state().expanded);
    ASSERT_NE(a11y->actionInterface(), nullptr);
    // The toggle action is what a screen reader invokes instead of a drag.
    a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(split->isPanelOpen());
    EXPECT_TRUE(a11y->state().collapsed);
    QTest::keySequence(grid(), PreviewSplitter::toggleKey());
    EXPECT_TRUE(split->isPanelOpen());
    EXPECT_EQ(opened.count(), 2);
    // With the list loaded and the panel open, every control has its name.
    const QStringList faults = accessibilityFaults(form);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(RxAuditPrintingTest, KindsWithoutAReportOrAFormatLeaveThePreviewEmpty)
{
    struct Case {
        const char* scenario;
        int prescription;
        // The same count applies to both log messages checked below.
        int logged; // entries "读取报表格式失败."
    };
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    splitter()->openPanel();
    // Prescription 171 is the kind 3 case; the kind 1 case is the first pending one of its kind.
    const Case cases[] = {
        {"kind 3: no prescription report", 171, 0},
        {"kind 1: no default format", firstPending(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // A kind 2 prescription is previewed first so an empty page afterwards proves the old one
        // was cleared.
        previewPrescription(firstPending(2)); // something shown before
        ASSERT_FALSE(previewText().isEmpty());
        // Clearing the progress list leaves only the steps of the next preview, a start text and
        // an empty end.
        runtime->host().state().progress.clear();
        // Counts before the preview, so only the entries it adds are compared.
        const int logged = logCount(QStringLiteral("加载处方信息"));
        const int noFormat = logCount(QStringLiteral("读取报表格式失败."));

        previewPrescription(c.prescription);
        EXPECT_TRUE(previewText().isEmpty()) << previewText().toStdString();
        EXPECT_EQ(logCount(QStringLiteral("加载处方信息")) - logged, c.logged);
        EXPECT_EQ(logCount(QStringLiteral("读取报表格式失败.")) - noFormat, c.logged);
        const auto& progress = runtime->host().state().progress;
        ASSERT_EQ(progress.size(), 2u);
        EXPECT_EQ(progress.front().text, QStringLiteral("正在加载处方信息..."));
        EXPECT_TRUE(progress.back().text.isEmpty());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(RxAuditPrintingTest, TheListIsPreviewedPrintedAndDesignedInTheChosenFormat)
{
    int previews = 0;
    // Each list preview must have at least one page.
    services().previewRunner = [&](host::ReportPreviewDialog& dialog) {
        ++previews;
        EXPECT_GT(dialog.pageCount(), 0);
        return int(QDialog::Accepted);
    };
    int designs = 0;
    services().designRunner = [&](host::ReportDesignDialog&) {
        ++designs;
        return int(QDialog::Rejected);
    };
    services().pdfPath = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(open());

    // Nothing to print before a report has run.
    trigger("btn5");
    // Before a report runs, btn5 opens no preview.
    EXPECT_EQ(previews, 0);

    runReport(kPendingReport);
    trigger("btn5");
    EXPECT_EQ(previews, 1);
    // Previewing the list uses format 3 and passes the report id as the string "1661".
    EXPECT_EQ(form->PrintFormatId(), 3);
    EXPECT_EQ(printProgram()->variables().value(QStringLiteral("ReportId")),
              QStringLiteral("1661"));

    // btn6 prints to pdfPath; its text must hold the list's title and the first row's VAA05.
    trigger("btn6");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {services().pdfPath, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("处方审核清单（待审核处方）")))
        << content.toStdString();
    EXPECT_TRUE(content.contains(at(0, QStringLiteral("VAA05")).toString()));

    // Choosing a format opens the designer for it.
    auto* formats = form->findChild<widgets::BarImageCombo*>(QStringLiteral("RepList1"));
    // The combo index of format id 4, or -1 if not offered.
    const int detailed = formats->findData(4);
    ASSERT_GE(detailed, 0);
    // Emitting activated acts as a user's choice: the format becomes 4 and the designer opens
    // once.
    emit formats->activated(detailed);
    EXPECT_EQ(form->PrintFormatId(), 4);
    EXPECT_EQ(designs, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// After a preview the format list holds the prescription's formats; the list
// is still previewed, printed and designed in one of its own.
TEST_F(RxAuditPrintingTest, AfterAPreviewTheListIsPrintedInOneOfItsOwnFormats)
{
    int previews = 0;
    services().previewRunner = [&](host::ReportPreviewDialog&) {
        ++previews;
        return int(QDialog::Accepted);
    };
    int designs = 0;
    services().designRunner = [&](host::ReportDesignDialog&) {
        ++designs;
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    // The preview replaces the combo's items with the prescription's formats.
    previewPrescription(firstPending(0));
    auto* formats = form->findChild<widgets::BarImageCombo*>(QStringLiteral("RepList1"));
    ASSERT_EQ(formats->itemText(0), QStringLiteral("西药处方"));

    // The pharmacist picks what the list shows now, then previews the list.
    emit formats->activated(0);
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(form->PrintFormatId(), 3);
    trigger("btn5");
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(form->PrintFormatId(), 3);
    EXPECT_EQ(printProgram()->reportCode(), QStringLiteral("CV.DocMedApply001"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(RxAuditPrintingTest, WithoutAFormatTheListAsksForOne)
{
    // Only the list report loses its default, so btn5 must ask for a format rather than preview.
    exec(QStringLiteral("UPDATE cv_report_formats SET is_default = 0 WHERE report_code = "
                        "'CV.DocMedApply001'"));
    int previews = 0;
    services().previewRunner = [&](host::ReportPreviewDialog&) {
        ++previews;
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    trigger("btn5");
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先选择报表格式.")});
}

TEST_F(RxAuditPrintingTest, PicturesOfTheWindowAtWork)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    saveScreenshot(QStringLiteral("rx_audit_list.png"));

    // Rows 0 and 2 are ticked and row 3 gets a reason picked from the search window.
    tick(0);
    tick(2);
    pickReason(3, QStringLiteral("用量"));
    clickCell(1, QStringLiteral("Grid1DBTableView1VAA05"));
    saveScreenshot(QStringLiteral("rx_audit_ticked.png"));

    // A prescription near the ticked rows, of a kind with a default format.
    int shown = -1;
    // The first row not of kind 1, since a kind 1 prescription has no default format and would
    // leave the preview empty.
    for (int row = 0; row < list().recordCount() && shown < 0; ++row)
        if (at(row, QStringLiteral("CBM06")).toInt() != 1)
            shown = row;
    previewPrescription(at(shown, QStringLiteral("CBM01")).toInt());
    EXPECT_FALSE(previewText().isEmpty());
    saveScreenshot(QStringLiteral("rx_audit_preview.png"));

    // The rejected prescriptions: their status reads whole.
    runReport(1663);
    ASSERT_GT(list().recordCount(), 0);
    // The status column shows its text, not the stored number.
    EXPECT_EQ(grid()
                  ->model()
                  ->index(0, columnIndex(QStringLiteral("Grid1DBTableView1VFK12")))
                  .data()
                  .toString(),
              QStringLiteral("审核不通过"));
    saveScreenshot(QStringLiteral("rx_audit_rejected.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace cv::test
