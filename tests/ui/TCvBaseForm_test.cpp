/*
 * Tests the base form, its look-and-feel plumbing and the blinking ring control. ProbeForm counts
 * each hook the base form calls, and `build` lets a test add children before construction
 * completes. The host's numeric look-and-feel and colour settings reach forms through
 * ApplyHostAppearance, and host font settings through form construction. The root look-and-feel is
 * one shared object, so the fixture puts it back to one fixed state before and after every test.
 * Painting and the size grip are checked by grabbing the form and by sending synthetic mouse
 * events.
 */
#include "UiFixture.h"

#include "ui/TAnimateControl.h"
#include "ui/TCvBaseForm.h"
#include "ui/appearance/Appearance.h"
#include "ui/appearance/LookAndFeel.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace cv::test {
namespace {

using ui::LookAndFeelKind;

// Q_PROPERTY with MEMBER makes a write to the "Font" property by name land straight in `font`,
// where a test can read it. Q_OBJECT in a .cpp file is why the generated .moc file is included at
// the end.
class TdxBarManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QFont Font MEMBER font)
public:
    using QObject::QObject;
    QFont font;
};

// A form that counts its hooks; `build` stands in for a layout description.
class ProbeForm : public ui::TCvBaseForm {
public:
    // Calling CompleteConstruction from this derived constructor means virtual calls reach
    // ProbeForm's overrides and the counters. Running `build` first means any children it creates
    // already exist when construction completes.
    explicit ProbeForm(const std::function<void(QWidget*)>& build = {})
    {
        if (build)
            build(this);
        CompleteConstruction();
    }
    // Public so tests can read how many times each hook ran.
    int firstShows = 0, firstActivations = 0, fontChanges = 0, lookChanges = 0;

protected:
    void FirstShow() override { ++firstShows; }
    void FirstActivate() override { ++firstActivations; }
    void FontChanged() override { ++fontChanges; }
    void LookAndFeelChanged() override
    {
        ++lookChanges;
        // Forwards to the base so the base behaviour still runs alongside the count.
        TCvBaseForm::LookAndFeelChanged();
    }
};

class TCvBaseFormTest : public UiFixture {
protected:
    // RootLookAndFeel returns one process-wide object, so SetUp and TearDown set the same kind,
    // native style and colours to stop one test's changes leaking into the next.
    void SetUp() override
    {
        UiFixture::SetUp();
        root().setKind(LookAndFeelKind::Office2003);
        root().setNativeStyle(false);
        root().setOffice2003Colors(0, true);
    }
    void TearDown() override
    {
        root().setKind(LookAndFeelKind::Office2003);
        root().setNativeStyle(false);
        root().setOffice2003Colors(0, true);
        UiFixture::TearDown();
    }
    static ui::LookAndFeel& root() { return *ui::RootLookAndFeel(); }
};

// Host indices 0 to 3 map to four kinds, and only index 2 turns native style on. Index 2 is
// applied first so the out-of-range indices 4 and -1 can be shown to return false and leave that
// Standard, native state untouched.
TEST_F(TCvBaseFormTest, HostIndexSelectsRootLookAndFeel)
{
    struct Case {
        int index;
        LookAndFeelKind kind;
        bool native;
    } cases[] = {{0, LookAndFeelKind::Flat, false},
                 {1, LookAndFeelKind::Office2003, false},
                 {2, LookAndFeelKind::Standard, true},
                 {3, LookAndFeelKind::UltraFlat, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(ui::SetRootLookAndFeel(c.index));
        EXPECT_EQ(root().kind(), c.kind);
        EXPECT_EQ(root().nativeStyle(), c.native);
    }
    ui::SetRootLookAndFeel(2);
    for (int index : {4, -1}) {
        EXPECT_FALSE(ui::SetRootLookAndFeel(index));
        EXPECT_EQ(root().kind(), LookAndFeelKind::Standard);
        EXPECT_TRUE(root().nativeStyle());
    }
}

// Index 1 with scheme 2 changes the scheme and notifies the form once. Schemes 5 and -1 are out of
// range and 2 is unchanged, so none of them notifies. Moving to index 2 changes both the kind and
// native style, each notifying once, which takes the count from 1 to 3.
TEST_F(TCvBaseFormTest, HostColourSchemeReachesFormsOnlyWhenValidAndChanged)
{
    startHost();
    ProbeForm form;
    host.config().lookAndFeel = 1;
    host.config().colorScheme = 2;
    ui::ApplyHostAppearance();
    EXPECT_EQ(root().office2003Scheme(), 2);
    EXPECT_EQ(form.lookChanges, 1);
    for (int scheme : {5, -1, 2}) {
        host.config().colorScheme = scheme;
        ui::ApplyHostAppearance();
        EXPECT_EQ(root().office2003Scheme(), 2);
        EXPECT_EQ(form.lookChanges, 1);
    }
    host.config().lookAndFeel = 2;
    ui::ApplyHostAppearance();
    EXPECT_EQ(root().kind(), LookAndFeelKind::Standard);
    EXPECT_EQ(form.lookChanges, 3); // kind and native style
}

// Two full show, activate and hide rounds, yet each hook ran once, so they fire on the first show
// and first activation only.
TEST_F(TCvBaseFormTest, FirstShowAndFirstActivateRunOnce)
{
    ProbeForm form;
    for (int round = 0; round < 2; ++round) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.hide();
    }
    EXPECT_EQ(form.firstShows, 1);
    EXPECT_EQ(form.firstActivations, 1);
}

// The plain QObject comes first, so BarManager() must skip it and return the first TdxBarManager.
// Only that one gets the 15-point font, and FontChanged runs once. `before` excludes any calls
// made during construction.
TEST_F(TCvBaseFormTest, FontChangesReachOnlyTheFirstBarManager)
{
    TdxBarManager* first = nullptr;
    TdxBarManager* second = nullptr;
    ProbeForm form([&](QWidget* w) {
        new QObject(w);
        first = new TdxBarManager(w);
        second = new TdxBarManager(w);
    });
    EXPECT_EQ(form.BarManager(), first);
    const int before = form.fontChanges;
    form.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 15));
    EXPECT_EQ(form.fontChanges, before + 1);
    EXPECT_EQ(first->font.pointSize(), 15);
    EXPECT_NE(second->font.pointSize(), 15);

    // A form with no bar manager still gets FontChanged, counted from zero.
    ProbeForm plain;
    plain.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 15));
    EXPECT_EQ(plain.BarManager(), nullptr);
    EXPECT_EQ(plain.fontChanges, 1);
}

// With the host font flag on, the style code gives 1 italic, 2 bold and 3 both, while 4, 0 and -1
// give neither. A fresh form is built per case because the host font is applied when a form is
// constructed.
TEST_F(TCvBaseFormTest, HostFontStyleCodes)
{
    host.config().useHostFont = true;
    host.config().fontName = QStringLiteral("WenQuanYi Micro Hei");
    host.config().fontSize = 12;
    startHost();
    struct Case {
        int code;
        bool italic, bold;
    } cases[] = {{1, true, false},  {2, false, true},  {3, true, true},
                 {4, false, false}, {0, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host.config().fontStyle = c.code;
        ProbeForm form;
        EXPECT_EQ(form.font().family(), QStringLiteral("WenQuanYi Micro Hei"));
        EXPECT_EQ(form.font().pointSize(), 12);
        EXPECT_EQ(form.font().italic(), c.italic);
        EXPECT_EQ(form.font().bold(), c.bold);
    }
}

// With the flag off, the host face is ignored both at construction and on an explicit
// ApplyHostFont.
TEST_F(TCvBaseFormTest, WithoutHostFontFlagTheSystemFontIsUsed)
{
    host.config().useHostFont = false;
    host.config().fontName = QStringLiteral("Some Host Face");
    startHost();
    ProbeForm form;
    EXPECT_EQ(form.font().family(), app().GetSystemMessageFont().family());
    form.ApplyHostFont();
    EXPECT_EQ(form.font().family(), app().GetSystemMessageFont().family());
}

// No host is started, so the font set in `build`, before CompleteConstruction, is kept and
// FontChanged is not called.
TEST_F(TCvBaseFormTest, WithoutHostTheLayoutFontIsKept)
{
    ProbeForm form([](QWidget* w) { w->setFont(QFont(QStringLiteral("Courier"), 13)); });
    EXPECT_EQ(form.font().pointSize(), 13);
    EXPECT_EQ(form.fontChanges, 0);
}

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Allows up to 6 per channel, so gradient rounding does not fail the colour checks.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// At 200x150 with a 42-pixel band, the band starts at row 150 - 42 = 108. The main gradient
// reaches the bottom colour at row 107, restarts at the top colour on row 108 and ends at row 149.
// The Standard kind paints no gradient, only the palette's window colour.
TEST_F(TCvBaseFormTest, BottomBandRestartsTheGradient)
{
    ProbeForm form;
    form.resize(200, 150);
    form.SetSeparateBottomBand(true);
    form.SetBottomBandHeight(42);
    const QImage image = form.grab().toImage();
    const QColor top(0xE3, 0xEF, 0xFF), bottom(0x87, 0xAD, 0xE4);
    EXPECT_TRUE(near(at(image, 100, 0), top));
    EXPECT_TRUE(near(at(image, 100, 107), bottom)) << at(image, 100, 107).name().toStdString();
    EXPECT_TRUE(near(at(image, 100, 108), top));
    EXPECT_TRUE(near(at(image, 100, 149), bottom));

    root().setKind(LookAndFeelKind::Standard);
    EXPECT_EQ(at(form.grab().toImage(), 100, 0), form.palette().window().color());
}

// The event is sent synchronously. LeftButton is the button that changed and `buttons` are those
// held; the global position comes from mapToGlobal.
void sendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Presses 3 pixels inside the bottom-right corner, moves by `by` and releases with no buttons
// held. On a 200x150 form the press lands at (197, 147).
void dragFromCorner(QWidget& w, QPoint by)
{
    const QPoint corner(w.width() - 3, w.height() - 3);
    sendMouse(w, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, corner + by, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, corner + by, Qt::NoButton);
}

// Dragging by (30, 20) grows 200x150 to 230x170. After setFixedSize the minimum and maximum match,
// so the same drag leaves the size unchanged.
TEST_F(TCvBaseFormTest, SizeGripResizesOnlyResizableWindows)
{
    ProbeForm form;
    form.resize(200, 150);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.SizeGripRect().contains(QPoint(197, 147)));
    dragFromCorner(form, {30, 20});
    EXPECT_EQ(form.size(), QSize(230, 170));

    form.setFixedSize(200, 150);
    dragFromCorner(form, {30, 20});
    EXPECT_EQ(form.size(), QSize(200, 150));
}

// On a 20x20 ring the mask keeps the left and right edges at (0, 10) and (18, 10) but not the
// centre (10, 10). The colour, the 500 ms interval and the stopped timer are its starting state.
TEST(TAnimateControl, StartsHiddenRedAndIdleAsARing)
{
    QWidget dialog;
    ui::TAnimateControl ring(&dialog);
    ring.resize(20, 20);
    EXPECT_TRUE(ring.isHidden());
    EXPECT_EQ(ring.Color(), QColor(255, 0, 0));
    EXPECT_EQ(ring.Timer().interval(), 500);
    EXPECT_FALSE(ring.Timer().isActive());
    dialog.show();
    ring.show(); // a hidden widget takes its new size when shown
    EXPECT_TRUE(ring.mask().contains(QPoint(0, 10)));
    EXPECT_TRUE(ring.mask().contains(QPoint(18, 10)));
    EXPECT_FALSE(ring.mask().contains(QPoint(10, 10)));
}

// Blinking is switched on and the timer started; after one timeout the ring is visible and its
// accessible interface reports the animated state and the Animation role. wait() fails the test if
// no timeout arrives within its default limit.
TEST(TAnimateControl, BlinksOnTimerAndSaysSo)
{
    QWidget dialog;
    ui::TAnimateControl ring(&dialog);
    dialog.show();
    ring.SetBlinking(true);
    QSignalSpy tick(&ring.Timer(), &QTimer::timeout);
    ring.Timer().start();
    ASSERT_TRUE(tick.wait());
    EXPECT_TRUE(ring.isVisible());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ring);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().animated);
    EXPECT_EQ(accessible->role(), QAccessible::Animation);
}

} // namespace
} // namespace cv::test

#include "TCvBaseForm_test.moc"
