/*
 * Tests TMsgBoxEx as shown by ShowMsgBoxDetails and ShowMsgBox. A ScopedAutoAnswer hands each box
 * to a callback while it is open. The fixture's `show` first copies the buttons, icon, size,
 * caption, composed text and text metrics into `seen`, then runs `act`, which closes the box and
 * so decides the returned result. The tests check style codes against icons, buttons and results,
 * keyboard and close handling, layout sizes, the composed text and clipboard copies, the details
 * area, logging, the host title and a saved screenshot.
 */
#include "UiFixture.h"

#include "ui/appearance/Appearance.h"

#include "common/AccessibleWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace cv::test {
namespace {

using ui::TMsgBoxEx;

// Snapshot of one shown box. `captions` and `positions` follow Buttons() order and are appended
// to, so callers reset the snapshot with `seen = {}` between boxes.
struct Seen {
    QStringList captions;
    QList<QPoint> positions;
    QImage icon;
    QSize size;
    QString caption;
    QString composed;
    int textTop = 0;
    int textHeight = 0;
};

class TMsgBoxExTest : public UiFixture {
protected:
    // Shows a box through the seam; `act` answers it like a person would.
    int show(const QString& text, int style, const std::function<void(TMsgBoxEx&)>& act,
             const QString& caption = QStringLiteral("提示"), const QString& details = {})
    {
        // The answer callback is installed only while `answer` lives, which is this call.
        // Everything is recorded before `act` runs because `act` closes the box.
        TMsgBoxEx::ScopedAutoAnswer answer([&](TMsgBoxEx& box) {
            for (QPushButton* b : box.Buttons()) {
                seen.captions << b->text();
                seen.positions << b->pos();
            }
            seen.icon = box.IconControl()->pixmap().toImage();
            seen.size = box.size();
            seen.caption = box.windowTitle();
            seen.composed = box.ComposeText();
            seen.textTop = box.TextTop();
            seen.textHeight = box.TextHeight();
            act(box);
        });
        return ui::ShowMsgBoxDetails(text, details, caption, style);
    }

    static std::function<void(TMsgBoxEx&)> pressButton(int index)
    {
        // Indexes follow Buttons() order, which is also the order of the results in the style
        // table.
        return [index](TMsgBoxEx& box) { box.Buttons().at(index)->click(); };
    }

    static std::function<void(TMsgBoxEx&)> key(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        // Sends press and release to the box itself.
        return [k, m](TMsgBoxEx& box) { QTest::keyClick(&box, k, m); };
    }

    static QImage standardIcon(QStyle::StandardPixmap which)
    {
        // Rescaled to 32x32 so a pixmap the style hands back at another size still compares with
        // the box's 32-pixel icon.
        return QApplication::style()->standardIcon(which).pixmap(32, 32).toImage().scaled(32, 32);
    }

    Seen seen;
};

const QString kOk = QStringLiteral("确定(&O)");
const QString kCancel = QStringLiteral("取消(&C)");

// A magenta application icon makes the styles that show it recognisable. Styles 0, 7, 8 and 15
// show the information icon with one button. 2, 5, 128 and 129 show the application icon. 16, 36
// and 51 show the critical, question and warning icons. Every button is pressed in turn in a fresh
// box. The window icon is reset at the end because it is global.
TEST_F(TMsgBoxExTest, StyleChoosesIconButtonsAndResults)
{
    QPixmap appIcon(32, 32);
    appIcon.fill(Qt::magenta);
    QApplication::setWindowIcon(QIcon(appIcon));
    const QImage info = standardIcon(QStyle::SP_MessageBoxInformation);
    struct Case {
        int style;
        QImage icon;
        QStringList captions;
        QList<int> results;
    } cases[] = {
        {0, info, {kOk}, {1}},
        {5, appIcon.toImage(), {QStringLiteral("重试(&R)"), kCancel}, {4, 2}},
        {2,
         appIcon.toImage(),
         {QStringLiteral("终止(&A)"), QStringLiteral("重试(&R)"), QStringLiteral("忽略(&I)")},
         {3, 4, 5}},
        {7, info, {kOk}, {1}},
        {8, info, {kOk}, {1}},
        {15, info, {kOk}, {1}},
        {16, standardIcon(QStyle::SP_MessageBoxCritical), {kOk}, {1}},
        {36,
         standardIcon(QStyle::SP_MessageBoxQuestion),
         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")},
         {6, 7}},
        {51,
         standardIcon(QStyle::SP_MessageBoxWarning),
         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), kCancel},
         {6, 7, 2}},
        {128, appIcon.toImage(), {kOk}, {1}},
        {129, appIcon.toImage(), {kOk, kCancel}, {1, 2}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.results.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "style " << c.style << " button " << i);
            seen = {};
            EXPECT_EQ(show(QStringLiteral("内容"), c.style, pressButton(i)), c.results[i]);
            EXPECT_EQ(seen.captions, c.captions);
            EXPECT_EQ(seen.icon.convertToFormat(QImage::Format_ARGB32),
                      c.icon.convertToFormat(QImage::Format_ARGB32));
        }
    }
    QApplication::setWindowIcon(QIcon());
}

// Escape, with or without Shift, and closing the window give 2 even for style 0, which has no
// cancel button. Return in style 4 gives 6. `enter` waits for `finished` unless it has already
// been emitted.
TEST_F(TMsgBoxExTest, EscapeAndClosingAnswerCancelEvenWithoutCancelButton)
{
    EXPECT_EQ(show(QStringLiteral("内容"), 0, key(Qt::Key_Escape)), 2);
    EXPECT_EQ(show(QStringLiteral("内容"), 0, key(Qt::Key_Escape, Qt::ShiftModifier)), 2);
    EXPECT_EQ(show(QStringLiteral("内容"), 0, [](TMsgBoxEx& box) { box.close(); }), 2);
    const auto enter = [](TMsgBoxEx& box) {
        QSignalSpy finished(&box, &QDialog::finished);
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_TRUE(!finished.isEmpty() || finished.wait());
    };
    EXPECT_EQ(show(QStringLiteral("内容"), 4, enter), 6);
}

TEST_F(TMsgBoxExTest, CaptionLosesLineBreaks)
{
    // Both the "\r\n" pair and the lone trailing "\r" are removed.
    show(QStringLiteral("内容"), 0, pressButton(0), QStringLiteral("第一行\r\n第二行\r"));
    EXPECT_EQ(seen.caption, QStringLiteral("第一行第二行"));
}

// The text is painted: a screen reader gets it as the box's name, and every
// button by its caption.
TEST_F(TMsgBoxExTest, AScreenReaderReadsTheMessageAsTheBoxNameAndEveryButton)
{
    QString name;
    QStringList faults;
    // The faults are collected while the box is open; a click then closes it.
    show(QStringLiteral("数据已修改，是否放弃修改？"), 4, [&](TMsgBoxEx& box) {
        name = QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name);
        faults = cv::test::accessibilityFaults(&box);
        box.Buttons().at(0)->click();
    });
    EXPECT_EQ(name, QStringLiteral("数据已修改，是否放弃修改？"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The box keeps its 320-pixel minimum width, and separator lines carry no dashes. The text
// therefore starts with a bare "\r\n" separator, the caption, a separator, an empty message line,
// a separator and the no-details line.
TEST_F(TMsgBoxExTest, EmptyMessageKeepsMinimumWidthAndBareSeparators)
{
    show(QString(), 0, pressButton(0));
    EXPECT_EQ(seen.size.width(), 320);
    EXPECT_TRUE(seen.composed.startsWith(QStringLiteral("\r\n提示\r\n\r\n\r\n\r\n无详细信息")))
        << seen.composed.toStdString();
    EXPECT_FALSE(seen.composed.contains(QStringLiteral("\n-")));
}

// Style 2's three buttons sit 90 pixels apart at x = 32, 122 and 212, all 40 pixels above the
// bottom. The height works out to 15 + 32 + 40 + 7 + 10 = 104. The text-top formula uses integer
// division.
TEST_F(TMsgBoxExTest, ThreeButtonsAreCentredInANarrowBox)
{
    show(QStringLiteral("短"), 2, pressButton(0));
    EXPECT_EQ(seen.size.width(), 320);
    const int top = seen.size.height() - 40;
    EXPECT_EQ(seen.positions, (QList<QPoint>{{32, top}, {122, top}, {212, top}}));
    // One short line beside a 32-pixel icon is centred on it.
    EXPECT_EQ(seen.textTop, 15 + (32 - seen.textHeight) / 2);
    EXPECT_EQ(seen.size.height(), 15 + 32 + 40 + 7 + 10);
}

// Each separator is `textWidth / dash advance` dashes; a width of 300 with a 6-pixel dash gives
// 50. Sections run caption, message with its tab kept, the no-details line, the creation time,
// then button captions without the '&' and padded with spaces. The width, time and font are read
// inside the box because they only exist while it is open.
TEST_F(TMsgBoxExTest, ComposeTextRendersTheWholeBox)
{
    int textWidth = 0;
    QDateTime created;
    QFont font;
    show(QStringLiteral("保存失败.\t错误"), 16, [&](TMsgBoxEx& box) {
        textWidth = box.TextWidth();
        created = box.CreatedAt();
        font = box.font();
        box.done(1);
    });
    ASSERT_GT(textWidth, 0);
    const QString line = QString(textWidth / QFontMetrics(font).horizontalAdvance(QLatin1Char('-')),
                                 QLatin1Char('-')) +
                         QStringLiteral("\r\n");
    const QString expected =
        line + QStringLiteral("提示\r\n") + line + QStringLiteral("保存失败.\t错误\r\n") + line +
        QStringLiteral("无详细信息\r\n") + line + QStringLiteral("消息创建时间：") +
        created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("\r\n") + line +
        QStringLiteral("确定(O)   \r\n") + line;
    EXPECT_EQ(seen.composed, expected);
}

// Ctrl+Shift+C leaves the clipboard alone. Ctrl+C sent to a button still copies the box's composed
// text.
TEST_F(TMsgBoxExTest, CtrlCCopiesComposedTextAndShiftVariantNothing)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("untouched"));
    show(QStringLiteral("内容"), 0, [](TMsgBoxEx& box) {
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        box.done(1);
    });
    EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
    show(QStringLiteral("内容"), 0, [](TMsgBoxEx& box) {
        QTest::keyClick(box.Buttons().front(), Qt::Key_C, Qt::ControlModifier);
        box.done(1);
    });
    EXPECT_EQ(clipboard->text(), seen.composed);
}

// Details widen the box to 400. The single button sits at x = 310, 33 pixels above the bottom. The
// area is 370x80 at x = 15, leaving 15-pixel margins on both sides. The window is activated first
// so the area can take focus, and Ctrl+C there copies only the details, which also appear in the
// composed text followed by "\r\n".
TEST_F(TMsgBoxExTest, DetailsAreaWidensBoxAndCopiesItsOwnText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QRect details;
    show(
        QStringLiteral("内容"), 0,
        [&](TMsgBoxEx& box) {
            details = box.DetailsArea()->geometry();
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            box.DetailsArea()->setFocus();
            QTest::keyClick(box.DetailsArea(), Qt::Key_C, Qt::ControlModifier);
            box.done(1);
        },
        QStringLiteral("提示"), QStringLiteral("第一条\n第二条"));
    EXPECT_EQ(seen.size.width(), 400);
    EXPECT_EQ(seen.positions, QList<QPoint>{QPoint(400 - 90, seen.size.height() - 33)});
    EXPECT_EQ(details, QRect(15, seen.size.height() - 120, 370, 80));
    EXPECT_EQ(clipboard->text(), QStringLiteral("第一条\n第二条"));
    EXPECT_TRUE(seen.composed.contains(QStringLiteral("第一条\n第二条\r\n")));
}

// 400 lines would overflow the screen, but the height is held within the available area while the
// composed text still holds the last line.
TEST_F(TMsgBoxExTest, VeryLongMessageKeepsButtonsOnScreen)
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    show(lines.join(QLatin1Char('\n')), 0, pressButton(0));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(seen.size.height(), work.height());
    EXPECT_TRUE(seen.composed.contains(QStringLiteral("第399行")));
}

// Exactly one level 7 entry is written per box, with fixed source and title strings and the
// composed text as its body.
TEST_F(TMsgBoxExTest, EveryShownBoxIsLoggedAtLevelSeven)
{
    startHost();
    show(QStringLiteral("内容"), 0, pressButton(0));
    std::vector<host::LogEntry> boxes;
    for (const host::LogEntry& e : host.log().entries())
        if (e.level == 7)
            boxes.push_back(e);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].source, QStringLiteral("消息窗口"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("对话框"));
    EXPECT_EQ(boxes[0].text, seen.composed);
}

TEST_F(TMsgBoxExTest, ShowMsgBoxTakesTheHostTitle)
{
    startHost();
    // With no caption given, ShowMsgBox takes the host config's title; answering style 1 with the
    // default button returns 1.
    TMsgBoxEx::ScopedAutoAnswer answer([&](TMsgBoxEx& box) {
        seen.caption = box.windowTitle();
        TMsgBoxEx::AnswerWithDefault(box);
    });
    EXPECT_EQ(ui::ShowMsgBox(QStringLiteral("内容"), 1), 1);
    EXPECT_EQ(seen.caption, host.config().title);
}

TEST_F(TMsgBoxExTest, ScreenshotOfAQuestion)
{
    // Any old file is removed first, so the existence check proves this run wrote it. The box must
    // be exposed before grab(), and done(7) closes it.
    const QString path = QDir::current().filePath(QStringLiteral("msgbox_style36.png"));
    QFile::remove(path);
    ui::SetRootLookAndFeel(1);
    show(
        QStringLiteral("是否保存对当前用药申请的修改？\n未保存的修改将会丢失。"), 36,
        [&](TMsgBoxEx& box) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            EXPECT_TRUE(box.grab().save(path));
            box.done(7);
        },
        QStringLiteral("医生用药申请管理"));
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
} // namespace cv::test
