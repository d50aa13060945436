/*
 * Tests for TCVDataPicker against FakeDataPicker, which the fixture serves under "ICVDataPicker".
 * Each test runs Execute through a helper that fills a SearchRequest, then reads what the fake
 * recorded: package requests, Show calls and the settings history. Together they cover one-time
 * creation, Reset, argument passing, when setting 6 is written, the editor style changed for the
 * search and restored afterwards, the owner window handle, results, field lookup, a missing
 * service and the stage lifecycle.
 */
#include "WrapperFixture.h"

#include "services/ServiceStages.h"
#include "services/TCVDataPicker.h"
#include "services/TPrintPackage.h"
#include "ui/appearance/TCVEditStyle.h"

#include <QLineEdit>

namespace cv::test {
namespace {

using services::TCVDataPicker;
using text::FormatArg;
using ui::TCVEditStyle;

class TCVDataPickerTest : public WrapperFixture {
protected:
    void SetUp() override
    {
        WrapperFixture::SetUp();
        startHost();
    }

    // Defaults are script 16820, text "阿莫" and options 1. The control and the initial value are
    // optional.
    bool execute(TCVDataPicker& picker, QObject* control = nullptr, int options = 1,
                 const QVariant& initial = {})
    {
        services::SearchRequest request;
        request.control = control;
        request.script = 16820;
        request.searchText = QStringLiteral("阿莫");
        request.options = options;
        request.initialValue = initial;
        return picker.Execute(request);
    }

    ComPtr<FakeDataPicker> service{new FakeDataPicker};
};

TEST_F(TCVDataPickerTest, RequestsTheServiceOnceWithItsFlags)
{
    // The constructor flag becomes CreateObject's flags, 1 or 0. Two Executes still produce a
    // single request, so the service is fetched once and kept.
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own);
        const auto package = provide(QStringLiteral("ICVDataPicker"), unknown(service));
        TCVDataPicker picker(own);
        EXPECT_TRUE(execute(picker));
        EXPECT_TRUE(execute(picker));
        ASSERT_EQ(package->requests.size(), 1u);
        EXPECT_EQ(package->requests[0].first, own ? 1 : 0);
        EXPECT_EQ(package->requests[0].second, QStringLiteral("ICVDataPicker"));
    }
}

TEST_F(TCVDataPickerTest, ResetEmptiesListsAndSettings)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    service->first->values = {1, 2};
    service->second->values = {QStringLiteral("x")};
    TCVDataPicker picker(true);
    // Reset is expected to empty both lists, write "" to settings 2, 4 and 8, write "1" to setting
    // 7, and leave setting 6 unwritten.
    picker.Reset();
    EXPECT_TRUE(service->first->values.isEmpty());
    EXPECT_TRUE(service->second->values.isEmpty());
    for (int number : {2, 4, 8})
        EXPECT_EQ(service->setting(number), QStringLiteral("")) << number;
    EXPECT_EQ(service->setting(7), QStringLiteral("1"));
    EXPECT_TRUE(service->setting(6).isNull());
}

TEST_F(TCVDataPickerTest, ExecutePassesScriptOptionsTextListsAndKey)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    TCVDataPicker picker(true);
    // The stale entry must be replaced by the request's firstValues, not added to.
    service->first->values = {QStringLiteral("stale")};
    const QString typed = QStringLiteral("头孢's");
    services::SearchRequest request;
    request.script = 18329;
    request.searchText = typed;
    request.options = 0x20001;
    request.keyText = QStringLiteral("BLK04");
    request.firstValues = {FormatArg::ansiString(typed), FormatArg::integer(7)};
    // quotedStr doubles the apostrophe and wraps the text in quotes, so "头孢's%" becomes
    // "'头孢''s%'", as the check below expects.
    request.secondValues = {FormatArg::ansiString(text::quotedStr(typed + u'%'))};
    request.text = QStringLiteral("备注");
    ASSERT_TRUE(picker.Execute(request));
    ASSERT_EQ(service->shows.size(), 1u);
    const auto& show = service->shows[0];
    // There is no control, so the owner handle is 0.
    EXPECT_EQ(show.owner, 0u);
    EXPECT_EQ(show.script, 18329);
    EXPECT_EQ(show.options, 0x20001);
    EXPECT_EQ(show.text, typed);
    EXPECT_EQ(show.first, (QVariantList{typed, 7}));
    // The integer argument must reach the list as an int, not as text.
    EXPECT_EQ(show.first[1].typeId(), QMetaType::Int);
    EXPECT_EQ(show.second, (QVariantList{QStringLiteral("'头孢''s%'")}));
    EXPECT_EQ(service->setting(8), QStringLiteral("BLK04"));
    EXPECT_EQ(service->setting(4), QStringLiteral("备注"));
}

TEST_F(TCVDataPickerTest, InitialValueGoesToSettingSixOnlyWithOptionsTwo)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    const struct {
        int options;
        QVariant initial;
        QString setting6; // null: not written
    } cases[] = {
        {2, QVariant(), QStringLiteral("")},
        {2, QVariant(42), QStringLiteral("42")},
        {1, QVariant(42), QString()},
        {0x20001, QVariant(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // The service is shared across cases, so its history is cleared for each one.
        service->settings.clear();
        TCVDataPicker picker(true);
        execute(picker, nullptr, c.options, c.initial);
        EXPECT_EQ(service->setting(6), c.setting6);
        EXPECT_EQ(service->setting(6).isNull(), c.setting6.isNull());
    }
}

TEST_F(TCVDataPickerTest, EditorStyleChangesForTheSearchAndIsRestored)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    const struct {
        ui::LookAndFeelKind kind;
        ui::EditButtonStyle button;
    } cases[] = {
        {ui::LookAndFeelKind::Flat, ui::EditButtonStyle::Flat},
        {ui::LookAndFeelKind::Standard, ui::EditButtonStyle::Default},
        {ui::LookAndFeelKind::UltraFlat, ui::EditButtonStyle::UltraFlat},
        {ui::LookAndFeelKind::Office2003, ui::EditButtonStyle::Office11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        QLineEdit editor;
        TCVEditStyle style;
        style.SetLookAndFeelKind(c.kind);
        // The style is found through the control's "Style" property holding a QObject*. During
        // Show it must be thick, 0x008080 and have the button style mapped from the look-and-feel
        // kind, and afterwards it must hold no assigned values.
        editor.setProperty("Style", QVariant::fromValue<QObject*>(&style));
        bool checked = false;
        service->duringShow = [&] {
            EXPECT_EQ(style.BorderStyle(), ui::EditBorderStyle::Thick);
            EXPECT_EQ(style.BorderColor(), QColor::fromRgb(0x008080u));
            EXPECT_EQ(style.ButtonStyle(), c.button);
            checked = true;
        };
        TCVDataPicker picker(true);
        execute(picker, &editor);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(style.HasAssignedValues());
        // The owner is the editor's top-level window. winId creates a native handle even for a
        // window that is not shown.
        EXPECT_EQ(service->shows.back().owner, CvHandle(editor.window()->winId()));
    }
}

TEST_F(TCVDataPickerTest, StyleIsRestoredWhenShowingFails)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    // A failed Show makes Execute throw, and the style must still be restored.
    service->showStatus = CV_E_FAIL;
    QLineEdit editor;
    TCVEditStyle style;
    editor.setProperty("Style", QVariant::fromValue<QObject*>(&style));
    TCVDataPicker picker(true);
    EXPECT_THROW(execute(picker, &editor), Exception);
    EXPECT_FALSE(style.HasAssignedValues());
}

TEST_F(TCVDataPickerTest, ControlWithoutStyleOrWindowPassesNone)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    QObject plain;
    // A "Style" value that is not a QObject is ignored. A plain QObject has no window, so the
    // owner is 0, while an unshown QLineEdit still yields a non-zero handle.
    plain.setProperty("Style", QStringLiteral("not a style"));
    TCVDataPicker picker(true);
    EXPECT_TRUE(execute(picker, &plain));
    EXPECT_EQ(service->shows.back().owner, 0u);
    QLineEdit widget;
    EXPECT_TRUE(execute(picker, &widget));
    EXPECT_NE(service->shows.back().owner, 0u);
}

TEST_F(TCVDataPickerTest, CancelledSearchAnswersFalseAndAnyNonZeroFlagIsAPick)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    TCVDataPicker picker(true);
    service->picked = 0;
    EXPECT_FALSE(execute(picker));
    service->picked = 1;
    EXPECT_TRUE(execute(picker));
}

TEST_F(TCVDataPickerTest, PickedFieldsByNameAndUnknownName)
{
    provide(QStringLiteral("ICVDataPicker"), unknown(service));
    // PickedInteger and PickedString read through GetAsInteger and GetAsString. An unknown name
    // throws an ordinary Exception with its message, not a silent abort.
    service->record->fields = {{QStringLiteral("BBY01"), 1203},
                               {QStringLiteral("BBY05"), QStringLiteral("阿莫西林")}};
    TCVDataPicker picker(true);
    ASSERT_TRUE(execute(picker));
    EXPECT_EQ(picker.PickedInteger(QStringLiteral("BBY01")), 1203);
    EXPECT_EQ(picker.PickedString(QStringLiteral("BBY05")), QStringLiteral("阿莫西林"));
    try {
        picker.PickedField(QStringLiteral("BBY99"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段名[BBY99]不存在."));
        EXPECT_FALSE(SilentAbort::Is(e));
    }
}

TEST_F(TCVDataPickerTest, MissingServiceIsToldThenAbortsSilentlyWithoutAskingAgain)
{
    // The package hands out no object. Both attempts abort silently and each shows the message
    // box, yet the package is asked only once.
    const auto package = provide(QStringLiteral("ICVDataPicker"), {});
    const auto answer = recordBoxes();
    TCVDataPicker picker(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            execute(picker);
            FAIL() << "no abort";
        } catch (const Exception& e) {
            EXPECT_TRUE(SilentAbort::Is(e));
        }
    }
    EXPECT_EQ(package->requests.size(), 1u);
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("16|公共检索窗口启动失败.")));
}

TEST_F(TCVDataPickerTest, StagesCreateAndFreeTheServices)
{
    const auto package = provide(QStringLiteral("ICVDataPicker"), unknown(service));
    // The start stage creates the DataPicker and PrintPackage instances, and the picker asks with
    // flags 1. A second start keeps the same instance, and the stop stage frees both, so their
    // accessors throw.
    services::CoreDlgStage(shell::StageStart);
    TCVDataPicker* picker = &services::DataPicker();
    services::PrintPackage();
    execute(*picker);
    ASSERT_EQ(package->requests.size(), 1u);
    EXPECT_EQ(package->requests[0].first, 1);
    services::CoreDlgStage(shell::StageStart);
    EXPECT_EQ(&services::DataPicker(), picker);
    services::CoreDlgStage(shell::StageStop);
    EXPECT_THROW(services::DataPicker(), Exception);
    EXPECT_THROW(services::PrintPackage(), Exception);
}

} // namespace
} // namespace cv::test
