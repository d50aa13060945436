/*
 * Checks the shared appearance data module that a started fixture yields: its 16- and 24-pixel
 * image lists filled from the host resource module's icons in CoreAppearance::IconNumbers order,
 * the named grid styles and the two grid style sheets built from them, the global look and feel
 * with the editor and hint defaults, and how host editor fonts and button indexes are applied. It
 * also checks the two date-time format log entries. Most tests start through the fixture's
 * startAppearance or startWithResources and then read the module's state directly.
 */
#include "common/AppearanceFixture.h"

#include "host/resources/HostResourceModule.h"
#include "ui/appearance/Appearance.h"
#include "ui/appearance/CoreAppearance.h"

#include <QSignalSpy>

using namespace cv;
using namespace cv::ui;

namespace {

// Adds nothing of its own; each test uses the AppearanceFixture helpers.
class CoreAppearanceTest : public cv::test::AppearanceFixture {};

// Converting to ARGB32 makes two renderings of the same icon compare with operator== by their
// pixels in one format.
QImage imageOf(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon the host's resource module holds for the number, at the size.
QImage hostIcon(int number, int size)
{
    // Reads through the TCvRes singleton rather than the module directly; callers treat a null
    // image as the number being absent.
    QIcon icon;
    ui::TCvRes::instance()->LoadIcon(icon, number, size);
    return imageOf(icon, size);
}

TEST_F(CoreAppearanceTest, ImageListsHoldTheHostIconsInTableOrderAtTheirSizes)
{
    CoreAppearance& appearance = startWithResources();
    // The table is pinned by its length and three entries (first, index 13, last), so a reordered
    // or shortened table fails here before the per-icon comparison.
    const QList<int>& numbers = CoreAppearance::IconNumbers();
    ASSERT_EQ(numbers.size(), 31);
    EXPECT_EQ(numbers.first(), 1116);
    EXPECT_EQ(numbers[13], 1013);
    EXPECT_EQ(numbers.last(), 1140);
    // Both lists are checked the same way: each list's width() is its icon size, so expected icons
    // load at 16 for one and 24 for the other, and index i must show numbers[i].
    for (const widgets::ImageList* list : {&appearance.ImgList_16(), &appearance.ImgList_24()}) {
        const int size = list->width();
        ASSERT_EQ(list->count(), 31) << size;
        for (int i = 0; i < 31; ++i) {
            const QImage expected = hostIcon(numbers[i], size);
            // Guards the comparison, since two null images would compare equal and hide a missing
            // resource.
            ASSERT_FALSE(expected.isNull()) << numbers[i];
            EXPECT_EQ(imageOf(list->icon(i), size), expected) << size << " index " << i;
        }
    }
    EXPECT_EQ(appearance.ImgList_16().size(), QSize(16, 16));
    EXPECT_EQ(appearance.ImgList_24().size(), QSize(24, 24));
}

TEST_F(CoreAppearanceTest, AMissingIconLeavesABlankImageAndLaterIndexesInPlace)
{
    // A module holding every table icon except 1100, each under an "I" prefixed name with type
    // ICON, replaces the fixture's standard module before startup.
    ComPtr<host::HostResourceModule> module(new host::HostResourceModule);
    for (int number : CoreAppearance::IconNumbers())
        if (number != 1100)
            module->add(QStringLiteral("I%1").arg(number), QStringLiteral("ICON"),
                        host::makeIconFile(number));
    host.state().resourceModule = ComPtr<corvelian::ICVUnknown>(module.get());
    const widgets::ImageList& list = startWithResources().ImgList_16();
    ASSERT_EQ(list.count(), 31);
    // Index 1 is the slot of the omitted number: it must not repeat the icon before it (1116 at
    // index 0), its centre pixel at (8, 8) must be fully transparent, and index 2 must still hold
    // 1101, so no later entry moved up.
    EXPECT_TRUE(imageOf(list.icon(1), 16) != hostIcon(1116, 16));
    EXPECT_EQ(imageOf(list.icon(1), 16).pixelColor(8, 8).alpha(), 0);
    EXPECT_EQ(imageOf(list.icon(2), 16), hostIcon(1101, 16));
}

TEST_F(CoreAppearanceTest, LoadingTheImageListsAgainAddsNothing)
{
    CoreAppearance& appearance = startWithResources();
    // A second load on already filled lists must keep both at 31 entries rather than appending
    // another 31.
    appearance.LoadImageLists();
    EXPECT_EQ(appearance.ImgList_16().count(), 31);
    EXPECT_EQ(appearance.ImgList_24().count(), 31);
}

TEST_F(CoreAppearanceTest, WithoutTheResourcesTheListsStayEmptyForALaterLoad)
{
    // Started without the resource stage, the lists are empty; running CvResStage(StageStart) by
    // hand and calling LoadImageLists again must fill both to 31, and StageStop closes the stage
    // opened here.
    CoreAppearance& appearance = startAppearance();
    EXPECT_EQ(appearance.ImgList_16().count(), 0);
    ui::CvResStage(shell::StageStart);
    appearance.LoadImageLists();
    EXPECT_EQ(appearance.ImgList_16().count(), 31);
    EXPECT_EQ(appearance.ImgList_24().count(), 31);
    ui::CvResStage(shell::StageStop);
}

TEST_F(CoreAppearanceTest, StylesAndStyleSheetsCarryTheSharedColours)
{
    // One expected style: its id, the name StyleRepository reports, and background and text as
    // 0xRRGGBB values.
    struct Row {
        StyleId id;
        const char* name;
        QRgb background; // 1: unassigned
        QRgb text;
    };
    const Row rows[] = {
        {StyleId::Content, "S_Content", 0xFFFFFF, 0x000000},
        {StyleId::ContentEven, "S_ContentEven", 0xF8F8FF, 0x000000},
        {StyleId::ContentOdd, "S_ContentOdd", 0xD3E1EB, 0x000000},
        {StyleId::Footer, "S_Footer", 0x006B6F, 0x000000},
        {StyleId::Group, "S_Group", 0xB0C4DE, 0x000000},
        {StyleId::GroupByBox, "S_GroupByBox", 0x05608B, 0xFFF8DC},
        {StyleId::Header, "S_Header", 0x00CED1, 0x000000},
        {StyleId::Inactive, "S_Inactive", 0x000080, 0xFFFFFF},
        {StyleId::Indicator, "S_Indicator", 0x00CED1, 0x000000},
        {StyleId::Preview, "S_Preview", 0xFFFFFF, 0x0000FF},
        {StyleId::Selection, "S_Selection", 0x000080, 0xFFFFFF},
        {StyleId::MustInput, "S_MustInput", 1, 0xFF0000},
        {StyleId::MoneyBackground, "S_MoneyBackground", 0xC0DCC0, 1},
    };
    // The marker 1 maps to a default-constructed, invalid QColor, meaning the style leaves that
    // colour unassigned; any other value becomes an opaque colour, e.g. 0xB0C4DE gives red 176,
    // green 196, blue 222.
    const auto colour = [](QRgb rgb) { return rgb == 1 ? QColor() : QColor::fromRgb(rgb); };
    CoreAppearance& appearance = startAppearance();
    for (const Row& row : rows) {
        const Style& style = appearance.cxStyle().style(row.id);
        EXPECT_EQ(StyleRepository::name(row.id), QString::fromLatin1(row.name));
        EXPECT_EQ(style.background, colour(row.background)) << row.name;
        EXPECT_EQ(style.text, colour(row.text)) << row.name;
        // None of these styles carries a font of its own.
        EXPECT_FALSE(style.font) << row.name;
    }
    const StyleRepository& styles = appearance.cxStyle();
    // Both grid sheets must equal the repository's styles slot by slot.
    for (const GridStyleSheet& sheet : {appearance.GridTableVS(), appearance.GridBandedTableVS()}) {
        EXPECT_EQ(sheet.content, styles.style(StyleId::Content));
        EXPECT_EQ(sheet.contentEven, styles.style(StyleId::ContentEven));
        EXPECT_EQ(sheet.contentOdd, styles.style(StyleId::ContentOdd));
        EXPECT_EQ(sheet.inactive, styles.style(StyleId::Inactive));
        EXPECT_EQ(sheet.selection, styles.style(StyleId::Selection));
        EXPECT_EQ(sheet.footer, styles.style(StyleId::Footer));
        EXPECT_EQ(sheet.group, styles.style(StyleId::Group));
        EXPECT_EQ(sheet.groupByBox, styles.style(StyleId::GroupByBox));
        EXPECT_EQ(sheet.header, styles.style(StyleId::Header));
        EXPECT_EQ(sheet.indicator, styles.style(StyleId::Indicator));
        EXPECT_EQ(sheet.preview, styles.style(StyleId::Preview));
    }
}

TEST_F(CoreAppearanceTest, TheDataModuleSetsTheGlobalLookAndFeelAndTheEditorAndHintDefaults)
{
    // Set before startup, so the checks below show what startup itself leaves: an Office2003 kind
    // that is not native.
    ui::SetRootLookAndFeel(2);
    CoreAppearance& appearance = startAppearance();
    EXPECT_EQ(ui::RootLookAndFeel()->kind(), ui::LookAndFeelKind::Office2003);
    EXPECT_FALSE(ui::RootLookAndFeel()->nativeStyle());
    // Only the focused state is checked here for the teal, thick border.
    const EditStyle& focused = appearance.cxtEditStyle().focused;
    EXPECT_EQ(focused.borderColor, QColor::fromRgb(0x008080));
    EXPECT_EQ(focused.borderStyle, EditBorderStyle::Thick);
    const HintStyle& hint = appearance.cxHintStyle();
    EXPECT_EQ(hint.callout, HintCallout::Auto);
    EXPECT_EQ(hint.icon, HintIcon::Information);
    EXPECT_TRUE(hint.rounded);
    for (const QFont& font : {hint.captionFont, hint.textFont}) {
        EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(font.pointSize(), 8);
        EXPECT_FALSE(font.bold());
    }
}

TEST_F(CoreAppearanceTest, TheGroupStyleFollowsTheGlobalLookAndFeelFromItsFirstChange)
{
    CoreAppearance& appearance = startAppearance();
    // Before any look-and-feel change the group style keeps its fixed colour; the first change
    // replaces background and text with DefaultGroupColors of the new root, in the repository and
    // in the grid sheet, and emits changed.
    ASSERT_NE(appearance.StyleLookAndFeel(), nullptr);
    QSignalSpy changed(&appearance, &CoreAppearance::changed);
    EXPECT_EQ(appearance.cxStyle().style(StyleId::Group).background, QColor::fromRgb(0xB0C4DE));

    ASSERT_TRUE(ui::SetRootLookAndFeel(0));
    const auto [background, text] = DefaultGroupColors(*ui::RootLookAndFeel());
    EXPECT_EQ(appearance.cxStyle().style(StyleId::Group).background, background);
    EXPECT_EQ(appearance.cxStyle().style(StyleId::Group).text, text);
    EXPECT_EQ(appearance.GridTableVS().group.background, background);
    EXPECT_FALSE(changed.isEmpty());

    // A null look and feel is ignored: the colours from the last change stay.
    appearance.UpdateGroupStyle(nullptr);
    EXPECT_EQ(appearance.cxStyle().style(StyleId::Group).background, background);
}

TEST_F(CoreAppearanceTest, AFreedAppearanceNoLongerFollowsTheLookAndFeel)
{
    startAppearance();
    // Stopping the stage releases the shared appearance; a later look-and-feel change must still
    // succeed with nothing to notify.
    AppearanceStage(shell::StageStop);
    ASSERT_EQ(SharedAppearance(), nullptr);
    EXPECT_TRUE(ui::SetRootLookAndFeel(3)); // nothing left to notify
}

TEST_F(CoreAppearanceTest, EditorFontGoesToEveryEditorStateAndTheHintsWithACappedBoldCaption)
{
    // Differs from the host font in family and size, so each case shows which font was chosen.
    const QFont system(QStringLiteral("DejaVu Sans"), 22);
    struct Case {
        const char* name;
        shell::EditorFont font;
        QFont expectedEditor;
        int captionPoints;
    };
    QFont host20(QStringLiteral("Tahoma"), 20);
    host20.setItalic(true);
    QFont host12(QStringLiteral("Tahoma"), 12);
    host12.setBold(true);
    // Caption sizes trace as min(editor points, 16): 20 gives 16, 12 stays 12, and the 22-point
    // system font gives 16. A false first field selects the system font whatever the host fields
    // hold; with the host font, fourth field 1 pairs with an italic and 2 with a bold expected
    // font.
    const Case cases[] = {
        {"host font of 20 points", {true, QStringLiteral("Tahoma"), 20, 1, system}, host20, 16},
        {"host font of 12 points", {true, QStringLiteral("Tahoma"), 12, 2, system}, host12, 12},
        {"system font", {false, QStringLiteral("Tahoma"), 12, 2, system}, system, 16},
    };
    CoreAppearance& appearance = startAppearance();
    // Cases run in order on one appearance, so each must overwrite every state's font left by the
    // case before.
    for (const Case& c : cases) {
        appearance.ApplyEditorFont(c.font);
        const EditStyleController& editors = appearance.cxtEditStyle();
        for (const EditStyle* style :
             {&editors.normal, &editors.disabled, &editors.focused, &editors.hot})
            EXPECT_EQ(style->font, c.expectedEditor) << c.name;
        const HintStyle& hint = appearance.cxHintStyle();
        EXPECT_EQ(hint.textFont, c.expectedEditor) << c.name;
        EXPECT_EQ(hint.captionFont.family(), c.expectedEditor.family()) << c.name;
        EXPECT_EQ(hint.captionFont.italic(), c.expectedEditor.italic()) << c.name;
        // The caption is always bold and keeps family and italic from the editor font; only its
        // size is capped.
        EXPECT_TRUE(hint.captionFont.bold()) << c.name;
        EXPECT_EQ(hint.captionFont.pointSize(), c.captionPoints) << c.name;
    }
}

TEST_F(CoreAppearanceTest, EditButtonStyleFollowsTheHostIndexAndOtherIndexesChangeNoButton)
{
    CoreAppearance& appearance = startAppearance();
    const struct {
        int kind;
        EditButtonStyle expected;
    } cases[] = {
        {0, EditButtonStyle::Flat},      {1, EditButtonStyle::Office11},
        {2, EditButtonStyle::Default},   {3, EditButtonStyle::UltraFlat},
        {4, EditButtonStyle::UltraFlat}, {-1, EditButtonStyle::UltraFlat},
    };
    // Indexes 0 to 3 each pick a focused button style; 4 and -1 expect UltraFlat, the value index
    // 3 left just before, so an out-of-range index changes no button. Normal, disabled and hot
    // stay Default throughout.
    for (const auto& c : cases) {
        appearance.SetEditButtonStyle(c.kind);
        const EditStyleController& editors = appearance.cxtEditStyle();
        EXPECT_EQ(editors.focused.buttonStyle, c.expected) << c.kind;
        for (const EditStyle* style : {&editors.normal, &editors.disabled, &editors.hot})
            EXPECT_EQ(style->buttonStyle, EditButtonStyle::Default) << c.kind;
    }
}

TEST_F(CoreAppearanceTest, EditButtonStyleAppliesTheHostAppearanceFirst)
{
    host.config().lookAndFeel = 4;
    host.config().useColorScheme = true;
    host.config().colorScheme = 3;
    CoreAppearance& appearance = startAppearance();
    // Index 4 alone changes no button, yet here the focused style ends at Default and the root at
    // Office2003 with scheme 3, showing the host look and feel 4 and colour scheme 3 are applied
    // before the index is considered.
    appearance.SetEditButtonStyle(4);
    EXPECT_EQ(ui::RootLookAndFeel()->kind(), ui::LookAndFeelKind::Office2003);
    EXPECT_EQ(ui::RootLookAndFeel()->office2003Scheme(), 3);
    EXPECT_EQ(appearance.cxtEditStyle().focused.buttonStyle, EditButtonStyle::Default);
}

// Splits on CRLF and keeps what precedes each line's first colon, so "TimeSeparator::" gives
// "TimeSeparator", a heading without a colon stays whole and the blank separator line gives an
// empty label.
QStringList labelsOf(const QString& text)
{
    QStringList labels;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        labels << line.section(u':', 0, 0);
    return labels;
}

TEST_F(CoreAppearanceTest, DateTimeFormatsAreLoggedBeforeAndAfterTheEditorsSwitch)
{
    CoreAppearance& appearance = startAppearance();
    appearance.ApplyDateTimeFormats();
    // After the switch the Dev section reports UseApplicationDateTimeFormats True with the
    // application-style masks; the long date and short time formats come from
    // text::formatSettings() and are not pinned.
    const QString expectedAfter =
        QStringList{
            QStringLiteral("-Application 环境"),
            QStringLiteral("CurrencyString:"),
            QStringLiteral("CurrencyDecimals:6"),
            QStringLiteral("DateSeparator:-"),
            QStringLiteral("TimeSeparator::"),
            QStringLiteral("LongDateFormat:") + text::formatSettings().longDateFormat,
            QStringLiteral("ShortDateFormat:YYYY-MM-DD"),
            QStringLiteral("LongTimeFormat:HH:NN:SS"),
            QStringLiteral("ShortTimeFormat:") + text::formatSettings().shortTimeFormat,
            QString(),
            QStringLiteral("-Dev 环境"),
            QStringLiteral("AssignedCurrencyFormat:False"),
            QStringLiteral("AssignedRegExprDateEditMask:False"),
            QStringLiteral("AssignedRegExprDateTimeEditMask:False"),
            QStringLiteral("AssignedStandardDateEditMask:False"),
            QStringLiteral("AssignedStandardDateTimeEditMask:False"),
            QStringLiteral("AssignedStartOfWeek:False"),
            QStringLiteral("CurrencyFormat:0.000000"),
            QStringLiteral("DateEditFormat:yyyy-MM-dd"),
            QStringLiteral("DateEditMask:9999-99-99;_"),
            QStringLiteral("MaskedDateEditFormat:yyyy-MM-dd"),
            QStringLiteral("MaskedDateTimeEditFormat:yyyy-MM-dd HH:mm:ss"),
            QStringLiteral("RegExprDateEditMask:\\d{4}\\-\\d{2}\\-\\d{2}"),
            QStringLiteral(
                "RegExprDateTimeEditMask:\\d{4}\\-\\d{2}\\-\\d{2}\\ \\d{2}\\:\\d{2}\\:\\d{2}"),
            QStringLiteral("StandardDateEditMask:9999-99-99;_"),
            QStringLiteral("StandardDateTimeEditMask:9999-99-99 99:99:99;_"),
            QStringLiteral("UseApplicationDateTimeFormats:True"),
        }
            .join(QStringLiteral("\r\n"));

    // Exactly two entries: the first-titled one is logged first in a title|text layout, and the
    // other must match the expected text exactly at level 0.
    const QStringList log = coreLog();
    ASSERT_EQ(log.size(), 2);
    const auto entries = logWithTitle(QStringLiteral("(修正后)系统环境变量"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[0].text, expectedAfter);
    const auto before = logWithTitle(QStringLiteral("(系统)系统环境变量"));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("(系统)系统环境变量|")));
    // The earlier entry has the same labels in the same order but, taken before the switch, ends
    // with UseApplicationDateTimeFormats:False.
    EXPECT_EQ(labelsOf(before[0].text), labelsOf(expectedAfter));
    EXPECT_TRUE(before[0].text.endsWith(QStringLiteral("UseApplicationDateTimeFormats:False")));
}

} // namespace
