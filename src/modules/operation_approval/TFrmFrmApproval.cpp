/*
 * Approval dialog for one application: bound editors over the header table, an items grid and an
 * additional-operations grid side by side, and a toolbar with confirm and close. FormShow loads
 * the header, items, operations and categories for the application id and mode set beforehand.
 * Cell edits and ellipsis buttons open the host's search window through searchFrom and copy the
 * pick into the row. Confirm posts pending edits, builds the XML document from the three tables,
 * runs the approval procedure and accepts only after it succeeds. ShowApproval creates the dialog,
 * runs it modally and deletes it.
 */
#include "TFrmFrmApproval.h"

#include "data/DataSetXml.h"

#include "ApprovalLayout.h"
#include "ApprovalRules.h"
#include "ApprovalStore.h"

#include "services/TCVDataPicker.h"
#include "shell/TCvApplication.h"
#include "ui/CVUserInfo.h"
#include "ui/HandlerGuard.h"
#include "ui/TMsgBoxEx.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/widgets/DBEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/TdxBarManager.h"

#include <corvelian/Interfaces.h>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace cv::modules {

using namespace approval;

namespace {

// Columns of the dialog's grids: the component name's number, caption,
// field and width.
widgets::GridColumn* addColumn(widgets::DataGrid& grid, int number, const QString& caption,
                               const QString& field, int width)
{
    // Column names extend the grid's name: grid cxGridDBTableView1 with number 2 gives
    // cxGridDBTableView1Column2.
    widgets::GridColumn* column =
        grid.addColumn(grid.objectName() + QStringLiteral("Column%1").arg(number), caption, field);
    column->setWidth(width);
    return column;
}

QLabel* newLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // The buddy also takes the label's text as its accessible name, so assistive tools announce
    // the field by its caption.
    buddy->setAccessibleName(text);
    return label;
}

QWidget* newPanel(QWidget* parent, QWidget* caption, QWidget* grid)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption);
    // Stretch factor 1 gives the grid all the height the caption bar does not take.
    layout->addWidget(grid, 1);
    return panel;
}

} // namespace

TFrmFrmApproval::TFrmFrmApproval(QWidget* parent) : ui::TDForm(parent)
{
    setObjectName(QStringLiteral("FrmFrmApproval"));
    setWindowTitle(QStringLiteral("审核"));
    resize(767, 538);
    buildLayout();
    connectHandlers();
    // The after-insert hooks capture this; every row newly inserted into either grid's table gets
    // its defaults from the rules.
    kbmAdditionalOperation1.events().afterInsert = [this](MemTable&) {
        kbmAdditionalOperation1AfterInsert();
    };
    kbmOperationApply1.events().afterInsert = [this](MemTable&) {
        kbmOperationApply1AfterInsert();
    };
    CompleteConstruction();
}

TFrmFrmApproval::~TFrmFrmApproval() = default;

// ---------------------------------------------------------------- layout

void TFrmFrmApproval::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bars = new widgets::TdxBarManager(this);
    m_bars->setObjectName(QStringLiteral("dxBarManager1"));
    QToolBar* bar = m_bars->addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
    bar->setMovable(false);
    QMenu* menu = AddMainMenu(*m_bars, bar);
    // Confirm is added after the menu, so it comes before "关闭", which AddCloseButton appends to
    // both the bar and the menu.
    m_bars->addButton(bar, QStringLiteral("dxBarButton7"), QStringLiteral("确认审核"));
    AddCloseButton(*m_bars, bar, menu);
    layout->addWidget(bar);

    m_client = new QWidget(this);
    auto* client = new QVBoxLayout(m_client);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(buildHeader());
    auto* split = new QSplitter(Qt::Horizontal, m_client);
    split->setObjectName(QStringLiteral("cxSplitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(buildItems());
    split->addWidget(buildOperations());
    // The items pane gets 376 of the 767-pixel window width; the operations pane gets the
    // remaining 391.
    split->setSizes({376, 767 - 376});
    client->addWidget(split, 1);
    layout->addWidget(m_client, 1);
}

QWidget* TFrmFrmApproval::buildHeader()
{
    auto* header = new QWidget(m_client);
    header->setObjectName(QStringLiteral("Panel1"));
    // The fixed height of 113 keeps the three header rows from growing; the splitter below takes
    // all the spare height.
    header->setFixedHeight(113);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(12, 8, 12, 8);

    m_appliedAt = new widgets::DBDateTimeEdit(header);
    m_appliedAt->setObjectName(QStringLiteral("cxDBDateEdit1"));
    m_appliedAt->setFixedWidth(169);
    m_appliedAt->link().setField(kbmApproval, QStringLiteral("VAF14"));
    m_urgent = new widgets::DBCheckBox(QStringLiteral("是否紧急"), header);
    m_urgent->setObjectName(QStringLiteral("cxDBCheckBox1"));
    m_urgent->setAccessibleName(m_urgent->text());
    m_urgent->setValues(1, 0);
    m_urgent->link().setField(kbmApproval, QStringLiteral("VAF35"));
    m_operation = new widgets::DBTextEdit(header);
    m_operation->setObjectName(QStringLiteral("cxDBTextEdit1"));
    m_operation->setFixedWidth(529);
    m_operation->link().setField(kbmApproval, QStringLiteral("VAF22"));
    m_instruction = new widgets::DBTextEdit(header);
    m_instruction->setObjectName(QStringLiteral("cxDBTextEdit2"));
    m_instruction->setFixedWidth(529);
    m_instruction->link().setField(kbmApproval, QStringLiteral("VAF23"));

    auto* when = new QHBoxLayout;
    when->addWidget(m_appliedAt);
    when->addSpacing(24);
    when->addWidget(m_urgent);
    when->addStretch(1);
    grid->addWidget(newLabel(QStringLiteral("申请时间"), m_appliedAt, header), 0, 0);
    grid->addLayout(when, 0, 1);
    grid->addWidget(newLabel(QStringLiteral("拟施手术"), m_operation, header), 1, 0);
    grid->addWidget(m_operation, 1, 1, Qt::AlignLeft);
    grid->addWidget(newLabel(QStringLiteral("医师嘱托"), m_instruction, header), 2, 0);
    grid->addWidget(m_instruction, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    return header;
}

QWidget* TFrmFrmApproval::buildItems()
{
    cxGridDBTableView1 =
        NewGrid(QStringLiteral("cxGridDBTableView1"), QStringLiteral("手术申请单"), m_client);
    widgets::DataGrid& grid = *cxGridDBTableView1;
    widgets::GridColumn* category =
        addColumn(grid, 1, QStringLiteral("分类"), QStringLiteral("ACE01"), 104);
    // Immediate post is set on this column; ApplyCategory then reads the row's ACE01, not the
    // edited value, to decide the staff case.
    category->setLookup(CategoryLookup(kbmitem, false));
    category->setImmediatePost(true);
    // Column index 1 has a button editor that opens the staff search.
    addColumn(grid, 2, QStringLiteral("项目"), QStringLiteral("BCE02"), 109)->setButtonEditor();
    addColumn(grid, 3, QStringLiteral("值"), QStringLiteral("BCE03"), 139);
    grid.setAppendAllowed(true);
    grid.setTable(kbmAdditionalOperation1);
    FitColumnsOnLoad(grid);
    return newPanel(
        m_client,
        NewCaptionBar(QStringLiteral("cxLabel1"), QStringLiteral("手术申请单"), 30, m_client),
        &grid);
}

QWidget* TFrmFrmApproval::buildOperations()
{
    cxGridDBTableView2 =
        NewGrid(QStringLiteral("cxGridDBTableView2"), QStringLiteral("附加手术及麻醉"), m_client);
    widgets::DataGrid& grid = *cxGridDBTableView2;
    // Both operation columns have button editors: index 0 opens the operation search, index 1 the
    // department search.
    addColumn(grid, 1, QStringLiteral("手术名称"), QStringLiteral("VAF22"), 173)->setButtonEditor();
    addColumn(grid, 2, QStringLiteral("执行科室"), QStringLiteral("BCK03B"), 157)
        ->setButtonEditor();
    grid.setAppendAllowed(true);
    grid.setTable(kbmOperationApply1);
    FitColumnsOnLoad(grid);
    return newPanel(
        m_client,
        NewCaptionBar(QStringLiteral("cxLabel2"), QStringLiteral("附加手术及麻醉"), 30, m_client),
        &grid);
}

void TFrmFrmApproval::connectGrid(widgets::DataGrid* grid)
{
    // The tooltip describes the grids' keys; of these, only Ctrl+Delete is handled in this form,
    // through keyPressed.
    grid->setToolTip(QStringLiteral("Insert 或在末行按 ↓ 新增一行，Ctrl+Delete 删除当前行；"
                                    "双击单元格编辑，… 按钮打开检索窗口"));
    using ui::ConnectHandler;
    ConnectHandler(grid, &widgets::DataGrid::dataError, this,
                   [this](const QString& message) { ui::ShowHandlerError(this, message); });
    ConnectHandler(grid, &widgets::DataGrid::keyPressed, this,
                   [this, grid](int key, Qt::KeyboardModifiers modifiers) {
                       // Only Ctrl on its own with Delete deletes; plain Delete or
                       // Ctrl+Shift+Delete is ignored here.
                       if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier)
                           deleteFocusedRow(*grid);
                   });
}

void TFrmFrmApproval::connectHandlers()
{
    using ui::ConnectHandler;
    ConnectHandler(m_bars->action(QStringLiteral("dxBarButton7")), &QAction::triggered, this,
                   [this](bool) { dxBarButton7Click(); });
    ConnectHandler(m_bars->action(QStringLiteral("Btn_Close")), &QAction::triggered, this,
                   [this](bool) { Btn_CloseClick(); });
    for (widgets::DataGrid* grid : {cxGridDBTableView1, cxGridDBTableView2})
        connectGrid(grid);
    // Each header editor's field link reports its write errors through the same message path as
    // the grids.
    for (widgets::FieldLink* link :
         {&m_appliedAt->link(), &m_urgent->link(), &m_operation->link(), &m_instruction->link()})
        ConnectHandler(link, &widgets::FieldLink::dataError, this,
                       [this](const QString& message) { ui::ShowHandlerError(this, message); });

    ConnectHandler(cxGridDBTableView1, &widgets::DataGrid::editValueChanged, this,
                   [this](int column, const QVariant& value) {
                       // Column indexes are zero-based: 0 is "分类" and 1 is "项目"; "值" (index 2) has
                       // no handler.
                       if (column == 0)
                           cxGridDBTableView1Column1PropertiesChange(value);
                       else if (column == 1)
                           cxGridDBTableView1Column2PropertiesEditValueChanged(value);
                   });
    ConnectHandler(cxGridDBTableView1, &widgets::DataGrid::buttonClicked, this, [this](int column) {
        if (column == 1)
            cxGridDBTableView1Column2PropertiesButtonClick();
    });
    ConnectHandler(cxGridDBTableView2, &widgets::DataGrid::editValueChanged, this,
                   [this](int column, const QVariant& value) {
                       // The operations grid has two columns, so every index other than 0 is
                       // treated as the department column.
                       if (column == 0)
                           cxGridDBTableView2Column1PropertiesEditValueChanged(value);
                       else
                           cxGridDBTableView2Column2PropertiesEditValueChanged(value);
                   });
    ConnectHandler(cxGridDBTableView2, &widgets::DataGrid::buttonClicked, this, [this](int column) {
        if (column == 0)
            cxGridDBTableView2Column1PropertiesButtonClick();
        else
            cxGridDBTableView2Column2PropertiesButtonClick();
    });
}

// ---------------------------------------------------------------- events

// The dialog closes with "确认审核" or "关闭" only, so that no edit is lost
// to a stray Escape.
void TFrmFrmApproval::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ui::TDForm::keyPressEvent(event);
}

void TFrmFrmApproval::FormShow()
{
    // The header is loaded first because SetNewOperationDefaults copies patient, visit and source
    // from its current row when an operation row is appended.
    LoadHeader();
    LoadItems();
    LoadOperations();
    LoadCategories();
}

void TFrmFrmApproval::dxBarButton7Click()
{
    // If the pending edits cannot be posted, confirming stops and the dialog stays open with those
    // edits.
    if (!PostPendingEdits())
        return;
    const QString xml = BuildApprovalXml();
    // An empty text means BuildApprovalXml has already told the user what failed.
    if (xml.isEmpty())
        return;
    try {
        ApplyApproval(xml);
    } catch (...) {
        ui::ShowMsgBoxCaption(QStringLiteral("保存失败.") + ErrorText(std::current_exception()),
                              QStringLiteral("提示"), 16);
        return;
    }
    // The save key is confirmed and the dialog accepted only after the database has taken the
    // document.
    m_saveKey.confirm();
    accept();
}

void TFrmFrmApproval::Btn_CloseClick()
{
    close();
}

void TFrmFrmApproval::cxGridDBTableView1Column1PropertiesChange(const QVariant& value)
{
    ApplyCategory(kbmAdditionalOperation1, kbmitem, value.toString());
}

void TFrmFrmApproval::cxGridDBTableView1Column2PropertiesButtonClick()
{
    // The cell editor's current text is the search text; when nothing is picked, the row is left
    // as it is.
    if (!searchFrom(*cxGridDBTableView1, StaffSearch, cxGridDBTableView1->editorText()))
        return;
    TakePickedStaff(services::DataPicker(), kbmAdditionalOperation1);
    cxGridDBTableView1->refreshEditor();
}

void TFrmFrmApproval::cxGridDBTableView1Column2PropertiesEditValueChanged(const QVariant& value)
{
    // m_searching stops the value change that a running search hands in from opening a second
    // search window.
    if (!m_searching && OpensSearch(value))
        cxGridDBTableView1Column2PropertiesButtonClick();
}

void TFrmFrmApproval::cxGridDBTableView2Column1PropertiesButtonClick()
{
    // The text is trimmed before "%" is appended, so " 胃 " searches '胃%'; RunSearch trims the
    // first text again.
    const QString text = cxGridDBTableView2->editorText().trimmed();
    if (!searchFrom(*cxGridDBTableView2, OperationSearch, text, OperationSearchValues(text)))
        return;
    TakePickedOperation(services::DataPicker(), kbmOperationApply1);
    cxGridDBTableView2->refreshEditor();
}

void TFrmFrmApproval::cxGridDBTableView2Column1PropertiesEditValueChanged(const QVariant& value)
{
    // A null value also opens the search, with an empty text, as OpensOperationSearch decides.
    if (!m_searching && OpensOperationSearch(value))
        cxGridDBTableView2Column1PropertiesButtonClick();
}

void TFrmFrmApproval::cxGridDBTableView2Column2PropertiesButtonClick()
{
    // The guard is taken before the search, so focus moves on only if the dialog still exists,
    // whether or not a department was picked.
    const QPointer<QObject> dialog(this);
    if (searchFrom(*cxGridDBTableView2, DepartmentSearch, cxGridDBTableView2->editorText())) {
        TakePickedDepartment(services::DataPicker(), kbmOperationApply1);
        cxGridDBTableView2->refreshEditor();
    }
    if (dialog)
        focusNextChild();
}

void TFrmFrmApproval::cxGridDBTableView2Column2PropertiesEditValueChanged(const QVariant& value)
{
    if (!m_searching && OpensSearch(value))
        cxGridDBTableView2Column2PropertiesButtonClick();
}

void TFrmFrmApproval::kbmAdditionalOperation1AfterInsert()
{
    SetNewItemDefaults(kbmAdditionalOperation1, m_applicationId);
}

void TFrmFrmApproval::kbmOperationApply1AfterInsert()
{
    SetNewOperationDefaults(kbmOperationApply1, kbmApproval, m_applicationId);
}

// ---------------------------------------------------------------- work

void TFrmFrmApproval::LoadHeader()
{
    approval::LoadHeader(kbmApproval, m_mode, m_applicationId);
}

void TFrmFrmApproval::LoadItems()
{
    approval::LoadApplicationItems(kbmAdditionalOperation1, m_mode, m_applicationId);
}

void TFrmFrmApproval::LoadOperations()
{
    approval::LoadOperations(kbmOperationApply1, m_mode, m_applicationId);
}

void TFrmFrmApproval::LoadCategories()
{
    approval::LoadCategories(kbmitem);
}

// While the search window is open, what its opening hands in opens no
// second one. The dialog may be gone when the window closes (the host was
// released meanwhile): then nothing is picked.
bool TFrmFrmApproval::searchFrom(widgets::DataGrid& grid, int search, const QString& text,
                                 const services::TCVDataPicker::Values& secondValues)
{
    // The QPointer turns null if the dialog is deleted while the modal search window runs; after
    // that, this object must not be touched.
    const QPointer<QObject> dialog(this);
    m_searching = true;
    bool picked = false;
    try {
        picked = RunSearch(services::DataPicker(), &grid, search, text, secondValues);
    } catch (...) {
        // On a failure, the flag is reset only if the dialog survived; the error then goes on to
        // the caller.
        if (dialog)
            m_searching = false;
        throw;
    }
    // A dialog deleted during the search reports no pick, so callers never write into freed
    // tables.
    if (!dialog)
        return false;
    m_searching = false;
    return picked;
}

// A document the host cannot give ends the confirm with the host's error;
// a failure while writing it is told here and nothing is sent.
QString TFrmFrmApproval::BuildApprovalXml()
{
    ComPtr<corvelian::ICVXMLDocument> document = shell::CvApp().CreateXMLDocument();
    if (!document)
        throw Exception(QStringLiteral("创建XML文档失败."));
    try {
        // The approver is the current session employee's id and name, taken from the user info.
        const Approver approver{ui::CVUserInfo::Empid(), ui::CVUserInfo::EmpName()};
        WriteApprovalDocument(*document, approver,
                              {kbmApproval, kbmAdditionalOperation1, kbmOperationApply1});
        // The returned text is what ApplyApproval receives; m_saveKey is passed here and confirmed
        // only after the procedure succeeds.
        return data::WriteSaveKey(*document, m_saveKey);
    } catch (...) {
        ui::ShowMsgBox(QStringLiteral("提取保存文档错误：") + ErrorText(std::current_exception()),
                       0);
        return {};
    }
}

void TFrmFrmApproval::deleteFocusedRow(widgets::DataGrid& grid)
{
    MemTable* table = grid.table();
    // A row is deleted when the cursor is on a record (recNo above 0) or a new row is still being
    // inserted; an inactive table, or an empty one with no row being inserted, is left alone.
    if (table && table->active() &&
        (table->recNo() > 0 || table->state() == MemTable::State::Insert))
        table->deleteRecord();
}

// ---------------------------------------------------------------- ShowApproval

int ShowApproval(int applicationId, int mode)
{
    // The dialog has no parent, so Release deletes it when the function returns or exec throws.
    QPointer<TFrmFrmApproval> dialog = new TFrmFrmApproval;
    struct Release {
        QPointer<TFrmFrmApproval>& dialog;
        // Through the QPointer, delete sees null if the dialog was already destroyed during exec,
        // and deleting null does nothing.
        ~Release() { delete dialog.data(); }
    } release{dialog};
    // The id and mode must be set before exec, because FormShow's loads read m_applicationId and
    // m_mode.
    dialog->SetApplicationId(applicationId);
    dialog->SetMode(mode);
    // exec's result is returned; within this code, accept is reached only after a confirmed save.
    return dialog->exec();
}

} // namespace cv::modules
