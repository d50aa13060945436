// The audit window opened by a pharmacist on a fresh demo database, driven
// through its widgets: reports chosen in the tree, rows clicked and ticked,
// reasons picked in the search window, toolbar commands triggered. The
// host's parameter dialog is answered with its defaults.
#pragma once

#include "ModuleFixture.h"

#include "modules/rx_audit/TfrmDoctorRxAudit.h"

#include "host/system/ScriptParameterDialog.h"
#include "host/system/SystemPackage.h"

#include "platform/db/Query.h"
#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace cv::test {

class RxAuditFixture : public ModuleFixture {
protected:
    static constexpr int kPharmacist = 1011;
    static constexpr int kPendingReport = 1661;
    static constexpr int kAllPendingReport = 1670; // no parameters, read-only result

    void SetUp() override
    {
        signIn(kPharmacist);
        collectMessages();
        answerParameterDialogs();
    }

    void answerParameterDialogs()
    {
        auto* package = dynamic_cast<host::SystemPackage*>(
            host().state().packages.value(QStringLiteral("CV.System")).get());
        ASSERT_NE(package, nullptr);
        package->setDialogRunner([this](host::ScriptParameterDialog&) {
            ++parameterDialogs;
            return int(QDialog::Accepted);
        });
    }

    modules::TfrmDoctorRxAudit* open(const QString& text = QString())
    {
        EXPECT_EQ(findForm<modules::TfrmDoctorRxAudit>(), nullptr) << "a form of an earlier test";
        form = openCommand<modules::TfrmDoctorRxAudit>(3, text);
        if (form) {
            form->setWindowState(Qt::WindowNoState);
            form->resize(1460, 688);
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        }
        return form;
    }

    MemTable& list() { return form->kbm_G0(); }
    widgets::DataGrid* grid() const
    {
        return form->findChild<widgets::DataGrid*>(QStringLiteral("Grid1DBTableView1"));
    }
    int columnIndex(const QString& name) const { return grid()->column(name)->index(); }
    static QString reasonColumn() { return QStringLiteral("col_GridGrid1DBTableView1Column15"); }
    static QString checkColumn() { return QStringLiteral("Grid1DBTableView1FCheck"); }

    void trigger(const char* item)
    {
        QAction* action = form->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }

    // Chooses a report in the tree and presses "刷新".
    void runReport(int id)
    {
        ASSERT_TRUE(form->kbmReportList().locate(QStringLiteral("ID"), id)) << id;
        trigger("btn14");
    }

    // The grid row of an audit record (or of a prescription); -1 when not listed.
    int rowOf(const QString& field, const QVariant& value)
    {
        return list().active() && list().locate(field, value) ? list().recNo() - 1 : -1;
    }

    QModelIndex cell(int row, const QString& column) const
    {
        return grid()->model()->index(row, columnIndex(column));
    }

    void clickCell(int row, const QString& column, Qt::MouseButton button = Qt::LeftButton)
    {
        const QModelIndex index = cell(row, column);
        grid()->scrollTo(index);
        QTableView* view = grid()->cellView(index.column());
        QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
    }

    void tick(int row) { clickCell(row, checkColumn()); }

    widgets::ButtonLineEdit* openEditor() const
    {
        return qobject_cast<widgets::ButtonLineEdit*>(grid()->cellEditor());
    }

    // Types into the reason cell of a row and leaves its editor open.
    widgets::ButtonLineEdit* typeReason(int row, const QString& text)
    {
        // A click on the row puts the focus on its reason; F2 opens the editor.
        clickCell(row, QStringLiteral("Grid1DBTableView1VAA05"));
        if (grid()->currentIndex() != cell(row, reasonColumn()))
            return nullptr;
        QTest::keyClick(grid(), Qt::Key_F2);
        widgets::ButtonLineEdit* editor = openEditor();
        if (!editor)
            return nullptr;
        editor->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(editor, &commit);
        return editor;
    }

    // Types part of a reason and picks what the search window lists first.
    void pickReason(int row, const QString& typed)
    {
        pickFirstSearchRow();
        widgets::ButtonLineEdit* editor = typeReason(row, typed);
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->button(), Qt::LeftButton);
    }

    void fireTimer()
    {
        auto* timer = form->findChild<QTimer*>(QStringLiteral("tmrRefresh"));
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    }

    // A statement on the demo database, as another program would run it.
    void exec(const QString& sql)
    {
        db::Query query(&database().connection(), false);
        query.setSql(sql);
        query.execSql();
    }

    QVariant at(int row, const QString& field)
    {
        return list().valueAt(row, list().fieldIndexOrThrow(field));
    }

    int logCount(const QString& text) const
    {
        int n = 0;
        for (const host::LogEntry& entry : runtime->host().log().entries())
            n += entry.text.contains(text) || entry.title.contains(text);
        return n;
    }

    modules::TfrmDoctorRxAudit* form = nullptr;
    int parameterDialogs = 0;
};

} // namespace cv::test
