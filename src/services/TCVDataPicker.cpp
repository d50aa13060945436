/*
 * Wraps the host's search service. EnsurePicker requests it lazily and turns its absence into a
 * message and SilentAbort, so every call through picker() passes that check first. Execute resets
 * the settings and lists, styles the requesting editor, fills both value lists item by item,
 * writes settings 6, 8 and 4, and shows the window owned by the control's top-level window. After
 * a pick, the host record's fields are found by name and read as text or integer. Every host
 * status goes through checkHost.
 */
#include "TCVDataPicker.h"

#include "ui/appearance/CoreAppearance.h"
#include "ui/appearance/TCVEditStyle.h"

#include "data/TCoreDM.h"
#include "shell/TCVParamsAdapter.h"
#include "shell/TCvApplication.h"
#include "ui/TMsgBoxEx.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Variant.h"
#include "platform/text/FormatSettings.h"

#include <QPointer>
#include <QWidget>

using namespace corvelian;

namespace cv::services {

namespace {

const QString kInterfaceName = QStringLiteral("ICVDataPicker");

// Office2003, and any value outside the listed kinds, fall through to Office11.
ui::EditButtonStyle buttonStyleFor(ui::LookAndFeelKind kind)
{
    switch (kind) {
    case ui::LookAndFeelKind::Flat:
        return ui::EditButtonStyle::Flat;
    case ui::LookAndFeelKind::Standard:
        return ui::EditButtonStyle::Default;
    case ui::LookAndFeelKind::UltraFlat:
        return ui::EditButtonStyle::UltraFlat;
    case ui::LookAndFeelKind::Office2003:
        break;
    }
    return ui::EditButtonStyle::Office11;
}

// Prefers the shared appearance's focused border colour; without one, a default-constructed
// EditStyleController supplies it.
QColor focusedBorderColor()
{
    if (ui::CoreAppearance* appearance = ui::SharedAppearance())
        return appearance->cxtEditStyle().focused.borderColor;
    return ui::EditStyleController{}.focused.borderColor;
}

// The search style of a control's editor while the search window is open;
// the editor returns to its defaults afterwards, also when showing fails.
// The editor may be gone by then: on a desktop the modal search window takes
// the focus, and a cell editor that loses it closes and is deleted.
class SearchStyle {
public:
    // When Of finds no style, m_style stays null and both constructor and destructor do nothing.
    explicit SearchStyle(const QObject* control) : m_style(ui::TCVEditStyle::Of(control))
    {
        if (!m_style)
            return;
        m_style->SetBorderStyle(ui::EditBorderStyle::Thick);
        m_style->SetBorderColor(focusedBorderColor());
        m_style->SetButtonStyle(buttonStyleFor(m_style->LookAndFeelKind()));
    }
    ~SearchStyle()
    {
        if (m_style)
            m_style->RestoreDefaults();
    }
    SearchStyle(const SearchStyle&) = delete;
    SearchStyle& operator=(const SearchStyle&) = delete;

private:
    // A QPointer, so RestoreDefaults is skipped once the style object was deleted during the modal
    // show.
    QPointer<ui::TCVEditStyle> m_style;
};

CvHandle ownerWindow(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    // Non-widgets, and a null control, give owner handle 0.
    return widget ? CvHandle(widget->window()->winId()) : 0;
}

ComPtr<ICVDataPicker> requestPicker(bool ownRequest)
{
    shell::TCvApplication& app = shell::CvApp();
    if (!ownRequest)
        return app.GetDataPicker();
    return app.GetInterface(kInterfaceName, 1).as<ICVDataPicker>();
}

} // namespace

void TCVDataPicker::EnsurePicker()
{
    // Set before requesting, so a request that fails or throws is not repeated on later calls.
    if (!m_obtained) {
        m_obtained = true;
        m_picker = requestPicker(m_ownRequest);
    }
    if (!m_picker) {
        ui::ShowMsgBox(QStringLiteral("公共检索窗口启动失败."), 16);
        throw SilentAbort();
    }
}

ICVDataPicker& TCVDataPicker::picker()
{
    EnsurePicker();
    return *m_picker;
}

void TCVDataPicker::SetSetting(int number, const QString& text)
{
    ICVDataPicker& service = picker();
    checkHost(service.SetSetting(number, wideArg(text)), &service);
}

ComPtr<ICVParams> TCVDataPicker::ValueList(bool first)
{
    ICVDataPicker& service = picker();
    ComPtr<ICVParams> list;
    // Both getters write the same out-pointer; a successful status with no list still becomes a
    // CV_E_POINTER exception.
    checkHost(first ? service.GetFirstValues(list.put()) : service.GetSecondValues(list.put()),
              &service);
    if (!list)
        throw Exception(QStringLiteral("公共检索窗口没有值列表."), CV_E_POINTER);
    return list;
}

void TCVDataPicker::Reset()
{
    SetSetting(8, QString());
    SetSetting(7, QStringLiteral("1"));
    SetSetting(4, QString());
    SetSetting(2, QString());
    for (bool first : {true, false}) {
        ComPtr<ICVParams> list = ValueList(first);
        checkHost(list->SetCount(0), list.get());
    }
}

void TCVDataPicker::FillValues(bool first, const Values& values)
{
    ComPtr<ICVParams> list = ValueList(first);
    // The count is set first so that indexes 0 to size-1 are valid for SetValue; the size is
    // narrowed to 32 bits.
    checkHost(list->SetCount(std::int32_t(values.size())), list.get());
    for (std::size_t i = 0; i < values.size(); ++i) {
        CvVariant value;
        // The variant is initialised before conversion and cleared after SetValue but before
        // checkHost, so a failing status does not leave it uncleared.
        CvVariantInit(&value);
        toCvVariant(shell::TCVParamsAdapter::ArgumentToVariant(values[i]), &value);
        // The host is asked for the list again for every item, as it expects.
        list = ValueList(first);
        const CvStatus status = list->SetValue(std::int32_t(i), value);
        CvVariantClear(&value);
        checkHost(status, list.get());
    }
}

bool TCVDataPicker::Execute(const SearchRequest& request)
{
    Reset();
    // Built after Reset and before the filling, so the editor returns to its defaults when a later
    // step throws or once the show ends.
    const SearchStyle style(request.control);
    const CvHandle owner = ownerWindow(request.control);
    FillValues(true, request.firstValues);
    FillValues(false, request.secondValues);
    // Only options 2 writes setting 6; it takes the initial value converted to text.
    if (request.options == 2)
        SetSetting(6, text::variantToText(request.initialValue));
    SetSetting(8, request.keyText);
    SetSetting(4, request.text);
    CvWordBool picked = 0;
    ICVDataPicker& service = picker();
    // A failing status throws before picked is read; otherwise any non-zero word bool counts as a
    // pick.
    checkHost(
        service.Show(owner, request.script, request.options, wideArg(request.searchText), &picked),
        &service);
    return picked != 0;
}

ComPtr<ICVField> TCVDataPicker::PickedField(const QString& fieldName)
{
    ICVDataPicker& service = picker();
    ComPtr<ICVDataRecord> record;
    checkHost(service.GetRecord(record.put()), &service);
    ComPtr<ICVField> field;
    // With no record, FindField is never called and the missing-field exception below is raised.
    if (record)
        checkHost(record->FindField(wideArg(fieldName), field.put()), record.get());
    if (!field)
        throw Exception(text::format(QStringLiteral("字段名[%s]不存在."),
                                     {text::FormatArg::unicodeString(fieldName)}));
    return field;
}

QString TCVDataPicker::PickedString(const QString& fieldName)
{
    ComPtr<ICVField> field = PickedField(fieldName);
    WideString value;
    checkHost(field->GetAsString(value.put()), field.get());
    return value.toQString();
}

int TCVDataPicker::PickedInteger(const QString& fieldName)
{
    ComPtr<ICVField> field = PickedField(fieldName);
    std::int32_t value = 0;
    checkHost(field->GetAsInteger(&value), field.get());
    return value;
}

} // namespace cv::services
