// The audit window sends and shows what the pharmacist sees: tick-all over
// the rows the filter shows, a report whose dialog was cancelled, details that
// follow the current row, the list opened by a command text refreshed as
// itself, identifiers that cannot be typed over, whole statuses, a timer that
// does not ask again, and the header's tick box that shows the rows.
#include "common/DeskUser.h"
#include "RxAuditFixture.h"

#include "modules/rx_audit/AuditStore.h"
#include "modules/rx_audit/ColumnValueFilter.h"
#include "modules/rx_audit/PreviewSplitter.h"
#include "services/TPrintPackage.h"

#include "host/services/PrintProgram.h"

#include "platform/widgets/HeaderGlyph.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>

namespace cv::test {
namespace {

class RxAuditWhatIsSeenTest : public RxAuditFixture {
protected:
    static constexpr int kApprovedReport = 1662;
    static constexpr int kPatientReport = 1665; // asks for a patient's name

    // From now on the host's parameter dialog is cancelled.
    void cancelParameterDialogs()
    {
        auto* package = dynamic_cast<host::SystemPackage*>(
            host().state().packages.value(QStringLiteral("CV.System")).get());
        ASSERT_NE(package, nullptr);
        package->setDialogRunner([this](host::ScriptParameterDialog&) {
            ++parameterDialogs;
            return int(QDialog::Rejected);
        });
    }

    bool editable(int row, const QString& column)
    {
        const Qt::ItemFlags flags = grid()->model()->flags(cell(row, column));
        return flags.testFlag(Qt::ItemIsEditable) || flags.testFlag(Qt::ItemIsUserCheckable);
    }

    widgets::HeaderGlyph* glyph() const { return grid()->headerGlyph(columnIndex(checkColumn())); }

    void clickGlyph()
    {
        const QPoint at = grid()->headerGlyphRect(columnIndex(checkColumn())).center();
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, at);
    }

    QStringList ticks()
    {
        QStringList out;
        for (int row = 0; row < list().recordCount(); ++row)
            out << at(row, QStringLiteral("FCheck")).toString();
        return out;
    }

    QStringList records()
    {
        QStringList out;
        for (int row = 0; row < list().recordCount(); ++row)
            out << at(row, QStringLiteral("VFK01")).toString();
        return out;
    }

    // The VAF01 of every row of a table, in its order.
    static QStringList lineIds(MemTable& table)
    {
        QStringList out;
        const int field = table.active() ? table.fieldIndex(QStringLiteral("VAF01")) : -1;
        for (int row = 0; field >= 0 && row < table.recordCount(); ++row)
            out << table.valueAt(row, field).toString();
        return out;
    }

    // The lines of a prescription as a click on its row shows them.
    QStringList linesOf(int prescription, int scope)
    {
        MemTable lines;
        MemTable diagnoses;
        modules::rx_audit::LoadPrescriptionDetails(lines, diagnoses, prescription, scope);
        return lineIds(lines);
    }

    host::PrintProgram* printProgram() const
    {
        return dynamic_cast<host::PrintProgram*>(services::PrintPackage().PrintInterface());
    }

    modules::rx_audit::PreviewSplitter* splitter() const
    {
        return form->findChild<modules::rx_audit::PreviewSplitter*>(QStringLiteral("splPreview"));
    }

    int pending()
    {
        return scalar(QStringLiteral("SELECT count(*) FROM VFK1 WHERE VFK12 = 0")).toInt();
    }
};

// 1: with the "医生ID" filter on, tick-all and the audit reach only the rows shown.
TEST_F(RxAuditWhatIsSeenTest, TickAllTicksAndTheAuditSendsOnlyTheRowsTheFilterShows)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    const int rows = list().recordCount();
    auto* filter = grid()->findChild<modules::rx_audit::ColumnValueFilter*>();
    ASSERT_NE(filter, nullptr);
    ASSERT_GT(filter->values().size(), 1);
    const QString doctor = filter->values().first();
    filter->setValue(doctor);
    int shown = 0;
    for (int row = 0; row < rows; ++row)
        shown += !grid()->isRowHidden(row);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, rows);

    clickGlyph();
    QStringList shownRecords;
    for (int row = 0; row < rows; ++row) {
        const bool isShown = at(row, QStringLiteral("BCE01A")).toString() == doctor;
        EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), isShown ? 1 : 0) << row;
        if (isShown)
            shownRecords << at(row, QStringLiteral("VFK01")).toString();
    }
    EXPECT_TRUE(glyph()->isChecked());

    const int before = pending();
    trigger("btn1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(pending(), before - shown);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VFK1 WHERE VFK12 = 1 AND VFK01 IN (%1)")
                         .arg(shownRecords.join(u',')))
                  .toInt(),
              shown);
}

// 2 and 9: a report whose parameter dialog is cancelled changes nothing: the
// list and its read-only rule stay, and before any list there is no error.
TEST_F(RxAuditWhatIsSeenTest, ACancelledParameterDialogKeepsTheListAndItsRule)
{
    struct Case {
        const char* scenario;
        int shownReport; // 0: no list yet
    } cases[] = {{"the approved list shown", kApprovedReport}, {"no list yet", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        signIn(kPharmacist);
        answerParameterDialogs();
        ASSERT_TRUE(open());
        QStringList shown;
        if (c.shownReport) {
            runReport(c.shownReport);
            shown = records();
            ASSERT_FALSE(shown.isEmpty());
            ASSERT_FALSE(editable(0, checkColumn()));
        }

        cancelParameterDialogs();
        const int dialogs = parameterDialogs;
        runReport(kPendingReport);
        EXPECT_EQ(parameterDialogs, dialogs + 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        if (c.shownReport) {
            EXPECT_EQ(records(), shown);
            EXPECT_FALSE(editable(0, checkColumn()));
            EXPECT_FALSE(editable(0, reasonColumn()));
            // Rejecting sends nothing: nothing could be ticked.
            const int approved =
                scalar(QStringLiteral("SELECT count(*) FROM VFK1 WHERE VFK12 = 1")).toInt();
            trigger("btn3");
            EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM VFK1 WHERE VFK12 = 1")).toInt(),
                      approved);
        } else {
            EXPECT_FALSE(list().active());
            // Opening the preview panel before any list is harmless too.
            splitter()->openPanel();
            QApplication::processEvents();
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        messages.clear();
    }
}

// 3: lines, diagnoses and the preview follow the current row, also when the
// keyboard or a refresh moves it, and are cleared when no row is left.
TEST_F(RxAuditWhatIsSeenTest, DetailsAndPreviewFollowTheCurrentRowHoweverItMoves)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    ASSERT_GT(list().recordCount(), 3);
    splitter()->openPanel();
    const auto expectShows = [&](int row) {
        QApplication::processEvents();
        const int prescription = at(row, QStringLiteral("CBM01")).toInt();
        EXPECT_EQ(list().recNo() - 1, row);
        EXPECT_EQ(lineIds(form->kbm_G1()),
                  linesOf(prescription, at(row, QStringLiteral("ACF01")).toInt()));
        // Kinds 0 and 2 have a prescription report with a default format.
        const int kind = at(row, QStringLiteral("CBM06")).toInt();
        if (kind == 0 || kind == 2) {
            EXPECT_EQ(printProgram()->variables().value(QStringLiteral("CBM01")),
                      QString::number(prescription));
        }
        if (kind == 0) {
            EXPECT_EQ(printProgram()->dataLists().value(0),
                      QStringList{lineIds(form->kbm_G1()).join(u',')});
        }
    };

    // A western prescription followed by another prescription.
    int first = -1;
    for (int row = 0; row + 1 < list().recordCount() && first < 0; ++row)
        if (at(row, QStringLiteral("CBM06")).toInt() == 0 &&
            at(row + 1, QStringLiteral("CBM01")) != at(row, QStringLiteral("CBM01")))
            first = row;
    ASSERT_GE(first, 0);
    desk::clickCell(grid(), cell(first, QStringLiteral("Grid1DBTableView1VAA05")));
    expectShows(first);
    desk::key(grid(), Qt::Key_Down);
    expectShows(first + 1);
    desk::key(grid(), Qt::Key_Up);
    expectShows(first);

    // "刷新" puts the cursor on the first row.
    trigger("btn14");
    expectShows(0);

    // Everything was audited elsewhere: the list is empty, and so are the details.
    exec(QStringLiteral("UPDATE VFK1 SET VFK12 = 1, BCE01B = 1012 WHERE VFK12 = 0"));
    trigger("btn14");
    QApplication::processEvents();
    EXPECT_EQ(list().recordCount(), 0);
    EXPECT_EQ(form->kbm_G1().recordCount(), 0);
    EXPECT_EQ(form->kbm_G2().recordCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// 4: the list a command text opens is the one every refresh brings back.
TEST_F(RxAuditWhatIsSeenTest, ACommandTextListRefreshesAsItself)
{
    ASSERT_TRUE(open(QStringLiteral("提醒")));
    ASSERT_EQ(list().recordCount(), pending());
    const QString audited = at(0, QStringLiteral("VFK01")).toString();
    tick(0);
    trigger("btn1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT VFK12 FROM VFK1 WHERE VFK01 = ") + audited).toInt(), 1);
    EXPECT_EQ(list().recordCount(), pending());
    EXPECT_EQ(rowOf(QStringLiteral("VFK01"), audited.toInt()), -1);

    const QString elsewhere = at(0, QStringLiteral("VFK01")).toString();
    exec(QStringLiteral("UPDATE VFK1 SET VFK12 = 1, BCE01B = 1012 WHERE VFK01 = ") + elsewhere);
    fireTimer();
    EXPECT_EQ(rowOf(QStringLiteral("VFK01"), elsewhere.toInt()), -1);

    const QString another = at(0, QStringLiteral("VFK01")).toString();
    exec(QStringLiteral("UPDATE VFK1 SET VFK12 = 1, BCE01B = 1012 WHERE VFK01 = ") + another);
    trigger("btn14");
    EXPECT_EQ(rowOf(QStringLiteral("VFK01"), another.toInt()), -1);
    EXPECT_EQ(list().recordCount(), pending());
    EXPECT_EQ(parameterDialogs, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// 6: the prescription and the doctor are the record's, not the pharmacist's.
TEST_F(RxAuditWhatIsSeenTest, PrescriptionAndDoctorIdsCannotBeTypedOver)
{
    struct Case {
        const char* scenario;
        const char* commandText;
    } cases[] = {{"the editable report", ""}, {"the command text list", "提醒"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        signIn(kPharmacist);
        answerParameterDialogs();
        ASSERT_TRUE(open(QString::fromUtf8(c.commandText)));
        if (!*c.commandText)
            runReport(kPendingReport);
        ASSERT_GT(list().recordCount(), 0);
        ASSERT_TRUE(editable(0, reasonColumn()));
        for (const char* column : {"Grid1DBTableView1CBM01", "Grid1DBTableView1BCE01A"}) {
            const QString name = QString::fromLatin1(column);
            EXPECT_FALSE(editable(0, name)) << column;
            const QString before = cell(0, name).data().toString();
            desk::clickCell(grid(), cell(0, name));
            grid()->setCurrentIndex(cell(0, name));
            desk::key(grid(), Qt::Key_F2);
            desk::type(QStringLiteral("999"));
            desk::key(grid(), Qt::Key_Return);
            EXPECT_EQ(cell(0, name).data().toString(), before) << column;
        }
    }
}

// 7: every status reads whole in the grid's font at the form's design size.
TEST_F(RxAuditWhatIsSeenTest, EveryStatusIsReadableWhole)
{
    ASSERT_TRUE(open());
    const int column = grid()->column(QStringLiteral("Grid1DBTableView1VFK12"))->index();
    const int margins =
        2 * (grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid()) + 1);
    for (const char* status : {"申请", "审核通过", "审核不通过", "强行通过"}) {
        const int needed =
            grid()->fontMetrics().horizontalAdvance(QString::fromUtf8(status)) + margins;
        EXPECT_GE(grid()->columnWidth(column), needed) << status;
    }
}

// 8: the timer reruns the report with the pharmacist's answers and asks nothing;
// "刷新" asks again.
TEST_F(RxAuditWhatIsSeenTest, TheTimerRerunsAReportWithTheAnswersGivenWhenItWasChosen)
{
    ASSERT_TRUE(open());
    const QString patient =
        scalar(QStringLiteral("SELECT p.VAA05 FROM VFK1 f JOIN VAA1 p ON p.VAA01 = f.VAA01 "
                              "ORDER BY f.VFK01 LIMIT 1"))
            .toString();
    auto* package = dynamic_cast<host::SystemPackage*>(
        host().state().packages.value(QStringLiteral("CV.System")).get());
    ASSERT_NE(package, nullptr);
    package->setDialogRunner([&](host::ScriptParameterDialog& dialog) {
        ++parameterDialogs;
        auto* name = qobject_cast<QLineEdit*>(dialog.editor(QStringLiteral("PatientName")));
        EXPECT_NE(name, nullptr);
        if (name)
            name->setText(patient);
        return int(QDialog::Accepted);
    });
    runReport(kPatientReport);
    ASSERT_EQ(parameterDialogs, 1);
    const int rows = list().recordCount();
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, scalar(QStringLiteral("SELECT count(*) FROM VFK1")).toInt());

    // A new record of that patient arrives.
    exec(QStringLiteral(
        "INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, BCE01A, BCE03A) "
        "SELECT f.CBM01, f.VAA01, f.VAA07, f.ACF01, datetime('now', 'localtime'), 0, f.BCE01A, "
        "f.BCE03A FROM VFK1 f ORDER BY f.VFK01 LIMIT 1"));
    fireTimer();
    EXPECT_EQ(parameterDialogs, 1);
    EXPECT_EQ(list().recordCount(), rows + 1);
    for (int row = 0; row < list().recordCount(); ++row)
        EXPECT_EQ(at(row, QStringLiteral("VAA05")).toString(), patient) << row;

    trigger("btn14");
    EXPECT_EQ(parameterDialogs, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// 9: the header's tick box shows whether every row is ticked, after a refresh too.
TEST_F(RxAuditWhatIsSeenTest, TheHeaderTickBoxFollowsTheRows)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    const int rows = list().recordCount();
    ASSERT_GT(rows, 1);
    EXPECT_FALSE(glyph()->isChecked());
    clickGlyph();
    EXPECT_TRUE(glyph()->isChecked());
    EXPECT_EQ(ticks(), QStringList(rows, QStringLiteral("1")));

    trigger("btn14"); // unticks every row
    EXPECT_EQ(ticks(), QStringList(rows, QStringLiteral("0")));
    EXPECT_FALSE(glyph()->isChecked());
    clickGlyph();
    EXPECT_EQ(ticks(), QStringList(rows, QStringLiteral("1")));

    // One row unticked by hand: the box is no longer ticked, and ticks all again.
    tick(1);
    EXPECT_EQ(at(1, QStringLiteral("FCheck")).toInt(), 0);
    EXPECT_FALSE(glyph()->isChecked());
    clickGlyph();
    EXPECT_EQ(ticks(), QStringList(rows, QStringLiteral("1")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace cv::test
