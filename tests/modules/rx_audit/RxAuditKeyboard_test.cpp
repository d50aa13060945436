// The pharmacist's task with the keyboard alone, keys going in through the
// window system: Tab to the report list, choose the pending report, Tab to
// "刷新", tick a prescription, give a reason through the search window,
// reject it with "审核不通过" and open the preview. Run offscreen and on a
// real display.
#include "RxAuditFixture.h"
#include "common/DeskUser.h"

#include "common/SearchWindowUser.h"
#include "modules/rx_audit/PreviewSplitter.h"
#include "platform/widgets/DataTree.h"

#include <QToolBar>

namespace cv::test {
namespace {

class RxAuditKeyboardTest : public RxAuditFixture {
protected:
    QWidget* barButton(const char* item) const
    {
        QAction* action = form->findChild<QAction*>(QString::fromLatin1(item));
        for (QToolBar* bar : form->findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action))
                return button;
        }
        return nullptr;
    }
};

TEST_F(RxAuditKeyboardTest, APrescriptionIsRejectedWithAReasonAndPreviewedWithoutTheMouse)
{
    ASSERT_TRUE(open());
    auto* reports = form->findChild<widgets::DataTree*>(QStringLiteral("tvReportList"));
    ASSERT_NE(reports, nullptr);
    ASSERT_TRUE(desk::tabTo(reports));
    for (int i = 0;
         i < 10 && form->kbmReportList().value(QStringLiteral("ID")).toInt() != kPendingReport; ++i)
        desk::key(reports, Qt::Key_Down);
    ASSERT_EQ(form->kbmReportList().value(QStringLiteral("ID")).toInt(), kPendingReport);
    QWidget* refresh = barButton("btn14");
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(desk::tabTo(refresh));
    desk::key(refresh, Qt::Key_Space);
    ASSERT_TRUE(desk::waitFor([&] { return list().active() && list().recordCount() > 0; }));

    // Into the list: the first row, its tick, then its reason.
    ASSERT_TRUE(desk::tabTo(grid()));
    desk::key(grid(), Qt::Key_Home, Qt::ControlModifier);
    const QString record = at(0, QStringLiteral("VFK01")).toString();
    ASSERT_EQ(grid()->currentIndex().column(), columnIndex(checkColumn()));
    desk::key(grid(), Qt::Key_Space);
    ASSERT_EQ(at(0, QStringLiteral("FCheck")).toInt(), 1);
    for (int i = 0; i < 12 && grid()->currentIndex().column() != columnIndex(reasonColumn()); ++i)
        desk::key(grid(), Qt::Key_Right);
    ASSERT_EQ(grid()->currentIndex().column(), columnIndex(reasonColumn()));
    desk::key(grid(), Qt::Key_F2);
    ASSERT_NE(openEditor(), nullptr);
    desk::type(QStringLiteral("用量"));
    {
        desk::OnModal<host::SearchDialog> picked(desk::pickFirstFound);
        desk::key(grid(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(desk::waitFor([&] { return picked.ran(); }));
    }
    QApplication::processEvents();
    desk::activate(form);     // the window manager gives the window back (offscreen: by hand)
    if (grid()->cellEditor()) // Enter hands the editor in; Tab then leaves the grid
        desk::key(grid(), Qt::Key_Return);
    EXPECT_EQ(grid()->cellEditor(), nullptr);
    EXPECT_TRUE(at(0, QStringLiteral("VFK13")).toString().contains(QStringLiteral("用量")));

    // "审核不通过" from the bar, then the preview of the next prescription.
    QWidget* reject = barButton("btn3");
    ASSERT_NE(reject, nullptr);
    ASSERT_TRUE(desk::tabTo(reject));
    desk::key(reject, Qt::Key_Space);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT VFK12 FROM VFK1 WHERE VFK01 = ") + record).toInt(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT VFK13 FROM VFK1 WHERE VFK01 = ") + record)
                    .toString()
                    .contains(QStringLiteral("用量")));

    auto* splitter =
        form->findChild<modules::rx_audit::PreviewSplitter*>(QStringLiteral("splPreview"));
    ASSERT_TRUE(desk::tabTo(grid()));
    desk::key(grid(), Qt::Key_F8);
    EXPECT_TRUE(splitter->isPanelOpen());
}

} // namespace
} // namespace cv::test
