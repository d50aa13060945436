/*
 * Styles the editors and tooltips of module windows through one event filter installed on the
 * whole application. When an editor inside a TCvBaseForm is polished, Attach gives it its own
 * TCVEditStyle, publishes that as the "Style" property and restyles the editor; later focus,
 * enable and hover changes, and changes to that own style, restyle it again. Restyle merges the
 * CoreAppearance default for the editor's state with what its own style assigns (EffectiveStyle),
 * turns the result into a Qt style sheet (StyleSheet), and sets it only when it differs.
 * Plain-text tooltips of module widgets are replaced by HTML in the hint style's font and colour.
 */
#include "EditorStyler.h"

#include "CoreAppearance.h"
#include "LookAndFeel.h"
#include "TCVEditStyle.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolTip>

namespace cv::ui {

namespace {

// Name of the dynamic property under which an editor's own style is published.
const char* const kStyleProperty = "Style";

// The Qt class an editor is styled as; null for a widget that is no editor
// (or only the inner line edit of a combo box or spin box).
const char* editorClass(const QWidget* widget)
{
    // A line edit inside a combo box or spin box returns null, so only the outer widget gets a
    // sheet and the pair is not styled twice.
    if (qobject_cast<const QLineEdit*>(widget)) {
        const QWidget* parent = widget->parentWidget();
        if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            return nullptr;
        return "QLineEdit";
    }
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return "QAbstractSpinBox";
    if (qobject_cast<const QComboBox*>(widget))
        return "QComboBox";
    if (qobject_cast<const QPlainTextEdit*>(widget))
        return "QPlainTextEdit";
    if (qobject_cast<const QTextEdit*>(widget))
        return "QTextEdit";
    return nullptr;
}

bool inModuleWindow(const QWidget* widget)
{
    // Checks the widget itself and each ancestor; inherits() compares meta-object class names, so
    // the namespace is part of the name.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->inherits("cv::ui::TCvBaseForm"))
            return true;
    return false;
}

bool inPlace(const QWidget* widget)
{
    // Starts at the parent, so an editor with any item view above it counts as an in-place cell
    // editor.
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

QString fontRule(const QFont& font)
{
    // A font with no attribute set explicitly adds no rule, which keeps the native font. Example:
    // bold Tahoma 8pt gives font-family "Tahoma", font-size 8pt and font-weight bold; a
    // pixel-sized font has pointSizeF -1, so the size is left out.
    if (font.resolveMask() == 0)
        return {};
    QString rule = QStringLiteral("font-family: \"%1\";").arg(font.family());
    if (font.pointSizeF() > 0)
        rule += QStringLiteral(" font-size: %1pt;").arg(font.pointSizeF());
    if (font.bold())
        rule += QStringLiteral(" font-weight: bold;");
    if (font.italic())
        rule += QStringLiteral(" font-style: italic;");
    return rule;
}

QString borderRule(const EditStyle& style)
{
    if (style.borderStyle == EditBorderStyle::None)
        return QStringLiteral("border: none;");
    if (style.borderStyle == EditBorderStyle::Single && !style.borderColor.isValid())
        return {}; // the look and feel's own frame
    // A border without a colour uses the palette's mid colour. Example: Thick with #008080 gives
    // "border: 2px solid #008080;"; Single, Flat and UltraFlat with a colour all give a 1px solid
    // line.
    const QString color =
        style.borderColor.isValid() ? style.borderColor.name() : QStringLiteral("palette(mid)");
    switch (style.borderStyle) {
    case EditBorderStyle::Thick:
        return QStringLiteral("border: 2px solid %1;").arg(color);
    case EditBorderStyle::ThreeD:
        return QStringLiteral("border: 2px inset %1;").arg(color);
    default:
        return QStringLiteral("border: 1px solid %1;").arg(color);
    }
}

QString buttonRule(EditButtonStyle style)
{
    // The rules select QToolButton, so they style the buttons inside the editor; Default gives an
    // empty rule and the buttons keep their native look.
    switch (style) {
    case EditButtonStyle::Flat:
        return QStringLiteral(
            "QToolButton { border: 1px solid palette(dark); background: palette(button); }");
    case EditButtonStyle::Office11:
        return QStringLiteral("QToolButton { border: 1px solid #7f9db9; background: "
                              "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, "
                              "stop:1 #c3daf5); }");
    case EditButtonStyle::UltraFlat:
        return QStringLiteral("QToolButton { border: none; background: transparent; } "
                              "QToolButton:hover { background: palette(highlight); }");
    case EditButtonStyle::Default:
        break;
    }
    return {};
}

} // namespace

EditorStyler::EditorStyler(const CoreAppearance& appearance, QObject* parent)
    : QObject(parent), m_appearance(appearance)
{
    // A filter on the application object sees the events of every object; without an instance
    // nothing is watched.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

EditorStyler::~EditorStyler()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QString EditorStyler::StyleSheet(const QString& editorClass, const EditStyle& style)
{
    // Example: "QLineEdit", a default font and a Thick #008080 border give "QLineEdit { border:
    // 2px solid #008080; }", and Flat buttons add their QToolButton rule after one space;
    // trimmed() drops the joining space when either rule is empty.
    const QString body = (fontRule(style.font) + QLatin1Char(' ') + borderRule(style)).trimmed();
    QString sheet = body.isEmpty()
                        ? QString()
                        : editorClass + QStringLiteral(" { ") + body + QStringLiteral(" }");
    const QString buttons = buttonRule(style.buttonStyle);
    if (!buttons.isEmpty())
        sheet += (sheet.isEmpty() ? QString() : QStringLiteral(" ")) + buttons;
    return sheet;
}

void EditorStyler::Refresh()
{
    // allWidgets() belongs to QApplication, so an application without widgets returns at once.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Only editors that already have their own style, that is attached ones, are restyled.
    for (QWidget* widget : QApplication::allWidgets())
        if (TCVEditStyle::Of(widget) && editorClass(widget))
            Restyle(widget);
}

bool EditorStyler::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::Polish:
        // Polish arrives before a widget is first shown and again after each change of style
        // sheet; Attach reuses an existing own style, so repeat events add nothing.
        if (editorClass(widget) && inModuleWindow(widget))
            Attach(widget);
        break;
    // Each of these events can change the state that EffectiveStyle uses to pick the default
    // style.
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::Enter:
    case QEvent::Leave:
        if (TCVEditStyle::Of(widget) && editorClass(widget))
            Restyle(widget);
        break;
    case QEvent::ToolTip:
        // Returning true consumes the event so Qt shows no tooltip of its own; widgets outside
        // module windows, or with no plain-text tip, get the default handling.
        return inModuleWindow(widget) &&
               ShowHint(widget, static_cast<QHelpEvent*>(event)->globalPos());
    default:
        break;
    }
    // Every other event passes on unchanged, so the filter never blocks an event.
    return false;
}

void EditorStyler::Attach(QWidget* editor)
{
    if (!TCVEditStyle::Of(editor)) {
        auto* own = new TCVEditStyle(editor);
        // The look-and-feel kind is copied from the root only once, when the editor is attached.
        if (const LookAndFeel* root = RootLookAndFeel())
            own->SetLookAndFeelKind(root->kind());
        editor->setProperty(kStyleProperty, QVariant::fromValue<QObject*>(own));
        // The QPointer skips the restyle once the editor is destroyed, and using this as the
        // context ends the connection when the styler goes.
        connect(own, &TCVEditStyle::changed, this, [this, editor = QPointer<QWidget>(editor)] {
            if (editor)
                Restyle(editor);
        });
    }
    Restyle(editor);
}

EditStyle EditorStyler::EffectiveStyle(QWidget* editor, const TCVEditStyle* own) const
{
    EditStyle style;
    // An in-place editor starts from a plain EditStyle (single border, no colour, default buttons
    // and font), so the grid's own painting shows through.
    if (!inPlace(editor)) {
        const EditStyleController& defaults = m_appearance.cxtEditStyle();
        // Disabled wins over focused, focused over hot, and hot over normal, so a focused editor
        // under the mouse gets the focused style.
        if (!editor->isEnabled())
            style = defaults.disabled;
        else if (editor->hasFocus())
            style = defaults.focused;
        else if (editor->underMouse())
            style = defaults.hot;
        else
            style = defaults.normal;
    }
    // The editor's own style overrides only the border style, the border colour and the button
    // style, each only when set; the font always comes from the default.
    if (own) {
        if (own->BorderStyle())
            style.borderStyle = *own->BorderStyle();
        if (own->BorderColor())
            style.borderColor = *own->BorderColor();
        if (own->ButtonStyle())
            style.buttonStyle = *own->ButtonStyle();
    }
    return style;
}

void EditorStyler::Restyle(QWidget* editor) const
{
    // Every caller has checked that editorClass is non-null, so the selector is the editor's own
    // class.
    const QString sheet = StyleSheet(QLatin1String(editorClass(editor)),
                                     EffectiveStyle(editor, TCVEditStyle::Of(editor)));
    // Setting a sheet polishes the editor again: only a change is applied.
    if (editor->styleSheet() != sheet)
        editor->setStyleSheet(sheet);
}

bool EditorStyler::ShowHint(QWidget* widget, const QPoint& globalPos) const
{
    const QString text = widget->toolTip();
    // Rich text is left to Qt's own tooltip, since escaping would show its markup as literal text.
    if (text.isEmpty() || Qt::mightBeRichText(text))
        return false;
    const HintStyle& hint = m_appearance.cxHintStyle();
    const QColor color = widget->palette().color(hint.fontColorRole);
    // Escaping makes characters such as < show as themselves; the span carries the hint font rule
    // and the colour from the widget's palette.
    QString html = QStringLiteral("<span style=\"%1 color: %2;\">%3</span>")
                       .arg(fontRule(hint.textFont), color.name(), text.toHtmlEscaped());
    QToolTip::showText(globalPos, html, widget);
    return true;
}

} // namespace cv::ui
