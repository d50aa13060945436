// The audit window at the seams between a pharmacist's actions, worked as at
// the desk: the host's real search window over an open cell editor, opened
// with the mouse and with the keyboard, cancelled and opened again; an audit
// with an editor still open. Run offscreen and on a real display.
#include "RxAuditFixture.h"
#include "common/DeskUser.h"

#include "common/SearchWindowUser.h"

#include <QToolButton>

namespace cv::test {
namespace {

using desk::OnModal;

class RxAuditSeamsTest : public RxAuditFixture {
protected:
    // The reason cell of a row with its editor open (a click on the row, F2).
    widgets::ButtonLineEdit* editReason(int row)
    {
        desk::clickCell(grid(), cell(row, QStringLiteral("Grid1DBTableView1VAA05")));
        if (grid()->currentIndex() != cell(row, reasonColumn()))
            return nullptr;
        if (!openEditor())
            desk::key(grid(), Qt::Key_F2);
        return openEditor();
    }
};

TEST_F(RxAuditSeamsTest, TheReasonSearchCancelledAndOpenedAgainPicksIntoTheRowAndTheAuditSavesIt)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    ASSERT_GT(list().recordCount(), 2);
    const int row = 1;
    const QString record = at(row, QStringLiteral("VFK01")).toString();

    // With the mouse: the … button of the open editor, then Escape.
    widgets::ButtonLineEdit* editor = editReason(row);
    ASSERT_NE(editor, nullptr);
    desk::type(QStringLiteral("用量"));
    {
        OnModal<host::SearchDialog> cancelled(desk::cancelSearch);
        desk::click(editor->button());
        ASSERT_TRUE(desk::waitFor([&] { return cancelled.ran(); }));
    }
    QApplication::processEvents();

    // Again, with the mouse, and picked.
    editor = editReason(row);
    ASSERT_NE(editor, nullptr);
    desk::type(QStringLiteral("用量"));
    {
        OnModal<host::SearchDialog> picked(desk::pickFirstFound);
        desk::click(editor->button());
        ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
    }
    QApplication::processEvents();
    const QString reason = at(row, QStringLiteral("VFK13")).toString();
    EXPECT_TRUE(reason.contains(QStringLiteral("用量"))) << reason.toStdString();
    EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 1);

    // With the keyboard on the next row: Ctrl+Enter in the editor, cancelled,
    // then again and picked; the audit follows with the editor still open.
    const int second = row + 1;
    const QString secondRecord = at(second, QStringLiteral("VFK01")).toString();
    ASSERT_NE(editReason(second), nullptr);
    desk::type(QStringLiteral("重复"));
    {
        OnModal<host::SearchDialog> cancelled(desk::cancelSearch);
        desk::key(grid(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(desk::waitFor([&] { return cancelled.ran(); }));
    }
    QApplication::processEvents();
    if (!openEditor()) {
        ASSERT_NE(editReason(second), nullptr);
    }
    {
        OnModal<host::SearchDialog> picked(desk::pickFirstFound);
        desk::key(grid(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
    }
    QApplication::processEvents();
    EXPECT_TRUE(at(second, QStringLiteral("VFK13")).toString().contains(QStringLiteral("重复")));

    trigger("btn3");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    for (const QString& id : {record, secondRecord}) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT VFK12 FROM VFK1 WHERE VFK01 = ") + id).toInt(), 2)
            << id.toStdString();
        EXPECT_FALSE(scalar(QStringLiteral("SELECT VFK13 FROM VFK1 WHERE VFK01 = ") + id)
                         .toString()
                         .isEmpty());
    }
}

// A reason typed by hand and never handed in is audited with the row.
TEST_F(RxAuditSeamsTest, TheAuditTakesTheReasonStillInTheCellEditor)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    ASSERT_GT(list().recordCount(), 0);
    const QString record = at(0, QStringLiteral("VFK01")).toString();
    desk::clickCell(grid(), cell(0, checkColumn()));
    ASSERT_EQ(at(0, QStringLiteral("FCheck")).toInt(), 1);
    ASSERT_NE(editReason(0), nullptr);
    desk::type(QStringLiteral("手写的原因"));

    trigger("btn3");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VFK12 || '|' || VFK13 FROM VFK1 WHERE VFK01 = ") + record)
            .toString(),
        QStringLiteral("2|手写的原因"));
}

} // namespace
} // namespace cv::test
