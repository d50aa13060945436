// The perioperative approval windows on a fresh demo database, signed in as
// the surgery ward's director (1001, department 11): opening the list,
// running the approval dialog inside its modal loop, reading grids and
// tables, and answering the host's windows.
#pragma once

#include "ModuleFixture.h"

#include "operation_approval/TFrmFrmApproval.h"
#include "operation_approval/TFrmOperationApproval.h"

#include "platform/db/Query.h"
#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/DataGrid.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace cv::test {

class ApprovalFixture : public ModuleFixture {
public:
    using Grid = widgets::DataGrid;

    // A field of every row, in order.
    static QStringList values(const MemTable& table, const QString& field)
    {
        QStringList out;
        const int f = table.fieldIndex(field);
        for (int row = 0; row < table.recordCount() && f >= 0; ++row)
            out << table.valueAt(row, f).toString();
        return out;
    }

protected:
    // Forms closed by the package go at once, so that no closed form of an
    // earlier test is taken for the next one's.
    void TearDown() override
    {
        ModuleFixture::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A statement without rows on the demo database.
    void exec(const QString& sql)
    {
        db::Query query(&database().connection(), false);
        query.setSql(sql);
        query.execSql();
    }

    // The pending application with three assistants (patient 11) and the
    // approved one (patient 12) of the demo data.
    int pendingApplication() { return applicationOf(11); }
    int approvedApplication() { return applicationOf(12); }
    int applicationOf(int patient)
    {
        return scalar(QStringLiteral("SELECT VAF01 FROM VAF1 WHERE VAA01 = %1 AND BDA01 = 'S' "
                                     "AND VAF01A IS NULL")
                          .arg(patient))
            .toInt();
    }

    modules::TFrmOperationApproval* openList()
    {
        EXPECT_EQ(execute(2).result, 1) << lastError().toStdString();
        modules::TFrmOperationApproval* form = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* list = qobject_cast<modules::TFrmOperationApproval*>(widget);
                list && list->isVisible())
                form = list;
        if (form) {
            form->showNormal();
            form->resize(1280, 760);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }

    template <class T = QWidget> static T* child(QWidget* form, const char* name)
    {
        T* found = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static Grid* grid(QWidget* form, const char* name) { return child<Grid>(form, name); }
    static QAction* action(QWidget* form, const char* name) { return child<QAction>(form, name); }

    static QStringList values(const Grid* grid, const char* field)
    {
        return grid && grid->table() ? values(*grid->table(), QString::fromLatin1(field))
                                     : QStringList();
    }
    // The texts a grid column shows.
    static QStringList shownTexts(const Grid* grid, int column)
    {
        QStringList out;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            out << grid->model()->index(row, column).data().toString();
        return out;
    }
    static int rowOf(const Grid* grid, const char* field, const QVariant& value)
    {
        return int(values(grid, field).indexOf(value.toString()));
    }
    // A mouse click on a cell, as the user clicks a row.
    static void clickCell(Grid* grid, int row, int column = 1)
    {
        ASSERT_GE(row, 0);
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // Runs `steps` on the approval dialog once it shows inside its modal
    // loop, then makes sure it closes; answers whether a dialog showed.
    bool whileDialogRuns(const std::function<void(modules::TFrmFrmApproval&)>& steps, QAction* open)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = findForm<modules::TFrmFrmApproval>();
            if (!dialog)
                return;
            shown = true;
            QPointer<modules::TFrmFrmApproval> guard(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            steps(*dialog);
            if (guard && guard->isVisible())
                guard->reject();
        });
        open->trigger();
        QApplication::processEvents();
        return shown;
    }

    // The approval dialog of an application, shown modal without a loop of
    // its own; it is not freed when it closes.
    std::unique_ptr<modules::TFrmFrmApproval> openDialog(int application, int mode = 1)
    {
        auto dialog = std::make_unique<modules::TFrmFrmApproval>();
        dialog->SetApplicationId(application);
        dialog->SetMode(mode);
        dialog->open();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    static void saveScreenshot(QWidget* widget, const QString& name)
    {
        QDir dir(QStringLiteral(CV_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(widget->grab().save(dir.filePath(cv::test::screenshotName(name))));
    }

    // Rows of tables as text, to compare the database before and after.
    QStringList dump(const QString& sql)
    {
        QStringList lines;
        for (const auto& row : database().run(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
};

} // namespace cv::test
