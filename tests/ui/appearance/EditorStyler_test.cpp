// The shared editor and hint styles as the widgets of module windows show them.
#include "common/AppearanceFixture.h"

#include "platform/widgets/ButtonLineEdit.h"
#include "ui/TCvBaseForm.h"
#include "ui/appearance/EditorStyler.h"
#include "ui/appearance/TCVEditStyle.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace cv;
using namespace cv::ui;

namespace {

// A shown TCvBaseForm holding two line edits, a button line edit and a 2 by 2 table, used by every
// test after the appearance has started.
class EditorStylerTest : public cv::test::AppearanceFixture {
protected:
    void SetUp() override
    {
        AppearanceFixture::SetUp();
        startAppearance();
        auto* layout = new QVBoxLayout(&form);
        editor = new QLineEdit(&form);
        other = new QLineEdit(&form);
        buttonEdit = new widgets::ButtonLineEdit(&form);
        grid = new QTableWidget(2, 2, &form);
        for (QWidget* w : std::initializer_list<QWidget*>{editor, other, buttonEdit, grid})
            layout->addWidget(w);
        form.show();
        // Focus checks need the form to be the active window, so SetUp waits for activation before
        // any test runs.
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void TearDown() override
    {
        // Hidden before the fixture's own teardown runs.
        form.hide();
        AppearanceFixture::TearDown();
    }

    TCvBaseForm form;
    QLineEdit* editor = nullptr;
    QLineEdit* other = nullptr;
    widgets::ButtonLineEdit* buttonEdit = nullptr;
    QTableWidget* grid = nullptr;
};

TEST_F(EditorStylerTest, AFocusedEditorShowsTheThickTealBorderAndOthersTheirOwnFrame)
{
    ASSERT_NE(TCVEditStyle::Of(editor), nullptr) << "every module editor has a style of its own";
    // Focus passes from the other editor to this one, so both a gain and a loss are styled: only
    // the focused editor gets the thick teal border, the unfocused one has no sheet, and disabling
    // the focused editor clears its sheet again.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    EXPECT_EQ(editor->styleSheet(), QStringLiteral("QLineEdit { border: 2px solid #008080; }"));
    EXPECT_EQ(other->styleSheet(), QString());

    editor->setEnabled(false);
    EXPECT_EQ(editor->styleSheet(), QString());
}

TEST_F(EditorStylerTest, WidgetsOutsideModuleWindowsAreLeftAlone)
{
    // A plain QWidget window is not a module form: its editor gets no TCVEditStyle and no sheet
    // even when focused.
    QWidget hostWindow;
    auto* hostEditor = new QLineEdit(&hostWindow);
    hostWindow.show();
    QApplication::setActiveWindow(&hostWindow);
    QTRY_VERIFY(hostWindow.isActiveWindow());
    hostEditor->setFocus();
    QTRY_VERIFY(hostEditor->hasFocus());
    EXPECT_EQ(TCVEditStyle::Of(hostEditor), nullptr);
    EXPECT_EQ(hostEditor->styleSheet(), QString());
}

// What the data picker does while its search window is open.
TEST_F(EditorStylerTest, AnInPlaceEditorShowsOnlyWhatItsOwnStyleAssigns)
{
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    // Created only if missing, so editItem has an item to open.
    if (!grid->item(0, 0))
        grid->setItem(0, 0, new QTableWidgetItem); // the grid owns its items
    grid->editItem(grid->item(0, 0));
    QLineEdit* cell = nullptr;
    QTRY_VERIFY((cell = grid->viewport()->findChild<QLineEdit*>()) != nullptr);
    QTRY_VERIFY(cell->hasFocus());
    TCVEditStyle* style = TCVEditStyle::Of(cell);
    ASSERT_NE(style, nullptr);
    // A fresh in-place editor has a style object but shows nothing; only values set on that style
    // show, and RestoreDefaults removes them again.
    EXPECT_EQ(cell->styleSheet(), QString()); // the grid styles its cells

    style->SetBorderStyle(EditBorderStyle::Thick);
    style->SetBorderColor(QColor::fromRgb(0x008080u));
    EXPECT_EQ(cell->styleSheet(), QStringLiteral("QLineEdit { border: 2px solid #008080; }"));
    style->RestoreDefaults();
    EXPECT_EQ(cell->styleSheet(), QString());
}

TEST_F(EditorStylerTest, TheHostsFontAndButtonStyleReachTheEditors)
{
    // An 11-point host font reaches an unfocused editor as font-family and font-size rules.
    SharedAppearance()->ApplyEditorFont(
        shell::EditorFont{true, QStringLiteral("宋体"), 11, 0, QFont()});
    EXPECT_EQ(other->styleSheet(),
              QStringLiteral("QLineEdit { font-family: \"宋体\"; font-size: 11pt; }"));

    // Checked on the focused editor, the only state whose button style SetEditButtonStyle changes;
    // contains allows further rules around this one.
    SharedAppearance()->SetEditButtonStyle(0); // flat
    buttonEdit->setFocus();
    QTRY_VERIFY(buttonEdit->hasFocus());
    EXPECT_TRUE(buttonEdit->styleSheet().contains(QStringLiteral(
        "QToolButton { border: 1px solid palette(dark); background: palette(button); }")))
        << buttonEdit->styleSheet().toStdString();
}

TEST_F(EditorStylerTest, StyleSheetsFollowTheStyleValues)
{
    struct Case {
        const char* name;
        EditStyle style;
        const char* expected;
    };
    // The selector passed in leads each rule; an all-default style gives an empty sheet, and a
    // button style gives QToolButton rules, UltraFlat adding a hover rule.
    const Case cases[] = {
        {"native", EditStyle{}, ""},
        {"no border", EditStyle{QFont(), QColor(), EditBorderStyle::None},
         "QComboBox { border: none; }"},
        {"single coloured", EditStyle{QFont(), QColor(Qt::red), EditBorderStyle::Single},
         "QComboBox { border: 1px solid #ff0000; }"},
        {"ultra-flat button",
         EditStyle{QFont(), QColor(), EditBorderStyle::Single, EditButtonStyle::UltraFlat},
         "QToolButton { border: none; background: transparent; } "
         "QToolButton:hover { background: palette(highlight); }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorStyler::StyleSheet(QStringLiteral("QComboBox"), c.style),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST_F(EditorStylerTest, HintsOfModuleWidgetsTakeTheHintFont)
{
    editor->setToolTip(QStringLiteral("请输入 <药品> 名称"));
    // A tooltip help event sent straight to the editor shows the tip without hovering; the tip
    // must carry the hint font and the text with its angle brackets escaped, so it renders as
    // written and not as markup.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    EXPECT_TRUE(
        QToolTip::text().contains(QStringLiteral("font-family: \"Tahoma\"; font-size: 8pt;")))
        << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("请输入 &lt;药品&gt; 名称")));
    QToolTip::hideText();
}

} // namespace
