// The patient context of the reference host: choosing a visit, and a doctor
// applying for a drug for it in the host's main window with the built module
// loaded, as a person would (menus, toolbar, navigator, cells).
#include "HostWindowFixture.h"

#include "host/app/VisitDialog.h"
#include "host/services/SearchDialog.h"
#include "host/services/ServiceContext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace cv::host {
namespace {

// Every test signs in employee 1001 on a fresh demo database. Only the tests that drive the window
// call startHost().
class PatientContextTest : public HostWindowFixture {
protected:
    void SetUp() override { signIn(1001); }

    // Reads the status-bar label found by object name. startHost() must have created the window
    // first.
    QString patientLine() const
    {
        return window->findChild<QLabel*>(QStringLiteral("patientLabel"))->text();
    }
};

TEST_F(PatientContextTest, VisitsAreFoundByPartOfTheNameOrThePinyinInitials)
{
    // The dialog is filled from visits loaded straight from the database, without the main window.
    VisitDialog dialog(loadVisits(runtime->database()));
    // With no filter, every row of VAC1 shows, one row per visit.
    const int all = scalar(QStringLiteral("SELECT count(*) FROM VAC1"));
    EXPECT_EQ(dialog.visibleCount(), all);

    // Each case gives a filter, how many visits it leaves, and the patient of the current visit.
    // That patient is 0 when nothing is left, because currentVisit() is then empty.
    struct Case {
        const char* filter;
        int visits;
        int patient;
    };
    // The cases cover a full Chinese name, its pinyin initials in lower case, part of a name,
    // initials in upper case, and a name that matches nothing.
    for (const Case& c : {Case{"王秀英", 2, 1}, Case{"wxy", 2, 1}, Case{"宏伟", 2, 12},
                          Case{"LGD", 1, 40}, Case{"没有这个人", 0, 0}}) {
        SCOPED_TRACE(c.filter);
        dialog.setFilterText(QString::fromUtf8(c.filter));
        EXPECT_EQ(dialog.visibleCount(), c.visits);
        const std::optional<Visit> current = dialog.currentVisit();
        EXPECT_EQ(current ? current->patientId : 0, c.patient);
    }

    // Inpatient first; Down in the box moves to the outpatient visit.
    dialog.setFilterText(QStringLiteral("王秀英"));
    // The launch text is key=value lines joined by CRLF: patient (vaa01), visit (vaa07) and scope
    // (acf01). Here the inpatient visit has scope 2 and comes first.
    EXPECT_EQ(dialog.currentVisit()->launchText(), QStringLiteral("vaa01=1\r\nvaa07=1\r\nacf01=2"));
    // The key goes to the filter edit, so the user keeps typing in one field while Down and Up
    // move the current visit.
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Down);
    const Visit outpatient = *dialog.currentVisit();
    EXPECT_EQ(outpatient.launchText(), QStringLiteral("vaa01=1\r\nvaa07=41\r\nacf01=1"));
    // The description combines patient, visit kind, visit id and department, as the status bar
    // shows it.
    EXPECT_EQ(outpatient.description(), QStringLiteral("王秀英（门诊 就诊ID 41 普外科）"));
}

TEST_F(PatientContextTest, TheChosenVisitGoesWithTheMedicationCommandAndShowsInTheStatusBar)
{
    startHost();
    // Before any visit is chosen, command 1 gets no launch text.
    EXPECT_EQ(window->commandText(1), QString());
    // The hook takes the place of running the dialog. It filters to the single visit whose
    // initials are SHW and accepts it, and the window takes that visit as current.
    window->visitChooser = [](VisitDialog& dialog) {
        dialog.setFilterText(QStringLiteral("SHW"));
        return int(QDialog::Accepted);
    };
    window->findChild<QAction*>(QStringLiteral("chooseVisit"))->trigger();
    EXPECT_TRUE(patientLine().contains(QStringLiteral("孙宏伟（住院 就诊ID 12 普外科）")))
        << patientLine().toStdString();
    // Only command 1 carries the visit; command 2 stays empty.
    EXPECT_EQ(window->commandText(1), QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2"));
    EXPECT_EQ(window->commandText(2), QString());

    // A dialog closed without a choice keeps the visit; clearing forgets it.
    window->visitChooser = [](VisitDialog&) { return int(QDialog::Rejected); };
    window->findChild<QAction*>(QStringLiteral("chooseVisit"))->trigger();
    EXPECT_EQ(window->commandText(1), QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2"));
    window->findChild<QAction*>(QStringLiteral("clearVisit"))->trigger();
    EXPECT_EQ(window->commandText(1), QString());
}

// The module's message boxes are its own modal windows: answered here with
// Enter (their default button) as soon as one is up.
class ModalAnswerer {
public:
    // Polls for a modal widget and answers each one found with Return, counting every press.
    ModalAnswerer()
    {
        // QApplication::activeModalWidget() is checked on each tick, so nothing is pressed while
        // no modal box is up.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++answered;
                QTest::keyClick(modal, Qt::Key_Return);
            }
        });
        // A 0 ms timer fires on every pass of the event loop, including the nested loop a message
        // box runs. That is how a box is answered while the click that opened it is still on the
        // stack.
        m_timer.start(0);
    }
    // Counts presses, one per tick that found a modal widget. A box that stayed up after Return
    // would be counted again.
    int answered = 0;

private:
    // Owned by the answerer, so polling stops when the answerer goes out of scope at the end of
    // the test.
    QTimer m_timer;
};

TEST_F(PatientContextTest, ADoctorAppliesForADrugForTheChosenVisitInTheHostWindow)
{
    startHost();
    window->visitChooser = [](VisitDialog& dialog) {
        dialog.setFilterText(QStringLiteral("孙宏伟"));
        return int(QDialog::Accepted);
    };
    window->findChild<QAction*>(QStringLiteral("chooseVisit"))->trigger();
    // Triggering command1 opens the medication form with the chosen visit's launch text.
    window->findChild<QAction*>(QStringLiteral("command1"))->trigger();

    // The form is looked up inside the client area, which proves it was placed there.
    QWidget* form =
        window->clientArea()->findChild<QWidget*>(QStringLiteral("frm_DoctorMedicationApply"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->clientArea()->currentForm(), form);
    // Placed into the client area, the form loads its list once.
    int loads = 0;
    // Counts the SQL log entries for the applicant's list query (employee 1001). One entry means
    // placing the form did not load the list a second time.
    for (const LogEntry& e : runtime->host().log().entries())
        loads += e.title == QStringLiteral("SQL执行") &&
                 e.text.contains(QStringLiteral("WHERE d.BCE01 = 1001"));
    EXPECT_EQ(loads, 1);
    auto* grid = form->findChild<QTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    // Maps a header caption to its column, or -1 when no header matches. With -1, model->index
    // gives an invalid index.
    const auto column = [&](const QString& caption) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    };
    // Edits the cell under `caption` in the current row. It makes the cell current, opens its
    // editor, commits `text`, presses Return, then lets queued events run so the model has the
    // value before the next cell.
    const auto enter = [&](const QString& caption, const QString& text) {
        const QModelIndex index = model->index(grid->currentIndex().row(), column(caption));
        grid->setCurrentIndex(index);
        grid->edit(index);
        // A fixed column's cell is edited in the view laid over the grid.
        QLineEdit* edit = nullptr;
        // The last visible line edit wins, which finds the editor just opened wherever it sits.
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                edit = e;
        ASSERT_NE(edit, nullptr) << caption.toStdString();
        // The text arrives as one input-method commit rather than key clicks, so Chinese text and
        // pinyin come in whole, as an input method delivers them.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate hands the text in queued
    };

    // 新增 on the navigator, a drug found by its pinyin, the days, 保存.
    QToolButton* append = nullptr;
    // The navigator's append button is found by its accessible name. It must be enabled before it
    // is clicked.
    for (QToolButton* b : form->findChildren<QToolButton*>())
        if (b->accessibleName() == QStringLiteral("新增"))
            append = b;
    ASSERT_TRUE(append && append->isEnabled());
    QTest::mouseClick(append, Qt::LeftButton);
    // Choosing a drug opens the host's search dialog. This hook selects its first row and accepts,
    // so the drug found by the typed pinyin is taken.
    runtime->services().context->searchChooser = [](SearchDialog& dialog) {
        dialog.setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    // Pinyin initials of the drug name go into the drug cell, and the search dialog above resolves
    // them.
    enter(QStringLiteral("药品"), QStringLiteral("ZSYWGMS"));
    enter(QStringLiteral("药品用量"), QStringLiteral("1"));
    enter(QStringLiteral("申请用药天数"), QStringLiteral("5"));
    enter(QStringLiteral("备注"), QStringLiteral("术后切口感染，MRSA"));
    // The patient cell was filled from the chosen visit, not typed.
    EXPECT_EQ(model->index(grid->currentIndex().row(), column(QStringLiteral("患者"))).data(),
              QVariant(QStringLiteral("孙宏伟")));

    // CV_SCREENSHOT_DIR comes from the build; the folder is created before the grab is saved into
    // it.
    const QString screenshot = QDir(QStringLiteral(CV_SCREENSHOT_DIR))
                                   .filePath(QStringLiteral("host-medication-apply.png"));
    QDir().mkpath(QStringLiteral(CV_SCREENSHOT_DIR));
    // Scrolling to the first column makes the screenshot start at the grid's left edge.
    grid->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(window->grab().save(screenshot));

    // The answerer is created just before the save, so only the save's message boxes are answered
    // and counted.
    ModalAnswerer answerer;
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("dxBarManager1Bar1"));
    QAction* save = nullptr;
    // The save button is found by object name among the toolbar's actions, then clicked through
    // its widget as a user would click it.
    for (QAction* a : bar->actions())
        if (a->objectName() == QLatin1String("dxBarButton3"))
            save = a;
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton);
    EXPECT_EQ(answerer.answered, 1) << "one message: saved";
    // Exactly one stored row must match everything entered: visit 12 with scope 2, drug 5 taken
    // from the search, 5 days, applicant 1001, status 0 and the remark.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT count(*) FROM VDZ1 WHERE VAA01 = 12 AND VAA07 = 12 AND ACF01 = 2 "
                  "AND BBY01 = 5 AND VDZ09 = 5 AND BCE01 = 1001 AND VDZ17 = 0 "
                  "AND VDZ16 = '术后切口感染，MRSA'")),
              1);
}

} // namespace
} // namespace cv::host
