// The three commands walked as a clinician goes them (open, edit, save,
// close, release) on a host whose n-th call fails, for n over the path's
// host calls: the process lives, the database is unchanged or fully saved,
// and the user is told when the save did not happen.
#include "FaultWalk.h"

#include "ApprovalFixture.h"
#include "RxAuditFixture.h"

#include "medication_apply/Tfrm_DoctorMedicationApply.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridNavigator.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace cv::test {
namespace {

// Walks per command when the path is sampled: the first and last call of
// every operation in each phase come first; the rest is spread evenly.
constexpr std::size_t kBudget = 120;

bool triggerAction(QWidget* form, const char* name)
{
    QAction* action = form ? form->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    QCoreApplication::processEvents();
    return true;
}

// Closes a form with its "关闭"; one still shown afterwards is told.
template <class Walker> bool closeForm(QWidget* form, const char* closeAction, Walker& walker)
{
    QPointer<QWidget> guard(form);
    triggerAction(form, closeAction);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (guard && guard->isVisible())
        walker.told(QStringLiteral("窗体未关闭"));
    return true;
}

// Runs `steps` on a modal window of class W from its own loop once it has
// shown (its show may tell something first), then closes it when the steps
// left it open; as a user, it waits for a window above it to close. Installed
// after the walk's modal closer, it comes first.
template <class W> class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::function<void(W&)> steps) : m_steps(std::move(steps))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = event->type() == QEvent::ShowToParent ? qobject_cast<W*>(watched) : nullptr;
        if (window && window->isModal())
            answer(window);
        return QObject::eventFilter(watched, event);
    }

private:
    void answer(W* window)
    {
        QTimer::singleShot(0, window, [this, guard = QPointer<W>(window)] {
            if (!guard || !guard->isVisible())
                return;
            if (QApplication::activeModalWidget() != guard)
                return answer(guard);
            m_steps(*guard);
            if (guard && guard->isVisible())
                guard->reject();
        });
    }

    std::function<void(W&)> m_steps;
};

// --- command 1: a doctor applies for a drug for his patient -------------------------

class MedicationApplyWalk : public ModuleFixture {
protected:
    friend class FaultWalker<MedicationApplyWalk>;
    using Form = modules::Tfrm_DoctorMedicationApply;

    // Types into a cell of the current row and presses Enter.
    static bool enter(Form* form, const QString& caption, const QString& text)
    {
        widgets::DataGrid* grid = form->cxGrid1DBTableView1();
        const widgets::GridColumn* column = grid->columnByCaption(caption);
        if (!column || !grid->currentIndex().isValid())
            return false;
        const QModelIndex index = grid->model()->index(grid->currentIndex().row(), column->index());
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto* edit = qobject_cast<QLineEdit*>(grid->cellEditor());
        if (!edit)
            return false;
        edit->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }

    WalkPath path()
    {
        WalkPath p;
        p.employee = 1001;
        p.successTexts = {QStringLiteral("保存成功！")};
        p.failureTexts = {QStringLiteral("保存失败."), QStringLiteral("提取保存文档错误：")};
        p.phases = {
            {QStringLiteral("open"),
             [this] {
                 walker.openCommand(1, QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2"));
                 form = findForm<Form>();
                 return form != nullptr;
             }},
            {QStringLiteral("edit"),
             [this] {
                 pickFirstSearchRow();
                 QToolButton* append =
                     form->Navigator()->button(widgets::GridNavigator::Button::Append);
                 if (!append->isEnabled())
                     return false;
                 QTest::mouseClick(append, Qt::LeftButton);
                 return enter(form, QStringLiteral("药品"), QStringLiteral("利奈唑胺")) &&
                        enter(form, QStringLiteral("药品用量"), QStringLiteral("2")) &&
                        enter(form, QStringLiteral("申请用药天数"), QStringLiteral("5"));
             }},
            {QStringLiteral("save"), [this] { return triggerAction(form, "dxBarButton3"); }},
            {QStringLiteral("close"), [this] { return closeForm(form, "Btn_Close", walker); }},
        };
        p.release = [this] { walker.template releaseModule<Form>(); };
        return p;
    }

    FaultWalker<MedicationApplyWalk> walker{*this};
    Form* form = nullptr;
};

TEST_F(MedicationApplyWalk, EveryFailingHostCallLeavesTheProcessTheDataAndTheUserInTheKnow)
{
    walker.setPath(path());
    const QStringList wrong = walker.walkAll(QStringLiteral("command 1"), kBudget);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// --- command 2: the director approves a pending operation ---------------------------

class OperationApprovalWalk : public ApprovalFixture {
protected:
    friend class FaultWalker<OperationApprovalWalk>;
    using Form = modules::TFrmOperationApproval;

    WalkPath path()
    {
        WalkPath p;
        p.employee = 1001;
        p.failureTexts = {QStringLiteral("保存失败."), QStringLiteral("提取保存文档错误：")};
        p.phases = {
            {QStringLiteral("open"),
             [this] {
                 walker.openCommand(2);
                 form = findForm<Form>();
                 return form != nullptr;
             }},
            {QStringLiteral("choose"),
             [this] {
                 Grid* list = form->findChild<Grid*>(QStringLiteral("cxGrid1DBTableView1"));
                 const int row = list ? rowOf(list, "VAF01", pendingApplication()) : -1;
                 if (row < 0)
                     return false;
                 clickCell(list, row);
                 return true;
             }},
            {QStringLiteral("approve"),
             [this] {
                 QAction* approve = form->findChild<QAction*>(QStringLiteral("dxBarButton7"));
                 if (!approve)
                     return false;
                 ModalAnswerer<modules::TFrmFrmApproval> answerer(
                     [](modules::TFrmFrmApproval& dialog) {
                         triggerAction(&dialog, "dxBarButton7");
                     });
                 approve->trigger();
                 QCoreApplication::processEvents();
                 return true;
             }},
            {QStringLiteral("close"), [this] { return closeForm(form, "Btn_Close", walker); }},
        };
        p.release = [this] { walker.template releaseModule<Form>(); };
        return p;
    }

    FaultWalker<OperationApprovalWalk> walker{*this};
    Form* form = nullptr;
};

TEST_F(OperationApprovalWalk, EveryFailingHostCallLeavesTheProcessTheDataAndTheUserInTheKnow)
{
    walker.setPath(path());
    const QStringList wrong = walker.walkAll(QStringLiteral("command 2"), kBudget);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// --- command 3: a pharmacist passes two prescriptions --------------------------------

class RxAuditWalk : public RxAuditFixture {
protected:
    friend class FaultWalker<RxAuditWalk>;
    using Form = modules::TfrmDoctorRxAudit;

    WalkPath path()
    {
        WalkPath p;
        p.employee = kPharmacist;
        p.prepare = [this] { answerParameterDialogs(); };
        p.failureTexts = {QStringLiteral("保存记录错误："), QStringLiteral("提取保存文档错误：")};
        p.phases = {
            {QStringLiteral("open"),
             [this] {
                 walker.openCommand(3);
                 form = findForm<Form>();
                 if (form)
                     form->resize(1460, 688);
                 return form != nullptr;
             }},
            {QStringLiteral("list"),
             [this] {
                 if (!form->kbmReportList().active() ||
                     !form->kbmReportList().locate(QStringLiteral("ID"), kPendingReport) ||
                     !triggerAction(form, "btn14") || !list().active() || list().recordCount() < 2)
                     return false;
                 tick(0);
                 tick(1);
                 return true;
             }},
            {QStringLiteral("pass"), [this] { return triggerAction(form, "btn1"); }},
            {QStringLiteral("close"), [this] { return closeForm(form, "btn2", walker); }},
        };
        p.release = [this] { walker.template releaseModule<Form>(); };
        return p;
    }

    FaultWalker<RxAuditWalk> walker{*this};
};

TEST_F(RxAuditWalk, EveryFailingHostCallLeavesTheProcessTheDataAndTheUserInTheKnow)
{
    walker.setPath(path());
    const QStringList wrong = walker.walkAll(QStringLiteral("command 3"), kBudget);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace cv::test
