/*
 * Builds the extended message box: an icon label, message text painted in PaintClient, an optional
 * read-only details pane and one row of buttons. The style number picks both: its group (0, 16,
 * 32, 48, 64 or 128) chooses the icon, and the remainder chooses the buttons. Setting text or
 * style calls Arrange, which measures the text with layoutText, sizes the box to fit the screen's
 * work area and places the buttons. ShowMsgBox and its variants build a box, log its composed text
 * to the host and run it modally; a process-wide answerer can close boxes without the user.
 */
#include "TMsgBoxEx.h"

#include "shell/TCvApplication.h"

#include "platform/abi/Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <corvelian/Protocol.h>

namespace cv::ui {

namespace {

struct ButtonKind {
    const char16_t* caption;
    int result;
};

// Results equal the Windows command identifiers.
constexpr ButtonKind kButtons[] = {
    {u"是(&Y)", 6},   {u"否(&N)", 7},   {u"确定(&O)", 1}, {u"取消(&C)", 2},
    {u"终止(&A)", 3}, {u"重试(&R)", 4}, {u"忽略(&I)", 5},
};
// These values index kButtons in the same order.
enum { Yes, No, Ok, Cancel, Abort, Retry, Ignore };

const QString kNoDetails = QStringLiteral("无详细信息");
const QString kCreatedLabel = QStringLiteral("消息创建时间：");
constexpr int kMargin = 15;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonPitch = 90;

// One answerer serves the whole process, created on first use.
TMsgBoxEx::Answerer& answererSlot()
{
    static TMsgBoxEx::Answerer answerer;
    return answerer;
}

// Example: style 36 falls in 32..37, so group 32 (question icon) leaves 4 for Yes and No. Styles 1
// to 5 get group 0, and any style outside every range, 0 included, gets group 64.
int iconGroupOf(int style)
{
    if (style >= 1 && style <= 5)
        return 0;
    for (int group : {16, 32, 48, 64, 128})
        if (style >= group && style <= group + 5)
            return group;
    return 64;
}

// The argument is the style less its group; unknown values, 0 included, give a single OK.
QList<int> buttonSetOf(int kind)
{
    switch (kind) {
    case 1:
        return {Ok, Cancel};
    case 2:
        return {Abort, Retry, Ignore};
    case 3:
        return {Yes, No, Cancel};
    case 4:
        return {Yes, No};
    case 5:
        return {Retry, Cancel};
    default:
        return {Ok};
    }
}

QPixmap groupPixmap(int group, const QStyle& style)
{
    QIcon icon;
    switch (group) {
    case 16:
        icon = style.standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case 32:
        icon = style.standardIcon(QStyle::SP_MessageBoxQuestion);
        break;
    case 48:
        icon = style.standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case 64:
        icon = style.standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    default:
        // Groups 0 and 128 show the application's window icon, else the desktop icon.
        icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = style.standardIcon(QStyle::SP_DesktopIcon);
    }
    // System icons are 32 pixels; a theme that has only smaller ones is scaled.
    const QPixmap pixmap = icon.pixmap(32, 32);
    return pixmap.size() == QSize(32, 32) ? pixmap : pixmap.scaled(32, 32);
}

// Lays out text broken at words (inside a word where one does not fit) with
// tabs expanded, the way the box measures and draws it; draws when a painter
// is given. Answers the size of the text, 0 x 0 for none.
QSize layoutText(const QString& text, const QFont& font, int width, QPainter* painter = nullptr,
                 QPointF origin = {})
{
    if (text.isEmpty())
        return {0, 0};
    QString lines = text;
    // CRLF becomes LF before any lone CR is replaced, so a CRLF pair makes one break, not two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops fall every eight average character widths.
    option.setTabStopDistance(8 * QFontMetricsF(font).averageCharWidth());
    qreal y = 0, widest = 0;
    for (const QString& paragraph : lines.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Every line gets the full width, and y runs on across paragraphs, so each paragraph
            // starts below the last.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // Lines already carry their absolute y, so every paragraph is drawn at the same origin.
        if (painter)
            layout.draw(painter, origin);
    }
    return {int(std::ceil(widest)), int(std::ceil(y))};
}

QRect workArea(const QWidget& widget)
{
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    // Without any screen a 1024 x 768 area is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TMsgBoxEx::TMsgBoxEx(QWidget* parent) : TCvBaseForm(parent)
{
    // The window active when the box is created becomes its owner.
    TakeActiveWindowAsOwner();
    // The box filters its own key presses, as its buttons and details pane do, so Escape and
    // Ctrl+C work whichever has focus.
    installEventFilter(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->move(kMargin, kMargin);
    // The icon of group 128 stays until SetStyle or SetPicture replaces it.
    setIcon(groupPixmap(128, *style()));
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("Details"));
    m_details->setReadOnly(true);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_details->installEventFilter(this);
    m_details->hide();
    setWindowTitle(ApplicationTitle());
    setLayoutDirection(QApplication::layoutDirection());
    resize(350, 120);
    // The box does not go through CompleteConstruction, so the host font is applied here directly.
    ApplyHostFont();
}

void TMsgBoxEx::setIcon(const QPixmap& pixmap)
{
    m_icon->setPixmap(pixmap);
    m_icon->adjustSize();
}

void TMsgBoxEx::SetMessageText(const QString& text)
{
    if (text == m_messageText)
        return;
    m_messageText = text;
    // The text is painted, not a label: a screen reader announces it as the
    // box's name and reads it again as its description.
    setAccessibleName(text);
    setAccessibleDescription(text);
    // Arrange resizes the box for the new text, and update repaints it, since the text is no child
    // widget.
    Arrange();
    update();
}

void TMsgBoxEx::SetDetailsText(const QString& text)
{
    if (text == m_detailsText)
        return;
    m_detailsText = text;
    m_details->setPlainText(text);
    m_details->setVisible(!text.isEmpty());
    // The pane adds 80 pixels to the bottom area. Arrange is not called here; the size follows at
    // the next SetMessageText, SetStyle or show.
    m_detailsHeight = text.isEmpty() ? 0 : 80;
}

void TMsgBoxEx::SetCaption(const QString& caption)
{
    QString line = caption;
    // Line breaks are dropped so the caption stays on one title line.
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    setWindowTitle(line);
}

void TMsgBoxEx::SetStyle(int newStyle)
{
    if (newStyle == m_style)
        return;
    // Old buttons go first. Style -1 leaves no buttons, the icon group unchanged and no bottom
    // area.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_style = newStyle;
    if (newStyle != -1) {
        m_iconGroup = iconGroupOf(newStyle);
        // A picture given through SetPicture survives style changes.
        if (!m_customPicture)
            setIcon(groupPixmap(m_iconGroup, *style()));
        createButtons();
    }
    Arrange();
}

void TMsgBoxEx::createButtons()
{
    // Example: style 33 less group 32 is 1, giving OK and Cancel.
    for (int kind : buttonSetOf(m_style - m_iconGroup)) {
        auto* button = new QPushButton(QString::fromUtf16(kButtons[kind].caption), this);
        const int result = kButtons[kind].result;
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        // The first button created is the default one, which Enter presses.
        button->setDefault(m_buttons.isEmpty());
        button->show();
        m_buttons.append(button);
    }
}

void TMsgBoxEx::SetPicture(const QPixmap& picture)
{
    // An empty picture keeps the group's icon.
    if (picture.isNull())
        return;
    setIcon(picture);
    m_customPicture = true;
}

void TMsgBoxEx::Arrange()
{
    // The bottom area is the 40-pixel button row plus the details pane when shown; a box without
    // buttons has none.
    m_bottomAreaHeight = m_style == -1 ? 0 : m_detailsHeight + 40;
    const QRect work = workArea(*this);
    const QSize icon = m_icon->size();
    // Room for the text once margins and the title bar are on the screen too.
    const int maxTextHeight = std::max(1, work.height() - m_bottomAreaHeight - 47 - 30);
    const QSize text =
        layoutText(m_messageText, font(), std::max(1, work.width() - icon.width() - 45));
    m_textWidth = text.width();
    // A text taller than the screen is cut (Ctrl+C and the log keep all of
    // it) so that the buttons stay on the screen.
    m_textHeight = std::min(text.height(), maxTextHeight);
    int clientHeight = 0;
    // Example, a 32-pixel icon and text 16 high with no details: the text top is 15 + 8 = 23, and
    // the height is 15 + 32 + 40 + 7 + 10 = 104.
    if (icon.height() > m_textHeight) {
        m_textTop = kMargin + (icon.height() - m_textHeight) / 2;
        clientHeight = kMargin + icon.height() + m_bottomAreaHeight + 7;
    } else {
        m_textTop = kMargin;
        clientHeight = kMargin + m_textHeight + m_bottomAreaHeight + kMargin + 7;
    }
    clientHeight += 10;
    const int minimum = m_details->isVisibleTo(this) ? 400 : 320;
    // The width is the text right of the icon plus 30, but not less than 400 with details shown or
    // 320 without; placeButtons may widen it further.
    int clientWidth = std::max(kMargin + icon.width() + 30 + m_textWidth, minimum);
    placeButtons(clientWidth, clientHeight);
    if (m_details->isVisibleTo(this))
        m_details->setGeometry(kMargin, clientHeight - m_bottomAreaHeight, clientWidth - 30,
                               m_detailsHeight);
    // A fixed size makes the minimum and maximum equal, so the form is not Sizeable.
    setFixedSize(clientWidth, clientHeight);
}

void TMsgBoxEx::placeButtons(int& clientWidth, int clientHeight)
{
    const int n = int(m_buttons.size());
    if (n == 0)
        return;
    // The row's width is one pitch per button less the last gap of 15. Example, three buttons:
    // 255, so a 320-wide box starts them at x 32.
    const int total = kButtonPitch * n - 15;
    if (total > clientWidth - 10)
        clientWidth = total + 10;
    int left = (clientWidth - total) / 2;
    // A row that leaves less than 15 on either side widens the box to keep 15 on each side.
    if (left < kMargin) {
        clientWidth = total + 30;
        left = kMargin;
    }
    const bool details = m_details->isVisibleTo(this);
    for (QPushButton* button : m_buttons) {
        // Buttons sit 40 above the bottom, 7 lower when the details pane is shown.
        button->move(left, clientHeight - 40 + (details ? 7 : 0));
        left += kButtonPitch;
    }
    // A single button under details moves to 90 from the right edge.
    if (details && n == 1)
        m_buttons.front()->move(clientWidth - kButtonPitch, m_buttons.front()->y());
}

void TMsgBoxEx::PaintClient(QPainter& painter)
{
    // The text starts 15 right of the icon and is clipped to the height Arrange allowed.
    const int left = m_icon->x() + m_icon->width() + kMargin;
    const QRect area(left, m_textTop, width() - kMargin - left, m_textHeight);
    painter.save();
    painter.setClipRect(area);
    painter.setPen(palette().windowText().color());
    layoutText(m_messageText, font(), area.width(), &painter, area.topLeft());
    painter.restore();
}

void TMsgBoxEx::showEvent(QShowEvent* event)
{
    TCvBaseForm::showEvent(event);
    QApplication::beep();
    Arrange();
    // Every show arranges against the current screen; only the first show also centres the box on
    // the work area, and later shows keep the position.
    if (!m_centred) {
        m_centred = true;
        move(workArea(*this).center() - rect().center());
    }
}

bool TMsgBoxEx::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses on the box, its buttons and the details pane all pass here.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<const QKeyEvent&>(*event)))
        return true;
    return TCvBaseForm::eventFilter(watched, event);
}

bool TMsgBoxEx::handleKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Escape) {
        // Escape closes with 2, the Cancel result, even when the box has no Cancel button.
        done(2);
        return true;
    }
    // Only Ctrl+C passes, with or without the keypad flag; Shift or Alt with it fall through.
    if (key.key() != Qt::Key_C || (key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    QApplication::beep();
    const bool fromDetails = m_details->isVisible() && m_details->hasFocus();
    // With focus in the details pane only the details are copied; otherwise the whole composed
    // message is.
    QGuiApplication::clipboard()->setText(fromDetails ? m_details->toPlainText() : ComposeText());
    return true;
}

void TMsgBoxEx::reject()
{
    // The close button gives the Cancel result too.
    done(2);
}

QString TMsgBoxEx::ComposeText() const
{
    const QString crlf = QStringLiteral("\r\n");
    const int dash = QFontMetrics(font()).horizontalAdvance(QLatin1Char('-'));
    // The rule is as wide as the message text in dashes: text 300 wide with 6-pixel dashes gives
    // 50.
    const QString line = QString(dash > 0 ? m_textWidth / dash : 0, QLatin1Char('-')) + crlf;
    QString buttons;
    for (const QPushButton* button : m_buttons)
        buttons += button->text() + QStringLiteral("   ");
    // The accelerator ampersands are dropped from the button captions.
    buttons.remove(QLatin1Char('&'));
    const QString details = m_detailsText.isEmpty() ? kNoDetails : m_detailsText;
    const QString time = CreatedAt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Sections in order: title, message, details or the no-details note, creation time, buttons,
    // each between rules, every line ending in CRLF.
    return line + windowTitle() + crlf + line + m_messageText + crlf + line + details + crlf +
           line + kCreatedLabel + time + crlf + line + buttons + crlf + line;
}

int TMsgBoxEx::ShowModal()
{
    if (AutoAnswer())
        QMetaObject::invokeMethod(this, &TMsgBoxEx::runAnswerer, Qt::QueuedConnection);
    return exec();
}

void TMsgBoxEx::runAnswerer()
{
    // The answerer is copied, so it may replace the slot while it runs.
    const Answerer answerer = AutoAnswer();
    if (answerer)
        answerer(*this);
    // A box the answerer left open is closed with the Cancel result, so an automatic run does not
    // wait for the user.
    if (isVisible())
        done(2);
}

void TMsgBoxEx::SetAutoAnswer(Answerer answerer)
{
    answererSlot() = std::move(answerer);
}
const TMsgBoxEx::Answerer& TMsgBoxEx::AutoAnswer()
{
    return answererSlot();
}

void TMsgBoxEx::AnswerWithDefault(TMsgBoxEx& box)
{
    // With no buttons the box closes with the Cancel result; otherwise the first, default button
    // is clicked and its result returned.
    if (box.Buttons().isEmpty())
        box.done(2);
    else
        box.Buttons().front()->click();
}

TMsgBoxEx::ScopedAutoAnswer::ScopedAutoAnswer(Answerer answerer) : m_previous(AutoAnswer())
{
    SetAutoAnswer(std::move(answerer));
}

TMsgBoxEx::ScopedAutoAnswer::~ScopedAutoAnswer()
{
    SetAutoAnswer(std::move(m_previous));
}

QString ApplicationTitle()
{
    shell::TCvApplication* app = shell::TCvApplication::instance();
    if (app && app->HostBound()) {
        try {
            return app->GetSystemInfo().title;
        } catch (const Exception&) {
            // A caption is not worth failing a message for.
        }
    }
    // The display name is also used when no host is bound.
    return QGuiApplication::applicationDisplayName();
}

int ShowMsgBox(const QString& text, int style)
{
    return ShowMsgBoxPicture(text, {}, ApplicationTitle(), {}, style);
}

int ShowMsgBoxCaption(const QString& text, const QString& caption, int style)
{
    return ShowMsgBoxPicture(text, {}, caption, {}, style);
}

int ShowMsgBoxDetails(const QString& text, const QString& details, const QString& caption,
                      int style)
{
    return ShowMsgBoxPicture(text, details, caption, {}, style);
}

int ShowMsgBoxPicture(const QString& text, const QString& details, const QString& caption,
                      const QPixmap& picture, int style)
{
    // The owner window may go away while the box is open and take the box
    // with it; the guard frees it otherwise, also when showing throws.
    struct Guard {
        QPointer<TMsgBoxEx> box;
        ~Guard() { delete box.data(); }
    } guard{new TMsgBoxEx};
    TMsgBoxEx& box = *guard.box;
    box.SetMessageText(text);
    box.SetDetailsText(details);
    box.SetCaption(caption);
    // The style is set before the picture: a picture given here replaces the group icon SetStyle
    // set, and its flag keeps it through later style changes.
    box.SetStyle(style);
    box.SetPicture(picture);
    // The message is logged before the box is shown.
    if (shell::TCvApplication* app = shell::TCvApplication::instance())
        // The user reads the message whether or not the host takes the log.
        app->WriteLogQuietly(corvelian::LogMessageBox, QStringLiteral("消息窗口"),
                             QStringLiteral("对话框"), box.ComposeText());
    // Answers the pressed button's result, or 2 for Escape, the close button or an automatic close
    // without a click.
    return box.ShowModal();
}

} // namespace cv::ui
