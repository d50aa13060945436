/*
 * Holds the appearance resources shared by the module's windows in one instance that the lifecycle
 * stages create and free. The constructor forces the root look and feel to Office 2003 and creates
 * an EditorStyler that refreshes on every changed signal. A second look and feel follows the root;
 * each of its changes recolours the group style. The font, button style and group style updates
 * each end by emitting changed, so the styler always sees the latest styles.
 */
#include "CoreAppearance.h"

#include "EditorStyler.h"

#include "platform/abi/StageSingleton.h"
#include "shell/TCvApplication.h"
#include "ui/TCvRes.h"
#include "ui/appearance/Appearance.h"

#include <QPalette>
#include <corvelian/Protocol.h>

namespace cv::ui {

namespace {

StageSingleton<CoreAppearance> g_appearance;

const QString kSource = QStringLiteral("CoreDm");
constexpr int kMaxHintCaptionPoints = 16;

void writeLog(int level, const QString& title, const QString& text)
{
    // Without an application object the log entry is dropped.
    if (auto* app = shell::TCvApplication::instance())
        app->WriteLog(level, kSource, title, text);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QStringList applicationLines()
{
    const text::FormatSettings& s = text::formatSettings();
    return {
        QStringLiteral("-Application 环境"),
        QStringLiteral("CurrencyString:") + s.currencyString,
        QStringLiteral("CurrencyDecimals:") + QString::number(s.currencyDecimals),
        QStringLiteral("DateSeparator:") + s.dateSeparator,
        QStringLiteral("TimeSeparator:") + s.timeSeparator,
        QStringLiteral("LongDateFormat:") + s.longDateFormat,
        QStringLiteral("ShortDateFormat:") + s.shortDateFormat,
        QStringLiteral("LongTimeFormat:") + s.longTimeFormat,
        QStringLiteral("ShortTimeFormat:") + s.shortTimeFormat,
    };
}

QStringList editorLines(const EditorFormats& formats)
{
    const EditorFormatOverrides& o = formats.overrides();
    const EditorFormatTexts& t = formats.texts();
    return {
        QStringLiteral("-Dev 环境"),
        QStringLiteral("AssignedCurrencyFormat:") + yesNo(o.currencyFormat.has_value()),
        QStringLiteral("AssignedRegExprDateEditMask:") + yesNo(o.regExprDateEditMask.has_value()),
        QStringLiteral("AssignedRegExprDateTimeEditMask:") +
            yesNo(o.regExprDateTimeEditMask.has_value()),
        QStringLiteral("AssignedStandardDateEditMask:") + yesNo(o.standardDateEditMask.has_value()),
        QStringLiteral("AssignedStandardDateTimeEditMask:") +
            yesNo(o.standardDateTimeEditMask.has_value()),
        QStringLiteral("AssignedStartOfWeek:") + yesNo(o.startOfWeek.has_value()),
        QStringLiteral("CurrencyFormat:") + t.currencyFormat,
        QStringLiteral("DateEditFormat:") + t.dateEditFormat,
        QStringLiteral("DateEditMask:") + t.dateEditMask,
        QStringLiteral("MaskedDateEditFormat:") + t.maskedDateEditFormat,
        QStringLiteral("MaskedDateTimeEditFormat:") + t.maskedDateTimeEditFormat,
        QStringLiteral("RegExprDateEditMask:") + t.regExprDateEditMask,
        QStringLiteral("RegExprDateTimeEditMask:") + t.regExprDateTimeEditMask,
        QStringLiteral("StandardDateEditMask:") + t.standardDateEditMask,
        QStringLiteral("StandardDateTimeEditMask:") + t.standardDateTimeEditMask,
        QStringLiteral("UseApplicationDateTimeFormats:") +
            yesNo(formats.useApplicationDateTimeFormats()),
    };
}

QFont editorFont(const QFont& current, const shell::EditorFont& font)
{
    // Without the host font the system font replaces the whole font; otherwise only face, size and
    // style are laid over the current font, and a size of 0 keeps its size.
    if (!font.useHostFont)
        return font.systemFont;
    return ui::FontFromInfo(current, shell::FontInfo{font.name, true, font.size, font.styleCode});
}

} // namespace

CoreAppearance::CoreAppearance(QObject* parent) : QObject(parent)
{
    if (LookAndFeel* root = ui::RootLookAndFeel()) {
        root->setKind(LookAndFeelKind::Office2003);
        root->setNativeStyle(false);
    }
    // Every changed signal reaches the styler's Refresh.
    m_styler = std::make_unique<EditorStyler>(*this);
    connect(this, &CoreAppearance::changed, m_styler.get(), &EditorStyler::Refresh);
}

CoreAppearance::~CoreAppearance() = default;

const QList<int>& CoreAppearance::IconNumbers()
{
    static const QList<int> numbers = {1116, 1100, 1101, 1102, 1105, 1106, 1115, 1113,
                                       1108, 1107, 1109, 1110, 1112, 1013, 1118, 1117,
                                       1128, 1129, 1131, 1130, 1119, 1103, 1122, 1123,
                                       1125, 1126, 1132, 1137, 1104, 1127, 1140};
    return numbers;
}

void CoreAppearance::CreateStyleLookAndFeel()
{
    // A second call keeps the first object, so the change signal is never connected twice.
    if (m_styleLookAndFeel)
        return;
    // Built with the root as its argument; each of its changes recolours the group style from it.
    m_styleLookAndFeel = std::make_unique<LookAndFeel>(ui::RootLookAndFeel());
    connect(m_styleLookAndFeel.get(), &LookAndFeel::changed, this,
            [this] { UpdateGroupStyle(m_styleLookAndFeel.get()); });
}

void CoreAppearance::FreeStyleLookAndFeel()
{
    // Destroying the object also ends the connection to UpdateGroupStyle.
    m_styleLookAndFeel.reset();
}

QString CoreAppearance::EnvironmentText() const
{
    // The empty entry puts a blank line between the two blocks, since lines are joined with CRLF:
    // "...ShortTimeFormat:x\r\n\r\n-Dev ...".
    return (applicationLines() + QStringList{QString()} + editorLines(m_editorFormats))
        .join(QStringLiteral("\r\n"));
}

void CoreAppearance::LogEnvironment(const QString& title) const
{
    // The title is wrapped in parentheses before the fixed suffix: title "X" gives "(X)" followed
    // by that suffix.
    writeLog(corvelian::LogDetail, u'(' + title + QStringLiteral(")系统环境变量"),
             EnvironmentText());
}

void CoreAppearance::ApplyDateTimeFormats()
{
    LogEnvironment(QStringLiteral("系统"));
    // Logging before and after the update shows how the setting changed the editor formats.
    m_editorFormats.beginUpdate();
    m_editorFormats.setUseApplicationDateTimeFormats(true);
    m_editorFormats.endUpdate();
    LogEnvironment(QStringLiteral("修正后"));
}

void CoreAppearance::ApplyEditorFont(const shell::EditorFont& font)
{
    // Each of the four states is converted from its own font, so with the host font each keeps its
    // other attributes.
    for (EditStyle* style :
         {&m_editStyle.normal, &m_editStyle.disabled, &m_editStyle.focused, &m_editStyle.hot})
        style->font = editorFont(style->font, font);
    // Hint text and captions follow the normal state's font.
    m_hintStyle.textFont = m_editStyle.normal.font;
    m_hintStyle.captionFont = m_editStyle.normal.font;
    m_hintStyle.captionFont.setBold(true);
    // An 18 point caption drops to 16; a font sized in pixels reports -1 points and is left as it
    // is.
    if (m_hintStyle.captionFont.pointSizeF() > kMaxHintCaptionPoints)
        m_hintStyle.captionFont.setPointSize(kMaxHintCaptionPoints);
    emit changed();
}

void CoreAppearance::SetEditButtonStyle(int kind)
{
    static constexpr EditButtonStyle styles[] = {EditButtonStyle::Flat, EditButtonStyle::Office11,
                                                 EditButtonStyle::Default,
                                                 EditButtonStyle::UltraFlat};
    // The host's appearance is applied even when kind is out of range.
    ui::ApplyHostAppearance();
    if (kind < 0 || kind > 3)
        return;
    // Only the focused state's buttons take the style.
    m_editStyle.focused.buttonStyle = styles[kind];
    emit changed();
}

void CoreAppearance::LoadImageLists()
{
    // Without the resources there is nothing to load yet; the lists stay
    // empty so that a later call can fill them.
    const ui::TCvRes* resources = ui::TCvRes::instance();
    if (!resources)
        return;
    // Only empty lists are filled, so repeated calls never load the icons twice.
    for (widgets::ImageList* list : {&m_images16, &m_images24})
        if (list->count() == 0)
            resources->LoadIcons(*list, IconNumbers(), 0);
}

void CoreAppearance::UpdateGroupStyle(const LookAndFeel* lookAndFeel)
{
    if (!lookAndFeel)
        return;
    const auto [background, text] = DefaultGroupColors(*lookAndFeel);
    Style& group = m_styles.style(StyleId::Group);
    group.background = background;
    group.text = text;
    emit changed();
}

std::pair<QColor, QColor> DefaultGroupColors(const LookAndFeel& lookAndFeel)
{
    // Office 2003 groups take the darker colour of the scheme's gradient;
    // the other kinds paint groups like buttons.
    const QPalette palette;
    if (lookAndFeel.kind() == LookAndFeelKind::Office2003)
        return {lookAndFeel.gradientColors(palette.color(QPalette::Window)).second,
                palette.color(QPalette::WindowText)};
    return {palette.color(QPalette::Button), palette.color(QPalette::ButtonText)};
}

CoreAppearance* SharedAppearance()
{
    return g_appearance.get();
}

void AppearanceStage(std::uint8_t stage)
{
    if (stage == shell::StageStart) {
        if (!g_appearance) {
            g_appearance = std::make_unique<CoreAppearance>();
            g_appearance->CreateStyleLookAndFeel();
            g_appearance->LoadImageLists();
        }
        return;
    }
    // The closing stage keeps the shared appearance.
    if (stage == shell::StageClosing)
        return;
    // Any other stage frees the following look and feel and then the instance; with no instance
    // both steps do nothing.
    if (g_appearance)
        g_appearance->FreeStyleLookAndFeel();
    g_appearance.reset();
}

} // namespace cv::ui
