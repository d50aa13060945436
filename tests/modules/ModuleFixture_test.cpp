// The fixture itself: the three commands open on the demo database and a
// user without a command's grant is refused.
#include "ModuleFixture.h"
#include "common/AccessibleWalk.h"

#include "ui/TCForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace cv::test {
namespace {

using ModuleFixtureTest = ModuleFixture;

TEST_F(ModuleFixtureTest, EachCommandOpensItsFormInsideTheHost)
{
    for (int command : {1, 2, 3}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(execute(command).result, 1) << lastError().toStdString();
    }
    EXPECT_EQ(execute(-3).text.count(QStringLiteral("<Item ")), 3);
}

// The accessibility walk the window tests use: a field without a name or
// label is a fault; a labelled field, a button with a caption and a hidden
// field are not.
TEST(AccessibleWalkTest, FindsAFieldNobodyNamedAndNothingElse)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("患者"), &window);
    auto* named = new QLineEdit(&window);
    label->setBuddy(named);
    auto* unnamed = new QLineEdit(&window);
    unnamed->setObjectName(QStringLiteral("unnamed"));
    unnamed->setPlaceholderText(QStringLiteral("输入"));
    auto* hidden = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(named),
                       static_cast<QWidget*>(unnamed), static_cast<QWidget*>(hidden),
                       static_cast<QWidget*>(new QPushButton(QStringLiteral("保存"), &window))})
        layout->addWidget(w);
    hidden->hide();
    window.show();
    const QStringList faults = accessibilityFaults(&window);
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("unnamed")));
}

// A plain table view reads its hidden columns to a screen reader; the walk
// says so.
TEST(AccessibleWalkTest, FindsAHiddenColumnThatIsRead)
{
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("ID"), QStringLiteral("患者")});
    model.setItem(0, 2, new QStandardItem(QStringLiteral("王秀英")));
    QTableView view;
    view.setAccessibleName(QStringLiteral("申请列表"));
    view.setModel(&model);
    view.show();
    EXPECT_TRUE(accessibilityFaults(&view).isEmpty());

    view.setColumnHidden(1, true);
    const QStringList faults = accessibilityFaults(&view);
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("reads 3 columns, shows 2")));
}

} // namespace
} // namespace cv::test
