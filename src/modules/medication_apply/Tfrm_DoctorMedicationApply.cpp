/*
 * The window where doctors apply for drug use and approvers grant it. It builds a toolbar, one
 * grid over the in-memory application table and a navigator, then sends toolbar actions, grid
 * editor events and table events to short handlers. On show, the launch mode chooses between the
 * pending list and the user's own list, and decides which buttons and the tick column appear. On
 * every table scroll, the editable columns are worked out again from the row's state and the
 * user's approval right. Saving posts edits, checks the rows, sends a document of the changed rows
 * and reloads the same list script.
 */
#include "Tfrm_DoctorMedicationApply.h"

#include "MedicationApplyStore.h"

#include "services/TCVDataPicker.h"
#include "services/TCVPrivileges.h"
#include "services/TPrintPackage.h"
#include "shell/TCvApplication.h"
#include "ui/CVUserInfo.h"
#include "ui/HandlerGuard.h"
#include "ui/TCvRes.h"
#include "ui/TMsgBoxEx.h"

#include "platform/abi/Exception.h"
#include "platform/text/Format.h"
#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/TdxBarManager.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QVBoxLayout>

namespace cv::modules {

using namespace medication;
using widgets::GridColumn;

namespace {

// Report code handed to FillFormatList in FormCreate, which fills the format chooser for this
// report.
const QString kReportCode = QStringLiteral("TJ999.000001");

// Host icons of the two image lists, in list order.
const QList<int> kIconNumbers = {1116, 1100, 1101, 1102, 1105, 1106, 1115, 1113, 1107, 1108,
                                 1109, 1110, 1112, 1013, 1000, 1117, 1118, 1103, 1104};
// Positions of the glyphs in those lists.
enum Glyph {
    // Each value indexes kIconNumbers and both image lists loaded from it. So GlyphMenu 0 is the
    // first icon and GlyphClose 18 is the nineteenth and last. Inserting a number anywhere but the
    // end shifts every glyph after it.
    GlyphMenu = 0,
    GlyphDelete = 3,
    GlyphPreview = 9,
    GlyphPrint = 8,
    GlyphDesign = 2,
    GlyphApproved = 10,
    GlyphPending = 13,
    GlyphSave = 17,
    GlyphClose = 18
};

// Picks the cell editor buildGrid gives a column; Text keeps the grid's default editor.
enum class Editor { Text, Button, Check, Status, Scope, Patient };

// A column of the grid: component name, caption, field, editor, whether it
// starts editable, and a typical value that sizes it.
struct ColumnLayout {
    const char* name;
    const char16_t* caption;
    const char* field;
    Editor editor;
    // Only the starting state: applyEditability overwrites every column's editing on show and on
    // each scroll.
    bool editable;
    // Measured along with the caption; the wider of the two sets the column width.
    const char16_t* sample;
};

// Array order is the grid's column order. kCheckColumn, kDrugColumn, kDoseColumn and the frozen
// columns {0, 3, 5} rely on it. The tick and the status column both bind VDZ17, so ticking changes
// the status shown beside it.
constexpr ColumnLayout kColumns[] = {
    {"cxGrid1DBTableView1Column16", u"选择审批", "VDZ17", Editor::Check, true, u""},
    {"cxGrid1DBTableView1Column17", u"状态", "VDZ17", Editor::Status, false, u"已审批"},
    {"cxGrid1DBTableView1Column1", u"业务范围", "ACF01", Editor::Scope, false, u"住院"},
    {"cxGrid1DBTableView1Column2", u"患者", "VAA01", Editor::Patient, false, u"王秀英"},
    {"cxGrid1DBTableView1Column3", u"就诊ID", "VAA07", Editor::Text, false, u"000000"},
    {"cxGrid1DBTableView1Column4", u"药品", "BBY05", Editor::Button, true,
     u"注射用亚胺培南西司他丁钠"},
    {"cxGrid1DBTableView1Column14", u"药品规格", "BBY06", Editor::Text, true, u"600mg:300ml"},
    {"cxGrid1DBTableView1Column18", u"药品单位", "VDZ19", Editor::Text, true, u"支"},
    {"cxGrid1DBTableView1Column20", u"药品用量", "VDZ18", Editor::Text, true, u"0000.00"},
    {"cxGrid1DBTableView1Column5", u"申请医生ID", "BCE01", Editor::Text, true, u"0000"},
    {"cxGrid1DBTableView1Column6", u"申请医生姓名", "BCE03", Editor::Text, true, u"王秀英"},
    {"cxGrid1DBTableView1Column7", u"申请日期", "VDZ08", Editor::Text, true,
     u"2024-03-05 09:15:30"},
    {"cxGrid1DBTableView1Column8", u"申请用药天数", "VDZ09", Editor::Text, true, u"00"},
    {"cxGrid1DBTableView1Column9", u"审批人ID", "BCE01A", Editor::Text, true, u"0000"},
    {"cxGrid1DBTableView1Column10", u"审批人姓名", "BCE03A", Editor::Text, true, u"王秀英"},
    {"cxGrid1DBTableView1Column11", u"审批用药开始时间", "VDZ12", Editor::Text, true,
     u"2024-03-05 09:15:30"},
    {"cxGrid1DBTableView1Column12", u"审批用药终止时间", "VDZ13", Editor::Text, true,
     u"2024-03-05 09:15:30"},
    {"cxGrid1DBTableView1Column13", u"审批用药天数", "VDZ14", Editor::Text, true, u"00"},
    {"cxGrid1DBTableView1Column19", u"审批用药数量", "VDZ20", Editor::Text, true, u"0000.00"},
    {"cxGrid1DBTableView1Column15", u"备注", "VDZ16", Editor::Text, true,
     u"痰培养提示耐药菌，经验性治疗"},
};

// Indices into kColumns (VDZ17 tick, BBY05 drug, VDZ18 dose); reordering kColumns means changing
// these too.
constexpr int kCheckColumn = 0;
constexpr int kDrugColumn = 5;
constexpr int kDoseColumn = 8;

// The logged-in employee id and name, stamped on new rows and on approval ticks.
Employee currentUser()
{
    return {ui::CVUserInfo::Empid(), ui::CVUserInfo::EmpName()};
}

// Component names and field names in kColumns are plain ASCII literals.
QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The order matters: connectHandlers looks up toolbar actions and the grid, so both must exist
// first. FormCreate then fills the images of the bars built here.
Tfrm_DoctorMedicationApply::Tfrm_DoctorMedicationApply(QWidget* parent) : ui::TCForm(parent)
{
    setObjectName(QStringLiteral("frm_DoctorMedicationApply"));
    setWindowTitle(QStringLiteral("医生用药申请管理"));
    resize(1100, 742);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar(layout);
    buildGrid(layout);
    buildActions();
    connectHandlers();
    CompleteConstruction();
    FormCreate();
}

Tfrm_DoctorMedicationApply::~Tfrm_DoctorMedicationApply() = default;

// ---------------------------------------------------------------- layout

void Tfrm_DoctorMedicationApply::buildToolbar(QVBoxLayout* layout)
{
    m_bars = new widgets::TdxBarManager(this);
    m_bars->setObjectName(QStringLiteral("dxBarManager1"));
    QToolBar* bar = m_bars->addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
    bar->setFixedHeight(34);
    bar->setMovable(false);

    // The main menu button carries GlyphMenu; its sub items and the help buttons have no glyph.
    QMenu* menu = m_bars->addSubItem(bar, QStringLiteral("dxBarSubItem3"), QStringLiteral("菜单 "),
                                     GlyphMenu);
    m_bars->addSubItem(menu, QStringLiteral("dxBarSubItem1"), QStringLiteral("基本操作"));
    m_bars->addSubItem(menu, QStringLiteral("dxBarSubItem2"), QStringLiteral("辅助操作"));
    QMenu* help = m_bars->addSubItem(menu, QStringLiteral("dxBarSubItem4"), QStringLiteral("帮助"));
    m_bars->addButton(help, QStringLiteral("dxBarButton1"), QStringLiteral("帮助"), -1,
                      QKeySequence(Qt::Key_F1));
    m_bars->addButton(help, QStringLiteral("dxBarButton2"), QStringLiteral("关于"));
    m_bars->addSeparator(menu);

    m_bars->addSeparator(bar);
    m_bars->addButton(bar, QStringLiteral("dxBarButton3"), QStringLiteral("保存"), GlyphSave);
    m_bars->addButton(bar, QStringLiteral("dxBarButton4"), QStringLiteral("删除"), GlyphDelete);
    m_bars->addButton(bar, QStringLiteral("dxBarButton5"), QStringLiteral("我的审批"),
                      GlyphApproved);
    m_bars->addButton(bar, QStringLiteral("dxBarButton7"), QStringLiteral("待审批"), GlyphPending);
    // One action serves both the bar and the menu, so Ctrl+Y and either entry close the window.
    QAction* close = m_bars->addButton(bar, QStringLiteral("Btn_Close"), QStringLiteral("关闭"),
                                       GlyphClose, QKeySequence(Qt::CTRL | Qt::Key_Y));
    menu->addAction(close);

    // Items of the layout that are on no bar: the report menu with its format
    // chooser, and the second save button.
    QMenu* reports =
        m_bars->addSubItem(this, QStringLiteral("dxBarSubItem5"), QStringLiteral("报表"));
    m_bars->addButton(reports, QStringLiteral("dxBarButton8"), QStringLiteral("预览报表"),
                      GlyphPreview);
    m_bars->addButton(reports, QStringLiteral("dxBarButton9"), QStringLiteral("打印报表"),
                      GlyphPrint);
    m_bars->addButton(reports, QStringLiteral("dxBarButton10"), QStringLiteral("设计报表"),
                      GlyphDesign);
    // The report format chooser; FormCreate gives it images and fills its list.
    m_bars->addImageCombo(reports, QStringLiteral("Bei_ReportStyle"), QStringLiteral("报表格式"),
                          160);
    // The second save button is wired to the same btn_SaveClick as dxBarButton3.
    m_bars->addButton(this, QStringLiteral("btn_Save"), QStringLiteral("保存"), GlyphSave);

    m_bars->setLargeImages(true);
    layout->addWidget(bar);
}

void Tfrm_DoctorMedicationApply::buildGrid(QVBoxLayout* layout)
{
    m_grid = new widgets::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_grid->setAccessibleName(windowTitle());
    m_grid->setFont(QFont(QStringLiteral("宋体"), 12));
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font height plus 8 pixels, so they do not resize with content.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);

    const QFontMetrics metrics(m_grid->font());
    for (const ColumnLayout& entry : kColumns) {
        const QString caption = QString::fromUtf16(entry.caption);
        GridColumn* column = m_grid->addColumn(latin(entry.name), caption, latin(entry.field));
        switch (entry.editor) {
        case Editor::Text:
            break;
        case Editor::Button:
            column->setButtonEditor();
            break;
        case Editor::Check:
            // The tick is given 1 and 0, the same two VDZ17 values the status column names 已审批 and
            // 申请.
            column->setCheckBox(1, 0);
            break;
        case Editor::Status:
            column->setImageCombo(
                {{0, QStringLiteral("申请"), -1}, {1, QStringLiteral("已审批"), -1}});
            break;
        case Editor::Scope:
            column->setImageCombo(
                {{1, QStringLiteral("门诊"), -1}, {2, QStringLiteral("住院"), -1}});
            break;
        case Editor::Patient:
            // Shows the patient name VAA05 for the row's VAA01, looked up in m_patients. That
            // table is loaded from PatientList in FormShow.
            column->setLookup({.table = &m_patients,
                               .keyField = QStringLiteral("VAA01"),
                               .listField = QStringLiteral("VAA05"),
                               .listColumns = {},
                               .showHeader = true});
            break;
        }
        column->setEditing(entry.editable);
        // Width is the wider of caption and sample, plus room for the editor. For example, a
        // caption of 60 px and a sample of 96 px give 120 px, or 144 px for the drug column with
        // its button.
        const int text = std::max(metrics.horizontalAdvance(caption),
                                  metrics.horizontalAdvance(QString::fromUtf16(entry.sample)));
        column->setWidth(text + (entry.editor == Editor::Button ? 48 : 24));
    }
    // The table is bound only after every column has its field and editor.
    m_grid->setTable(m_applications);
    // 选择审批 (when shown), 患者 and 药品 stay in view while the rest scroll.
    m_grid->setFrozenColumns({0, 3, 5});
    layout->addWidget(m_grid, 1);

    m_navigator = new widgets::GridNavigator(*m_grid, this);
    m_navigator->setObjectName(QStringLiteral("cxGrid1DBTableView1Navigator"));
    layout->addWidget(m_navigator);
}

void Tfrm_DoctorMedicationApply::buildActions()
{
    // This plain QObject only owns and names the two actions. m_actions is the list the privileges
    // bind in CommandIdChanged.
    auto* list = new QObject(this);
    list->setObjectName(QStringLiteral("ActionList1"));
    m_actionApproval = new QAction(QStringLiteral("审批权限"), list);
    m_actionApproval->setObjectName(QStringLiteral("Action_Approval"));
    auto* other = new QAction(QStringLiteral("Action1"), list);
    other->setObjectName(QStringLiteral("Action1"));
    m_actions = {m_actionApproval, other};
}

void Tfrm_DoctorMedicationApply::connectHandlers()
{
    using ui::ConnectHandler;
    // Looks up a toolbar action by the component name given in buildToolbar.
    auto item = [this](const char* name) { return m_bars->action(latin(name)); };
    ConnectHandler(item("dxBarButton3"), &QAction::triggered, this,
                   [this](bool) { btn_SaveClick(); });
    ConnectHandler(item("btn_Save"), &QAction::triggered, this, [this](bool) { btn_SaveClick(); });
    ConnectHandler(item("dxBarButton4"), &QAction::triggered, this,
                   [this](bool) { dxBarButton4Click(); });
    ConnectHandler(item("dxBarButton5"), &QAction::triggered, this,
                   [this](bool) { dxBarButton5Click(); });
    ConnectHandler(item("dxBarButton7"), &QAction::triggered, this,
                   [this](bool) { dxBarButton7Click(); });
    ConnectHandler(item("Btn_Close"), &QAction::triggered, this,
                   [this](bool) { Btn_CloseClick(); });

    // A single grid signal for all columns, dispatched by index. Only the tick, drug and dose
    // columns react, through the constants that match kColumns.
    ConnectHandler(m_grid, &widgets::DataGrid::editValueChanged, this,
                   [this](int column, const QVariant& value) {
                       if (column == kCheckColumn)
                           cxGrid1DBTableView1Column16PropertiesChange();
                       else if (column == kDrugColumn)
                           cxGrid1DBTableView1Column4PropertiesEditValueChanged(value);
                       else if (column == kDoseColumn)
                           cxGrid1DBTableView1Column20PropertiesEditValueChanged();
                   });
    ConnectHandler(m_grid, &widgets::DataGrid::buttonClicked, this, [this](int column) {
        if (column == kDrugColumn)
            cxGrid1DBTableView1Column4PropertiesButtonClick();
    });
    // Grid data errors are only shown; no handler runs for them.
    connect(m_grid, &widgets::DataGrid::dataError, this,
            [this](const QString& message) { ui::ShowHandlerError(this, message); });

    // Table callbacks go through ui::RunHandler, just as the toolbar and grid handlers go through
    // ConnectHandler.
    MemTable::Events& events = m_applications.events();
    events.afterInsert = [this](MemTable&) {
        ui::RunHandler(this, [this] { kbmDoctorMedicationApplyAfterInsert(); });
    };
    events.afterScroll = [this](MemTable&) {
        ui::RunHandler(this, [this] { kbmDoctorMedicationApplyAfterScroll(); });
    };
}

// ---------------------------------------------------------------- opening

void Tfrm_DoctorMedicationApply::FormCreate()
{
    // The scope guard ends the bar update even if loading icons throws.
    m_bars->beginUpdate();
    {
        const auto done = qScopeGuard([this] { m_bars->endUpdate(); });
        // Without the resource service, the lists stay empty but are still attached to the bars.
        if (const ui::TCvRes* resources = ui::TCvRes::instance()) {
            resources->LoadIcons(m_images16, kIconNumbers, 0);
            resources->LoadIcons(m_images24, kIconNumbers, 0);
        }
        m_bars->setImages(&m_images16, &m_images24);
    }
    widgets::BarImageCombo* formats = m_bars->imageCombo(QStringLiteral("Bei_ReportStyle"));
    formats->setImages(&m_images16);
    // FillFormatList fills the chooser for kReportCode, and its result becomes the chosen format.
    formats->setEditValue(services::PrintPackage().FillFormatList(formats, kReportCode));
}

// Throws, naming the user and the window title, when the command is not permitted.
void Tfrm_DoctorMedicationApply::CommandIdChanged()
{
    services::TCVPrivileges& privileges = services::Privileges();
    if (!privileges.CheckCommand(CommandId()))
        throw Exception(
            text::format(QStringLiteral("[%s]:没有权限操作[%s]."),
                         {text::FormatArg::unicodeString(shell::CvApp().GetUserInfo().userName),
                          text::FormatArg::unicodeString(windowTitle())}));
    privileges.BindActions(m_actions);
    // BindActions has just set Action_Approval's visibility from the privilege, and it is captured
    // here. FormShow later overwrites that visibility with the launch mode, so this must run
    // before it.
    m_mayApprove = m_actionApproval->isVisible();
}

void Tfrm_DoctorMedicationApply::SetCommandText(const QString& text)
{
    // The parsed parameters drive the mode in FormShow and the prefill of new rows.
    m_launch = ParseLaunchText(text);
}

void Tfrm_DoctorMedicationApply::FormShow()
{
    // Answering no keeps the current rows and skips every reload below.
    if (!ConfirmDiscard())
        return;
    // Patients load first, so the patient lookup column has names when the applications arrive.
    LoadScript(m_patients, PatientList);
    const bool approval = m_launch.mode == Mode::Approval;
    // This visibility now means the mode on show, read back by shownMode during the load's scroll
    // events.
    m_actionApproval->setVisible(approval);
    LoadApplications(approval ? PendingApprovals : OwnApplications);
    m_bars->action(QStringLiteral("dxBarButton5"))->setVisible(approval);
    m_bars->action(QStringLiteral("dxBarButton7"))->setVisible(approval);
    m_grid->column(kCheckColumn)->setVisible(approval);
    // In approval mode no rows can be appended; approvers work only on existing applications.
    m_navigator->setAppendAllowed(!approval);
    // Applied again after the visibility changes, since the tick column and the mode changed after
    // the load.
    applyEditability();
}

medication::Mode Tfrm_DoctorMedicationApply::shownMode() const
{
    // Reads the mode FormShow stored in the action's visibility, not the approval privilege.
    return m_actionApproval->isVisible() ? Mode::Approval : Mode::Application;
}

void Tfrm_DoctorMedicationApply::LoadApplications(int script)
{
    // Remembered so that save and a failed delete reload the same list.
    m_listScript = script;
    // OwnApplications and OwnApprovals fill their placeholder with the user's id; PendingApprovals
    // and other scripts get none.
    const bool ownList = script == OwnApplications || script == OwnApprovals;
    LoadScript(m_applications, script,
               ownList ? std::optional(ui::CVUserInfo::Empid()) : std::nullopt);
}

// ---------------------------------------------------------------- table events

void Tfrm_DoctorMedicationApply::kbmDoctorMedicationApplyAfterInsert()
{
    // Every new row is prefilled from the launch parameters, the current user and the present
    // time.
    FillNewRow(m_applications, m_launch, currentUser(), QDateTime::currentDateTime());
}

void Tfrm_DoctorMedicationApply::kbmDoctorMedicationApplyAfterScroll()
{
    // Taken on every row change, so a cancelled search restores this row's name. It becomes null
    // when the table is closed.
    m_confirmedDrug =
        m_applications.active() ? m_applications.value(QStringLiteral("BBY05")) : QVariant();
    applyEditability();
}

void Tfrm_DoctorMedicationApply::applyEditability()
{
    const bool approved = RowApproved(m_applications);
    const MemTable& rows = m_applications;
    // recNo() > 0 means the cursor is on a real record. Only then is BCE01 read to test whether
    // the applicant is the user.
    const bool onRow = rows.active() && rows.recNo() > 0;
    const ApprovalRight right{.granted = m_mayApprove,
                              .ownRow = onRow && rows.asInteger(QStringLiteral("BCE01")) ==
                                                     ui::CVUserInfo::Empid()};
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        GridColumn* column = m_grid->column(i);
        // Editability is judged by caption, so renaming a caption in kColumns changes which rule
        // applies to that column.
        column->setEditing(ColumnEditable(column->caption(), approved, shownMode(), right));
    }
}

// ---------------------------------------------------------------- grid editors

void Tfrm_DoctorMedicationApply::cxGrid1DBTableView1Column16PropertiesChange()
{
    // A tick or untick is stamped with the current user and time by ApplyApprovalTick.
    ApplyApprovalTick(m_applications, currentUser(), QDateTime::currentDateTime());
}

// The typed text is only the search's start: the cell editor closes without
// handing it in, so the modal search window does not take the editor's focus
// (and with it a second search for the same text).
void Tfrm_DoctorMedicationApply::cxGrid1DBTableView1Column4PropertiesButtonClick()
{
    const QString text = m_grid->editorText().trimmed();
    m_grid->discardEditor();
    searchDrug(text);
}

void Tfrm_DoctorMedicationApply::cxGrid1DBTableView1Column4PropertiesEditValueChanged(
    const QVariant& value)
{
    // A null or empty value starts no search; other text is trimmed before searching.
    if (!value.isNull() && !value.toString().isEmpty())
        searchDrug(value.toString().trimmed());
}

void Tfrm_DoctorMedicationApply::cxGrid1DBTableView1Column20PropertiesEditValueChanged()
{
    // The dose is posted first so the copy reads the stored value. If the post fails, nothing is
    // copied.
    if (m_grid->post())
        CopyDoseToApprovedQuantity(m_applications);
}

// The search window is modal: whatever the cell editor hands in while it is
// open must not start a second search.
void Tfrm_DoctorMedicationApply::searchDrug(const QString& text)
{
    if (m_searchingDrug)
        return;
    // Clears the flag on every way out, exceptions included.
    const QScopedValueRollback searching(m_searchingDrug, true);
    services::TCVDataPicker& picker = services::DataPicker();
    // The modal search can outlive the window. The guarded pointer becomes null if the window is
    // deleted meanwhile.
    const QPointer<QObject> form(this);
    services::SearchRequest request;
    request.control = m_grid;
    request.script = DrugSearch;
    request.searchText = text;
    const bool picked = picker.Execute(request);
    if (!form) // closed while the search window was open
        return;
    if (picked) {
        const DrugChoice drug{picker.PickedInteger(QStringLiteral("BBY01")),
                              picker.PickedString(QStringLiteral("BBY05")),
                              picker.PickedString(QStringLiteral("BBY06")),
                              picker.PickedString(QStringLiteral("BBY08"))};
        // Writes the drug's id, name, specification and BBY08 into the current row. The chosen
        // name becomes the name a later cancel restores.
        WriteDrug(m_applications, drug);
        m_confirmedDrug = drug.name;
    } else {
        // On cancel, the name confirmed before typing goes back, so the typed search text does not
        // stay in the cell.
        RestoreDrugName(m_applications, m_confirmedDrug);
    }
}

// ---------------------------------------------------------------- toolbar

void Tfrm_DoctorMedicationApply::btn_SaveClick()
{
    MemTable& table = m_applications;
    // Nothing happens when the table is closed or pending edits fail to post.
    if (!table.active() || !PostPendingEdits())
        return;
    // Marks the row so the cursor can come back to it after the reload below.
    const RowMark current = MarkCurrentRow(table);
    std::optional<QString> problem;
    {
        // The freeze ends with this block, before any message box is shown.
        const DisplayFreeze freeze(table);
        problem = CheckRows(table);
    }
    if (problem) {
        ui::ShowMsgBox(*problem, 0);
        return;
    }
    QString xml;
    try {
        // A failure here leaves the save key unconfirmed and nothing sent.
        xml = BuildSaveDocument(table, m_saveKey);
    } catch (const std::exception&) {
        ui::ShowMsgBox(QStringLiteral("提取保存文档错误：") + ErrorText(std::current_exception()),
                       0);
        return;
    }
    // An empty document means no row was inserted or changed; nothing is sent and no message is
    // shown.
    if (xml.isEmpty())
        return;
    try {
        // On failure the key stays unconfirmed, so the next save resends under the same key.
        SaveDocument(xml);
    } catch (const std::exception&) {
        ui::ShowMsgBoxCaption(QStringLiteral("保存失败.") + ErrorText(std::current_exception()),
                              QStringLiteral("提示"), 16);
        return;
    }
    // The key is confirmed only after the procedure succeeded.
    m_saveKey.confirm();
    ui::ShowMsgBox(QStringLiteral("保存成功！"), 0);
    // New rows now have their ids: a second save must update them, not add them again.
    LoadApplications(m_listScript);
    ReturnToRow(table, current);
}

void Tfrm_DoctorMedicationApply::dxBarButton4Click()
{
    MemTable& table = m_applications;
    // Nothing to delete when the table is closed, or when it is empty and no new row is being
    // inserted.
    if (!table.active() || (table.isEmpty() && table.state() != MemTable::State::Insert))
        return;
    // A new row in edit is the row to delete; any other row is posted first,
    // so that the verdict reads what the user sees.
    if (table.state() != MemTable::State::Insert && !PostPendingEdits())
        return;
    // The verdict depends on the row's state and the user's id. Refused rows stay, saved rows are
    // deleted in the database first, and unsaved rows are only removed from the table.
    switch (JudgeDelete(table, ui::CVUserInfo::Empid())) {
    case DeleteVerdict::Refused:
        ui::ShowMsgBox(QStringLiteral("审核状态不允许删除！"), 0);
        return;
    case DeleteVerdict::Saved:
        // When the script deleted nothing, the local row is kept. A reload is offered, but only if
        // unsaved rows may be discarded.
        if (!DeleteSavedApplication(table.asInteger(QStringLiteral("VDZ01")))) {
            ui::ShowMsgBox(QStringLiteral("该申请已被他人修改或删除，请刷新后重试。"), 0);
            if (ConfirmDiscard())
                LoadApplications(m_listScript);
            return;
        }
        break;
    case DeleteVerdict::Unsaved:
        break;
    }
    // The open cell editor is dropped first, so its text is not handed in for the row being
    // removed.
    m_grid->discardEditor();
    table.deleteRecord();
}

void Tfrm_DoctorMedicationApply::dxBarButton5Click()
{
    // Switches to the user's own approvals, after the unsaved rows may be discarded.
    if (ConfirmDiscard())
        LoadApplications(OwnApprovals);
}

void Tfrm_DoctorMedicationApply::dxBarButton7Click()
{
    // Switches back to the pending applications, after the unsaved rows may be discarded.
    if (ConfirmDiscard())
        LoadApplications(PendingApprovals);
}

void Tfrm_DoctorMedicationApply::Btn_CloseClick()
{
    close();
}

} // namespace cv::modules
