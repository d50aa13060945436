/*
 * Tests the filter expression language of MemTable on four rows, each built so that some column is
 * null or differs in case. Each case sets a filter, walks the table from first to eof to collect
 * the visible IDs, and compares them with the expected list. The tests cover which expressions
 * match, syntax errors that leave the earlier filter in place, limits on nesting depth,
 * expressions whose fields or values do not fit the table, rows that are posted while a filter is
 * on, and bookmarks to rows the filter hides. setFilter parses the text at once, and
 * setFiltered(true) applies it.
 */
#include "platform/abi/Exception.h"
#include "platform/memtable/MemTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace cv;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class FilterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // NAME holds up to 20 characters. In the rows below, row 2 has a null AMOUNT, and row 3
        // has null NAME, FCheck and DT, so every nullable column has at least one null case.
        table.defineFields({{QStringLiteral("ID"), FieldType::Integer},
                            {QStringLiteral("NAME"), FieldType::WideString, 20},
                            {QStringLiteral("FCheck"), FieldType::Integer},
                            {QStringLiteral("AMOUNT"), FieldType::Currency},
                            {QStringLiteral("DT"), FieldType::DateTime}});
        table.open();
        add(1, QStringLiteral("Apple"), 1, 1.5, QStringLiteral("2024-01-01"));
        add(2, QStringLiteral("banana"), 0, {}, QStringLiteral("2024-02-01 10:00"));
        add(3, {}, {}, 3, {});
        add(4, QStringLiteral("O'Neil"), 1, 10, QStringLiteral("2024-03-01"));
    }

    // An empty QVariant argument leaves that field null. Each call appends a row, assigns all five
    // fields and posts it, so with filtering on the new row is checked against the filter at once.
    void add(int id, QVariant name, QVariant check, QVariant amount, QVariant dt)
    {
        table.append();
        table.setValue(QStringLiteral("ID"), id);
        table.setValue(QStringLiteral("NAME"), name);
        table.setValue(QStringLiteral("FCheck"), check);
        table.setValue(QStringLiteral("AMOUNT"), amount);
        table.setValue(QStringLiteral("DT"), dt);
        table.post();
    }

    // The list holds only the rows that pass the filter while filtering is on, in the order they
    // are stored.
    std::vector<int> visibleIds()
    {
        std::vector<int> out;
        for (table.first(); !table.eof(); table.next())
            out.push_back(table.asInteger(QStringLiteral("ID")));
        return out;
    }

    MemTable table;
};

} // namespace

TEST_F(FilterTest, ExpressionsSelectTheMatchingRows)
{
    // Worked from the data: "fcheck <> 1" gives only 2, because row 3's null FCheck never passes,
    // and "= NULL" is how to match it. 'b*' matches banana. "NAME > 'a'" gives only banana,
    // because 'Apple' and "O'Neil" begin with capitals that sort before 'a'. "ID < 1.5" compares
    // an integer field with a fraction. Row 2's 10:00 time keeps it out of "DT < '2024-02-01'". An
    // empty expression shows every row.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"FCheck = 1", {1, 4}},
        {"fcheck <> 1", {2}}, // null compares false
        {"FCheck = NULL", {3}},
        {"FCheck IS NOT NULL", {1, 2, 4}},
        {"NOT FCheck = 1", {2, 3}},
        {"FCheck = 1 AND AMOUNT > 2", {4}},
        {"FCheck = 0 OR NAME = 'Apple'", {1, 2}},
        {"(FCheck = 1 OR FCheck = 0) AND NOT (NAME = 'banana')", {1, 4}},
        {"NAME = 'O''Neil'", {4}},
        {"NAME = 'b*'", {2}},
        {"NAME > 'a'", {2}},
        {"AMOUNT >= 1.5", {1, 3, 4}},
        {"ID < 1.5", {1}},
        {"DT < '2024-02-01'", {1}},
        {"DT >= '2024-02-01 10:00:00'", {2, 4}},
        {"1 = FCheck", {1, 4}},
        {"[NAME] = 'banana'", {2}},
        {"", {1, 2, 3, 4}},
    };
    // Filtering is switched on once here, so each setFilter call below takes effect right away.
    table.setFiltered(true);
    for (const auto& [expr, expected] : cases) {
        SCOPED_TRACE(expr);
        table.setFilter(QString::fromLatin1(expr));
        EXPECT_EQ(visibleIds(), expected);
        // recordCount counts only the visible rows, so it must agree with the list length.
        EXPECT_EQ(table.recordCount(), int(expected.size()));
    }
}

TEST_F(FilterTest, SyntaxErrorsAreReportedAndKeepThePreviousFilter)
{
    // This sets the starting state, rows 1 and 4, which every failed expression below must leave
    // untouched.
    table.setFilter(QStringLiteral("FCheck = 1"));
    table.setFiltered(true);
    // Each pair is an expression and a piece of its error text. Both sides being fields, or both
    // values, is refused. "> NULL" is refused, while "= NULL" above works.
    const std::pair<const char*, const char*> cases[] = {
        {"FCheck =", "field or value expected"},
        {"FCheck = 1 AND", "field or value expected"},
        {"(FCheck = 1", "')' expected"},
        {"NAME = 'abc", "unterminated string"},
        {"FCheck 1", "comparison operator expected"},
        {"FCheck = NAME", "one field and one value"},
        {"1 = 1", "one field and one value"},
        {"FCheck > NULL", "NULL can only be compared"},
        {"FCheck = 1 #", "unexpected character '#'"},
    };
    for (const auto& [expr, message] : cases) {
        SCOPED_TRACE(expr);
        try {
            table.setFilter(QString::fromLatin1(expr));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("Invalid filter expression"));
            EXPECT_THAT(e.what(), HasSubstr(message));
        }
    }
    // After each failure, both the stored filter text and the visible rows are still the earlier
    // ones.
    EXPECT_EQ(table.filter(), "FCheck = 1");
    EXPECT_THAT(visibleIds(), ElementsAre(1, 4));
}

// Nesting is refused past 100 levels instead of running out of stack; a long flat chain
// is fine at any length.
TEST_F(FilterTest, DeepNestingIsRefusedAndLongChainsWork)
{
    table.setFiltered(true);
    // Wraps "ID = 2" in depth pairs of parentheses. A depth of exactly 100 is still accepted.
    const auto nested = [](int depth) {
        return QStringLiteral("(").repeated(depth) + QStringLiteral("ID = 2") +
               QStringLiteral(")").repeated(depth);
    };
    table.setFilter(nested(100));
    EXPECT_THAT(visibleIds(), ElementsAre(2));
    // Chained NOTs count toward the same depth limit as parentheses. Each of these inputs must
    // fail with the depth message rather than exhaust the stack.
    for (const QString& deep :
         {nested(100000), QStringLiteral("NOT ").repeated(100000) + QStringLiteral("ID = 2")}) {
        try {
            table.setFilter(deep);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("nested deeper than 100 levels"));
        }
    }
    // 200000 ORs make a long chain that is flat, not deep, so it must parse and evaluate. Only row
    // 3 passes.
    table.setFilter(QStringLiteral("ID = 0 OR ").repeated(200000) + QStringLiteral("ID = 3"));
    EXPECT_THAT(visibleIds(), ElementsAre(3));
    table.setFilter(QStringLiteral("ID > 1 AND ").repeated(200000) + QStringLiteral("ID < 3"));
    EXPECT_THAT(visibleIds(), ElementsAre(2));
}

TEST_F(FilterTest, AFilterThatDoesNotFitTheFieldsSwitchesFilteringOff)
{
    // Each expression parses but cannot be evaluated on these fields. NOPE is an unknown field,
    // 'abc' is not a date, and 'x' is not an amount.
    for (const char* expr : {"NOPE = 1", "DT = 'abc'", "AMOUNT = 'x'"}) {
        SCOPED_TRACE(expr);
        table.setFilter(QString::fromLatin1(expr)); // fine while not filtered
        // The mismatch surfaces only when filtering is switched on. The table then stays
        // unfiltered and shows all 4 rows.
        EXPECT_THROW(table.setFiltered(true), Exception);
        EXPECT_FALSE(table.filtered());
        EXPECT_EQ(table.recordCount(), 4);
    }
}

TEST_F(FilterTest, EditedAndInsertedRowsFollowTheFilter)
{
    table.setFilter(QStringLiteral("FCheck = 1"));
    table.setFiltered(true);
    table.first();
    table.edit();
    // Row 1 now fails FCheck = 1, so after the post the visible count drops from 2 to 1 and the
    // cursor lands on row 4.
    table.setValue(QStringLiteral("FCheck"), 0);
    table.post(); // no longer passes: hidden, cursor on the next visible row
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asInteger(QStringLiteral("ID")), 4);

    // Appended rows are checked when posted. Row 5 shows. Row 6 is stored but hidden, and it
    // appears again once filtering is off.
    add(5, QStringLiteral("new"), 1, {}, {});
    add(6, QStringLiteral("hidden"), 0, {}, {});
    EXPECT_THAT(visibleIds(), ElementsAre(4, 5));

    table.setFiltered(false);
    EXPECT_THAT(visibleIds(), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(FilterTest, BookmarksOfHiddenRowsAreNotReachable)
{
    // The bookmark is taken with no filter on. Row 2 has FCheck 0, so once filtered it is
    // unreachable until filtering is switched off again.
    table.moveTo(2);
    const auto second = table.bookmark();
    table.setFilter(QStringLiteral("FCheck = 1"));
    table.setFiltered(true);
    EXPECT_FALSE(table.bookmarkValid(second));
    EXPECT_THROW(table.gotoBookmark(second), Exception);
    table.setFiltered(false);
    table.gotoBookmark(second);
    EXPECT_EQ(table.asInteger(QStringLiteral("ID")), 2);
}
