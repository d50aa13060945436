// Editors bound to a field follow the table's current row and store what the
// user changes in it; a table that refuses is told, not thrown.
#include "TableFixture.h"

#include "platform/widgets/DBEditors.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace cv::widgets::test {
namespace {

TEST(DBEditors, FollowTheRowAndStoreTheUsersChanges)
{
    // The editors below are linked after fillPeople, so each one must read the current first row
    // as soon as setField is called. The tests check the first row's AT against the fixed value
    // the tests expect fillPeople to give.
    MemTable table;
    fillPeople(table,
               {{1, QStringLiteral("王秀英"), 1}, {2, QStringLiteral("李建国"), QVariant()}});
    DBTextEdit name;
    name.link().setField(table, QStringLiteral("NAME"));
    DBCheckBox flag(QStringLiteral("标记"));
    // Checked stores 1 and unchecked stores 0, so the click on the second row, whose FLAG is null
    // and shows unchecked, must store 1.
    flag.setValues(1, 0);
    flag.link().setField(table, QStringLiteral("FLAG"));
    DBDateTimeEdit at;
    at.link().setField(table, QStringLiteral("AT"));
    EXPECT_EQ(name.text(), QStringLiteral("王秀英"));
    EXPECT_TRUE(flag.isChecked());
    EXPECT_EQ(at.dateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5)));

    // Only the table's cursor moves here, and all three editors refresh without any call on them.
    table.next();
    EXPECT_EQ(name.text(), QStringLiteral("李建国"));
    EXPECT_FALSE(flag.isChecked()); // null shows cleared

    // keyClicks does not select first, so "A" is appended to the shown name. This first change is
    // what moves the table into Edit.
    QTest::keyClicks(&name, "A");
    flag.click();
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    table.post();
    EXPECT_EQ(table.asString(QStringLiteral("NAME")), QStringLiteral("李建国A"));
    EXPECT_EQ(table.value(QStringLiteral("FLAG")), QVariant(1));
    // The change goes through the table and not the editor, so this shows that editors also follow
    // a field change in the current row, not only row moves.
    table.edit();
    table.setValue(QStringLiteral("AT"), QVariant());
    EXPECT_EQ(at.text().trimmed(), QString()); // no value shows empty
}

TEST(DBEditors, AClosedTableDisablesTheEditorAndARefusalIsReported)
{
    MemTable table;
    fillPeople(table, {{1, QStringLiteral("王秀英"), 1}});
    DBTextEdit name;
    name.link().setField(table, QStringLiteral("NAME"));
    // Closing after the link is set must disable the editor and clear its text.
    table.close();
    EXPECT_FALSE(name.isEnabled());
    EXPECT_EQ(name.text(), QString());

    DBTextEdit missing;
    // The link names a field the table lacks. It is made while the table is closed and tried once
    // the table reopens.
    missing.link().setField(table, QStringLiteral("NOPE"));
    table.open();
    QSignalSpy refused(&missing.link(), &FieldLink::dataError);
    // The refusal comes back as false plus exactly one dataError, and the editor stays disabled.
    EXPECT_FALSE(missing.link().write(QStringLiteral("x")));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(missing.isEnabled());
}

} // namespace
} // namespace cv::widgets::test
