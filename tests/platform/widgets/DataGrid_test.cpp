/*
 * Drives a DataGrid bound to a MemTable through GridColumn objects, checking both what the grid
 * shows and what the table stores or which state it is in. DataGridTest fills three people rows in
 * SetUp and adds a check-box, a text, an image-combo and a date-time column before binding the
 * table. Tests act through mouse clicks, key presses, input-method commits and Qt's accessibility
 * interfaces. FrozenGridTest reuses that fixture, pins two columns into a second view over the
 * left edge, and checks that both views share the cursor, editing and the screen reader's order.
 * The last test saves a picture of a form for a person to inspect.
 */
#include "TableFixture.h"

#include "platform/widgets/ButtonLineEdit.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridAccessible.h"
#include "platform/widgets/HeaderGlyph.h"
#include "platform/widgets/TdxBarManager.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace cv;
using namespace cv::widgets;
using namespace cv::widgets::test;

namespace {

QIcon filled(const QColor& colour, int side = 12)
{
    // A solid square of side pixels, 12 by default. Tests only need glyphs that differ by colour.
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The header row as a screen reader reads it.
QStringList headersRead(QAccessibleInterface* view)
{
    // The tests expect the header cells to be the view's first columnCount children. A missing
    // child, or one with another role, is read as "?" so a wrong order fails the comparison
    // instead of crashing.
    QStringList names;
    const int columns = view->tableInterface()->columnCount();
    for (int c = 0; c < columns; ++c) {
        QAccessibleInterface* header = view->child(c);
        names << (header && header->role() == QAccessible::ColumnHeader
                      ? header->text(QAccessible::Name)
                      : QStringLiteral("?"));
    }
    return names;
}

class DataGridTest : public testing::Test {
protected:
    // Each tuple gives ID, NAME, FLAG and KIND. FLAG is 1, 0, null and KIND is 1, 2, 2, which the
    // later tests rely on.
    void SetUp() override
    {
        fillPeople(table, {{1, QStringLiteral("张三"), 1, 1},
                           {2, QStringLiteral("李四"), 0, 2},
                           {3, QStringLiteral("王五"), QVariant(), 2}});
        configure(grid);
        grid.resize(600, 300);
    }

    // It takes the target grid so the screenshot test can build a second grid the same way. Each
    // call reassigns the four column pointers, so afterwards they point at the last configured
    // grid's columns. setTable comes after the columns, so they are all in place when the table is
    // bound.
    void configure(DataGrid& target)
    {
        // The first argument becomes the column's object name, which findChild and column() look
        // up. The second is the caption, and the third is the bound field.
        flag = target.addColumn(QStringLiteral("cxGrid1DBTableView1Column16"),
                                QStringLiteral("选择"), QStringLiteral("FLAG"));
        // A ticked cell stores 1 and an unticked one stores 0.
        flag->setCheckBox(1, 0);
        name = target.addColumn(QStringLiteral("colName"), QStringLiteral("姓名"),
                                QStringLiteral("NAME"));
        kind = target.addColumn(QStringLiteral("colKind"), QStringLiteral("范围"),
                                QStringLiteral("KIND"));
        // KIND values 1 and 2 are shown as these two captions, as EditorKindsShowTheirText checks.
        kind->setImageCombo({{1, QStringLiteral("门诊")}, {2, QStringLiteral("住院")}});
        at = target.addColumn(QStringLiteral("colAt"), QStringLiteral("申请时间"),
                              QStringLiteral("AT"));
        at->setDateTimeEditor();
        target.setTable(table);
    }

    void show()
    {
        // Clicks at visualRect positions and pixel grabs need a laid-out, exposed window, so tests
        // that touch the screen call this first.
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    QModelIndex cell(int row, const GridColumn* c) const
    {
        // Columns are reached through GridColumn::index, so tests do not depend on the order in
        // which columns were added.
        return grid.dataModel()->index(row, c->index());
    }
    QPoint centre(int row, const GridColumn* c) const
    {
        return grid.visualRect(cell(row, c)).center();
    }
    QVariant stored(int row, const char* field) const
    {
        // Reads the stored field straight from the table by row and field index, bypassing the
        // grid's model, so it shows what was actually kept.
        return table.valueAt(row, table.fieldIndex(QString::fromLatin1(field)));
    }

    MemTable table;
    MemTable patients; // for lookups; tables outlive the grid
    DataGrid grid;
    // Null until configure runs in SetUp.
    GridColumn* flag = nullptr;
    GridColumn* name = nullptr;
    GridColumn* kind = nullptr;
    GridColumn* at = nullptr;
};

TEST_F(DataGridTest, ColumnsAreFoundByComponentNameAndCaption)
{
    // findChild finds the column by object name, which shows that columns are QObject descendants
    // of the grid. fieldName is exposed as a dynamic property.
    EXPECT_EQ(grid.findChild<GridColumn*>(QStringLiteral("cxGrid1DBTableView1Column16")), flag);
    EXPECT_EQ(grid.columnByCaption(QStringLiteral("姓名")), name);
    EXPECT_EQ(grid.column(QStringLiteral("colKind")), kind);
    EXPECT_EQ(name->property("fieldName").toString(), QStringLiteral("NAME"));
}

TEST_F(DataGridTest, EditorKindsShowTheirText)
{
    EXPECT_EQ(cell(0, kind).data().toString(), QStringLiteral("门诊"));
    EXPECT_EQ(cell(1, kind).data().toString(), QStringLiteral("住院"));
    // The same stored AT value is reformatted at once when the column switches from date-time to
    // date only.
    EXPECT_EQ(cell(0, at).data().toString(), QStringLiteral("2024-03-01 08:30:05"));
    at->setDateEditor();
    EXPECT_EQ(cell(0, at).data().toString(), QStringLiteral("2024-03-01"));
}

TEST_F(DataGridTest, ColumnSettingsReachTheView)
{
    // Each setter on GridColumn takes effect in the view or the model immediately, with no refresh
    // call.
    name->setWidth(140);
    kind->setVisible(false);
    name->setEditing(false);
    EXPECT_EQ(grid.columnWidth(name->index()), 140);
    EXPECT_TRUE(grid.isColumnHidden(kind->index()));
    EXPECT_FALSE(cell(0, name).flags().testFlag(Qt::ItemIsEditable));
    name->setHeaderAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.dataModel()->headerData(name->index(), Qt::Horizontal, Qt::TextAlignmentRole),
              int(Qt::AlignLeft | Qt::AlignVCenter));
}

TEST_F(DataGridTest, CurrentRowAndTableCursorFollowEachOther)
{
    show();
    QSignalSpy focused(&grid, &DataGrid::focusedRecordChanged);
    // recNo is 1-based and view rows are 0-based. moveTo(3) selects view row 2, and clicking view
    // row 1 gives recNo 2.
    table.moveTo(3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(1, name));
    EXPECT_EQ(table.recNo(), 2);
    ASSERT_FALSE(focused.isEmpty());
    // focusedRecordChanged carries the 0-based row.
    EXPECT_EQ(focused.last().at(0).toInt(), 1);
}

TEST_F(DataGridTest, ClickingTheCheckBoxTogglesBetweenTheTwoValuesAndPosts)
{
    show();
    QSignalSpy changed(&grid, &DataGrid::editValueChanged);
    // Row 2 starts with FLAG null, which reads as unticked. The first click stores 1 and the
    // second stores 0. Each click posts at once, so the table is back in Browse after each one.
    for (const int expected : {1, 0}) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(2, flag));
        EXPECT_EQ(stored(2, "FLAG").toInt(), expected);
        EXPECT_EQ(table.state(), MemTable::State::Browse);
    }
    ASSERT_EQ(changed.count(), 2);
    // The first signal argument is the column index.
    EXPECT_EQ(changed.at(0).at(0).toInt(), flag->index());
}

TEST_F(DataGridTest, TypedTextIsStoredAndReported)
{
    show();
    QSignalSpy changed(&grid, &DataGrid::editValueChanged);
    grid.setCurrentIndex(cell(0, name));
    grid.edit(cell(0, name));
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The in-cell editor takes the column caption as its accessible name.
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("姓名"));
    editor->selectAll();
    // The Chinese text is entered as an input-method commit rather than typed keys. selectAll
    // first makes it replace the old name.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("张三丰"));
    QApplication::sendEvent(editor, &commit);
    QTest::keyClick(editor, Qt::Key_Return); // the delegate commits from the event loop
    // wait spins the event loop until the delegate's commit emits editValueChanged.
    ASSERT_TRUE(changed.wait());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toString(), QStringLiteral("张三丰"));
    // Unlike the check box, typed text leaves the record in Edit until grid.post is called.
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    EXPECT_TRUE(grid.post());
    EXPECT_EQ(stored(0, "NAME").toString(), QStringLiteral("张三丰"));
}

TEST_F(DataGridTest, EllipsisButtonReportsItsColumnAndStartsEditing)
{
    // Must be set before editing starts, because the editor kind decides which widget the delegate
    // creates.
    name->setButtonEditor();
    show();
    QSignalSpy clicked(&grid, &DataGrid::buttonClicked);
    grid.setCurrentIndex(cell(1, name));
    grid.edit(cell(1, name));
    auto* editor = grid.viewport()->findChild<ButtonLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("阿莫"));
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    // The button reports its column index and puts the record into Edit. The text typed so far is
    // readable through editorText before anything is committed.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), name->index());
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    EXPECT_EQ(grid.editorText(), QStringLiteral("阿莫"));
}

TEST_F(DataGridTest, LookupShowsTheListFieldAndStoresTheKey)
{
    patients.defineFields({{QStringLiteral("VAA01"), FieldType::Integer},
                           {QStringLiteral("VAA05"), FieldType::WideString, 20}});
    patients.open();
    const QStringList names{QStringLiteral("病人甲"), QStringLiteral("病人乙")};
    for (int id = 1; id <= 2; ++id) {
        patients.append();
        patients.setValue(0, id);
        patients.setValue(1, names[id - 1]);
        patients.post();
    }
    GridColumn* patient = grid.addColumn(QStringLiteral("colPatient"), QStringLiteral("患者"),
                                         QStringLiteral("KIND"));
    // KIND is used as the key into patients.VAA01, and the cell shows the matching VAA05. Row 1
    // has KIND 2, so it shows the second patient's name.
    patient->setLookup({&patients, QStringLiteral("VAA01"), QStringLiteral("VAA05"), {}, false});
    EXPECT_EQ(cell(1, patient).data().toString(), QStringLiteral("病人乙"));

    show();
    grid.setCurrentIndex(cell(0, patient));
    grid.edit(cell(0, patient));
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("病人甲"));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to stand for a
    // user's choice. The chosen key 2 is then written to the current record, row 0.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(table.value(QStringLiteral("KIND")).toInt(), 2);

    // Renaming the last patient changes row 2's cell (KIND 2) at once, so the lookup reads
    // patients as it is now.
    patients.last();
    patients.edit();
    patients.setValue(1, QStringLiteral("病人丙"));
    patients.post();
    EXPECT_EQ(cell(2, patient).data().toString(), QStringLiteral("病人丙"));
}

TEST_F(DataGridTest, HeaderGlyphHitTestAndAccessibleState)
{
    grid.setHeaderGlyph(flag->index(), filled(Qt::darkGreen), false);
    show();
    // The glyph gets a non-empty rect only once the grid is shown and laid out.
    const QRect glyph = grid.headerGlyphRect(flag->index());
    ASSERT_FALSE(glyph.isEmpty());
    EXPECT_TRUE(grid.hitHeaderGlyph(flag->index(), glyph.center()));
    // A point 2 pixels inside the right edge of flag's section lies in the header but outside the
    // glyph.
    const int right = grid.horizontalHeader()->sectionViewportPosition(flag->index()) +
                      grid.horizontalHeader()->sectionSize(flag->index()) - 2;
    EXPECT_FALSE(grid.hitHeaderGlyph(flag->index(), QPoint(right, glyph.center().y())));
    EXPECT_FALSE(grid.hitHeaderGlyph(name->index(), glyph.center()));

    QSignalSpy clicks(&grid, &DataGrid::columnHeaderClicked);
    HeaderGlyph* button = grid.headerGlyph(flag->index());
    // The click reports the column index and a point that hitHeaderGlyph accepts. The glyph does
    // not toggle itself.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), flag->index());
    EXPECT_TRUE(grid.hitHeaderGlyph(flag->index(), clicks.at(0).at(1).toPoint()));
    EXPECT_FALSE(button->isChecked()); // the owner decides

    // The third argument sets the glyph's checked state, which the accessibility interface reports
    // alongside the column caption as its name.
    grid.setHeaderGlyph(flag->index(), filled(Qt::red), true);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("选择"));
    EXPECT_TRUE(a11y->state().checkable);
    EXPECT_TRUE(a11y->state().checked);
}

TEST_F(DataGridTest, ColumnsAndCheckCellsAreAccessible)
{
    show();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(view, nullptr);
    QAccessibleTableInterface* tableIface = view->tableInterface();
    ASSERT_NE(tableIface, nullptr);
    EXPECT_EQ(tableIface->columnDescription(name->index()), QStringLiteral("姓名"));
    // The tick state is read from the stored FLAG. Row 2's null reads as unticked, the same as row
    // 1's 0.
    const auto checked = [&](int row) {
        return tableIface->cellAt(row, flag->index())->state().checked;
    };
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(1));
    EXPECT_FALSE(checked(2));
}

TEST_F(DataGridTest, EqualNeighboursMergeAndFollowChanges)
{
    // With merging on, rowSpan of a run's first row is the run's length. A single row, or an
    // unmerged column such as name, gives 1.
    kind->setCellMerging(true);
    appendPerson(table, {4, QStringLiteral("赵六"), 0, 2});
    appendPerson(table, {5, QStringLiteral("钱七"), 0, 1});
    // KIND per row: 1 2 2 2 1
    EXPECT_EQ(grid.rowSpan(0, kind->index()), 1);
    EXPECT_EQ(grid.rowSpan(1, kind->index()), 3);
    EXPECT_EQ(grid.rowSpan(4, kind->index()), 1);
    EXPECT_EQ(grid.rowSpan(1, name->index()), 1);

    // moveTo(4) is view row 3. Setting its KIND to 1 splits the run of three into two runs of two.
    // The spans are recomputed after post with no call on the grid.
    table.moveTo(4);
    table.edit();
    table.setValue(QStringLiteral("KIND"), 1);
    table.post();
    // now 1 2 2 1 1
    EXPECT_EQ(grid.rowSpan(1, kind->index()), 2);
    EXPECT_EQ(grid.rowSpan(3, kind->index()), 2);
}

TEST_F(DataGridTest, RowStylesColourEvenOddAndSelectedRows)
{
    GridStyles styles;
    // Row 0 counts as even and row 1 as odd. The inactive colour equals the selection colour, so
    // the result does not depend on whether the window is active.
    styles.contentEven.background = QColor(0xF8, 0xF8, 0xFF);
    styles.contentOdd.background = QColor(0xD3, 0xE1, 0xEB);
    styles.selection.background = QColor(0x00, 0x00, 0x80);
    styles.inactive.background = QColor(0x00, 0x00, 0x80);
    grid.setStyles(styles);
    show();
    table.moveTo(3);
    // The viewport is rendered to an image so that single pixels can be read.
    const QImage image = grid.viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        const QRect r = grid.visualRect(cell(row, name));
        return image.pixelColor(r.right() - 3, r.center().y()); // clear of the text
    };
    EXPECT_EQ(colourAt(0), styles.contentEven.background);
    EXPECT_EQ(colourAt(1), styles.contentOdd.background);
    // moveTo(3) made row 2 current, so it is painted in the selection colour instead of its odd or
    // even colour.
    EXPECT_EQ(colourAt(2), styles.selection.background);
}

TEST_F(DataGridTest, DownOnTheLastRowAppendsWhenAllowed)
{
    show();
    grid.setFocus();
    table.last();
    // While appends are not allowed, Down on the last row leaves the table in Browse with no new
    // row.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(table.state(), MemTable::State::Browse);

    grid.setAppendAllowed(true);
    QSignalSpy keys(&grid, &DataGrid::keyPressed);
    QTest::keyClick(&grid, Qt::Key_Down);
    // With appends allowed, Down inserts a new row at view row 3 and puts the table in Insert.
    EXPECT_EQ(table.state(), MemTable::State::Insert);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    QTest::keyClick(&grid, Qt::Key_Down); // an untouched new row gets no sibling
    EXPECT_EQ(grid.dataModel()->rowCount(), 4);
    // The spy was made after the first Down, so only the two later presses count, each with its
    // key code as the first argument.
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_Down));
}

// What a screen reader reads: the columns a sighted user sees, a header row,
// then the rows, each cell where the reader's index says it is.
TEST_F(DataGridTest, ScreenReadersReadOnlyTheShownColumns)
{
    // With name hidden there are 3 shown columns, and children run row by row with the header row
    // first: (3 + 1) * 3 = 12 children for three data rows. Child (1 + 1) * 3 + 1 = 7 is data row
    // 1, shown column 1, which is KIND 2's caption.
    name->setVisible(false);
    show();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(headersRead(view), QStringList({QStringLiteral("选择"), QStringLiteral("范围"),
                                              QStringLiteral("申请时间")}));
    EXPECT_EQ(view->childCount(), (3 + 1) * 3);
    QAccessibleInterface* kindOfLiSi = view->child((1 + 1) * 3 + 1);
    ASSERT_NE(kindOfLiSi, nullptr);
    EXPECT_EQ(kindOfLiSi->text(QAccessible::Name), QStringLiteral("住院"));
    EXPECT_EQ(kindOfLiSi->role(), QAccessible::Cell);
    EXPECT_EQ(view->indexOfChild(kindOfLiSi), (1 + 1) * 3 + 1);
    EXPECT_EQ(view->indexOfChild(view->child(2)), 2); // the header of 申请时间
    EXPECT_EQ(
        kindOfLiSi->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
        QStringLiteral("范围"));

    // Showing name again puts it at reader column 1, so the reader's column numbers count only
    // shown columns.
    name->setVisible(true);
    EXPECT_EQ(headersRead(view).value(1), QStringLiteral("姓名"));
    EXPECT_EQ(view->tableInterface()->cellAt(0, 1)->text(QAccessible::Name),
              QStringLiteral("张三"));
}

TEST_F(DataGridTest, ATickBoxCellIsNamedByItsColumnAndTicksThroughItsAction)
{
    show();
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    // Row 1 stores FLAG 0, so the box starts unticked.
    QAccessibleInterface* box = cells->cellAt(1, 0);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("选择"));
    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    QAccessibleActionInterface* actions = box->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle action stores 1 and also makes row 1 the current row.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(stored(1, "FLAG").toInt(), 1);
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(grid.currentIndex().row(), 1);

    // Turning editing off removes the toggle action but leaves the cell checkable.
    flag->setEditing(false);
    EXPECT_FALSE(
        box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(box->state().checkable); // still read as ticked or not
}

TEST_F(DataGridTest, AHeaderGlyphReadsAsACheckableHeaderThatItsActionClicks)
{
    // Child 0 is flag's header. Its glyph was set with checked true, so it reads as checkable and
    // checked.
    grid.setHeaderGlyph(flag->index(), filled(Qt::darkGreen), true);
    show();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(&grid)->child(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_TRUE(header->state().checkable);
    EXPECT_TRUE(header->state().checked);
    QSignalSpy clicks(&grid, &DataGrid::columnHeaderClicked);
    // The header's toggle action emits columnHeaderClicked with flag's column index, the same
    // signal a click on the glyph gives.
    header->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), flag->index());
    // name's header has no glyph, so it is not checkable.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&grid)->child(1)->state().checkable);
}

// Focus and selection are announced with the index GridAccessible counts,
// not Qt's, which counts hidden columns too.
TEST_F(DataGridTest, TheFocusedCellIsAnnouncedAsTheReaderCountsIt)
{
    name->setVisible(false);
    show();
    grid.setFocus();
    grid.setCurrentIndex(cell(2, at));
    // With name hidden, at is shown column 2. Row 2 is child row 3 once the header row is counted,
    // so (2 + 1) * 3 + 2 = 11.
    const int child = GridAccessible::childIndexOf(&grid, cell(2, at));
    EXPECT_EQ(child, (2 + 1) * 3 + 2);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* read = view->child(child);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), cell(2, at).data().toString());
    // Focus is checked only when the grid really holds it. The index check above holds either way.
    if (grid.hasFocus()) {
        EXPECT_EQ(view->focusChild(), read);
        EXPECT_TRUE(read->state().focused);
    }
    // A cell in a hidden column has no reader child, so its index is -1.
    EXPECT_EQ(GridAccessible::childIndexOf(&grid, cell(2, name)), -1);
}

// Frozen columns: a second view laid over the left edge shows them while
// the rest scroll; both views share the cursor, and a frozen cell is edited
// where it is seen.
class FrozenGridTest : public DataGridTest {
protected:
    void SetUp() override
    {
        DataGridTest::SetUp();
        // Four columns of 160 need 640 pixels in a 420-wide grid, so the unfrozen part must scroll
        // horizontally.
        for (GridColumn* c : {flag, name, kind, at})
            c->setWidth(160);
        grid.resize(420, 200);
        // The columns are given as kind then flag, but the tests below expect flag then kind, so
        // the order given does not set the shown order.
        grid.setFrozenColumns({kind->index(), flag->index()});
        show();
        // The tests need the second view, so SetUp stops if the grid has none after freezing.
        frozen = grid.frozenView();
        ASSERT_NE(frozen, nullptr);
    }
    QPoint frozenCentre(int row, const GridColumn* c) const
    {
        return frozen->visualRect(cell(row, c)).center();
    }

    QTableView* frozen = nullptr;
};

TEST_F(FrozenGridTest, FrozenColumnsComeFirstAndStayInViewWhileTheRestScroll)
{
    QHeaderView* header = grid.horizontalHeader();
    EXPECT_EQ(header->visualIndex(flag->index()), 0);
    EXPECT_EQ(header->visualIndex(kind->index()), 1);
    EXPECT_EQ(header->visualIndex(name->index()), 2);
    EXPECT_TRUE(frozen->isColumnHidden(name->index()));
    EXPECT_FALSE(frozen->isColumnHidden(kind->index()));
    EXPECT_EQ(frozen->geometry().left(), grid.viewport()->geometry().left());
    // The frozen view covers the two frozen columns: 2 * 160 = 320.
    EXPECT_EQ(frozen->width(), 320);

    grid.setCurrentIndex(cell(0, at));
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    // Moving to at scrolls the grid, and at's cell then starts at or beyond 320, clear of the
    // frozen view.
    EXPECT_GE(grid.visualRect(cell(0, at)).left(), 320); // clear of the frozen view
    grid.setCurrentIndex(cell(2, kind));
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0); // a frozen cell needs no scrolling
    // The frozen view's selection follows the shared current row.
    EXPECT_TRUE(frozen->selectionModel()->isRowSelected(2, {}));

    flag->setVisible(false);
    EXPECT_TRUE(frozen->isColumnHidden(flag->index()));
    // Hiding flag hides it in the frozen view too and shrinks that view to one column: 160.
    EXPECT_EQ(frozen->width(), 160);
    grid.setRowHeight(1, 40);
    // Row heights set on the grid are mirrored into the frozen view.
    EXPECT_EQ(frozen->rowHeight(1), 40);
}

TEST_F(FrozenGridTest, ClicksOnFrozenCellsMoveTheCursorAndToggleCheckBoxes)
{
    // With the rest scrolled fully right, the frozen cells stay where they are.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QSignalSpy clicked(&grid, &DataGrid::cellClicked);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozenCentre(1, kind));
    // A click in frozen view row 1 moves the table to recNo 2 and sets the grid's own current
    // index. cellClicked carries the column index second.
    EXPECT_EQ(table.recNo(), 2);
    EXPECT_EQ(grid.currentIndex(), cell(1, kind));
    EXPECT_TRUE(grid.hasFocus()); // keys stay with the grid
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), kind->index());

    // Row 2's FLAG is null, so the click stores 1. Space on the grid then toggles the same frozen
    // cell back to 0.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozenCentre(2, flag));
    EXPECT_EQ(stored(2, "FLAG").toInt(), 1);
    QTest::keyClick(&grid, Qt::Key_Space); // the keyboard toggles the frozen cell too
    EXPECT_EQ(stored(2, "FLAG").toInt(), 0);
}

TEST_F(FrozenGridTest, AFrozenCellIsEditedInTheFrozenViewAndTabMovesOn)
{
    // Freezing again with flag and name replaces the earlier set, so kind now scrolls.
    grid.setFrozenColumns({flag->index(), name->index()});
    grid.setFocus();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    grid.setCurrentIndex(cell(0, name));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid.cellEditor());
    ASSERT_NE(editor, nullptr);
    // F2 on a frozen cell opens the editor inside the frozen viewport and within its visible area,
    // where the cell is seen.
    EXPECT_TRUE(frozen->viewport()->isAncestorOf(editor));
    EXPECT_TRUE(frozen->viewport()->rect().contains(editor->geometry().center()));
    editor->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("张三丰"));
    QApplication::sendEvent(editor, &commit);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab commits the text and moves to kind, which now lies in the scrolling part at or beyond
    // the frozen view's width. QTRY_COMPARE waits because the commit goes through the event loop.
    QTRY_COMPARE(grid.currentIndex(), cell(0, kind));
    EXPECT_GE(grid.visualRect(cell(0, kind)).left(), frozen->width());
    EXPECT_EQ(cell(0, name).data().toString(), QStringLiteral("张三丰"));

    grid.setCurrentIndex(cell(1, name)); // an editor left open is handed in as the row moves
    QTest::keyClick(&grid, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(grid.cellEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("李四光"));
    editor->setModified(true);
    // Setting the text and the modified flag directly makes the editor count as changed without
    // key events.
    EXPECT_TRUE(grid.editorModified());
    EXPECT_EQ(grid.editorText(), QStringLiteral("李四光"));
    // postPending hands in the open editor's text, closes the editor and stores the new name in
    // row 1.
    EXPECT_TRUE(grid.postPending());
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(stored(1, "NAME").toString(), QStringLiteral("李四光"));
}

TEST_F(FrozenGridTest, ScreenReadersSeeOneGridInTheOrderShown)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(view, nullptr);
    // Frozen columns come first, then the rest in shown order. This matches the header order the
    // frozen setup gives.
    EXPECT_EQ(headersRead(view), QStringList({QStringLiteral("选择"), QStringLiteral("范围"),
                                              QStringLiteral("姓名"), QStringLiteral("申请时间")}));
    QAccessibleTableInterface* cells = view->tableInterface();
    EXPECT_TRUE(cells->cellAt(0, 0)->state().checked);
    // Reader row 2, column 1 is kind, which holds 2.
    EXPECT_EQ(cells->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("住院"));

    // Scrolled to the far right, the frozen cells are still where the reader says.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    // Built in global coordinates because the accessible cell rects below are global.
    const QRect frozenArea(frozen->viewport()->mapToGlobal(QPoint()), frozen->viewport()->size());
    QAccessibleInterface* kindCell = cells->cellAt(1, 1);
    // Row 1's kind cell stays inside the frozen area and visible, and childAt at its centre
    // returns that cell.
    EXPECT_TRUE(frozenArea.contains(kindCell->rect().center()));
    EXPECT_FALSE(kindCell->state().invisible);
    EXPECT_EQ(view->childAt(kindCell->rect().center().x(), kindCell->rect().center().y()),
              kindCell);
    // name's cell lies under the frozen view after scrolling, so it is reported invisible.
    EXPECT_TRUE(cells->cellAt(1, 2)->state().invisible); // 姓名 scrolled away under them
}

// A picture of a grid with Chinese captions under a toolbar, for a person
// to look at (widgets_grid.png in the working directory).
TEST_F(DataGridTest, ScreenshotWithChineseText)
{
    QWidget form;
    form.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    auto* layout = new QVBoxLayout(&form);
    TdxBarManager bars(&form);
    QToolBar* bar = bars.addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
    QMenu* menu = bars.addSubItem(bar, QStringLiteral("dxBarSubItem3"), QStringLiteral("菜单 "));
    bars.addButton(menu, QStringLiteral("btnHelp"), QStringLiteral("帮助"), -1, Qt::Key_F1);
    bars.addButton(bar, QStringLiteral("dxBarButton3"), QStringLiteral("保存"));
    bars.addButton(bar, QStringLiteral("Btn_Close"), QStringLiteral("关闭"), -1,
                   QKeySequence(Qt::CTRL | Qt::Key_Y));
    layout->addWidget(bar);
    // configure(*shot) binds the same table to a second grid and points flag, name, kind and at at
    // shot's columns, so the two calls below style the grid in the picture.
    auto* shot = new DataGrid(&form);
    configure(*shot);
    layout->addWidget(shot);
    shot->setHeaderGlyph(flag->index(), filled(Qt::darkGreen), false);
    at->setWidth(170);
    // recNo 2 makes view row 1 current in the picture.
    table.moveTo(2);
    form.resize(640, 260);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString file = QStringLiteral("widgets_grid.png");
    // The file is saved relative to the working directory and then read back to check that it
    // holds a real image.
    EXPECT_TRUE(form.grab().save(file));
    EXPECT_FALSE(QImage(file).isNull());
}

} // namespace
