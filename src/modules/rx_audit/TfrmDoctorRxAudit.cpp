/*
 * Builds and runs the pharmacist's prescription audit window. A report tree chooses what fills the
 * list grid over m_kbm_G0, two detail tabs over m_kbm_G1 and m_kbm_G2 show the current
 * prescription, and a PreviewSplitter panel previews it. m_source remembers where the list came
 * from, so manual refreshes, the AuditRefreshTimer's periodic reloads and reloads after an audit
 * all repeat that source. m_marks puts back the pharmacist's unsaved ticks and reasons unless a
 * reload should drop them. A change listener on the list queues following the current row,
 * recomputes the header's tick glyph and lets a waiting refresh settle. Auditing and printing post
 * pending edits first, and releaseBindings() undoes the timer and table hookups on destruction or
 * on failed construction.
 */
#include "TfrmDoctorRxAudit.h"

#include "AuditPrinting.h"
#include "AuditRefreshTimer.h"
#include "AuditRules.h"
#include "AuditStore.h"
#include "ColumnValueFilter.h"
#include "PreviewSplitter.h"

#include "services/TCVDataPicker.h"
#include "services/TCVEmbReportPreview.h"
#include "services/TPrintPackage.h"
#include "shell/TCvApplication.h"
#include "ui/HandlerGuard.h"
#include "ui/TMsgBoxEx.h"
#include "ui/appearance/CoreAppearance.h"

#include "platform/abi/Exception.h"
#include "platform/text/Format.h"
#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataTree.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/HeaderGlyph.h"
#include "platform/widgets/TdxBarManager.h"

#include <corvelian/Protocol.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace cv::modules {

using namespace rx_audit;
using widgets::DataGrid;
using widgets::GridColumn;
using widgets::ImageComboItem;

namespace {

// Glyphs of the shared 16 × 16 and 24 × 24 image lists.
constexpr int kGlyphRefresh = 4;
constexpr int kGlyphPreview = 8;
constexpr int kGlyphPrint = 9;
constexpr int kGlyphApprove = 10;
constexpr int kGlyphReject = 11;
constexpr int kGlyphClose = 28;

constexpr int kTreeWidth = 210;
constexpr int kPreviewWidth = 400;
// Starting height of the detail tabs below the list.
constexpr int kDetailHeight = 367;

// Object name of the reason column, used to find it when clicks and button presses come in.
const QString kReasonColumn = QStringLiteral("col_GridGrid1DBTableView1Column15");

// Captions centred, wrapped where a column is too narrow for them.
const Qt::Alignment kWrappedHeader = Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap));

widgets::CellStyle cellStyle(const ui::Style& style)
{
    return {style.background, style.text, style.font};
}

void applySharedStyles(DataGrid& grid)
{
    // Without a shared appearance, the grid keeps its own styles.
    if (const ui::CoreAppearance* shared = ui::SharedAppearance()) {
        const ui::GridStyleSheet sheet = shared->GridTableVS();
        grid.setStyles({cellStyle(sheet.content), cellStyle(sheet.contentEven),
                        cellStyle(sheet.contentOdd), cellStyle(sheet.selection),
                        cellStyle(sheet.inactive)});
    }
}

// Each column: component name, caption, field, width (-1: the default),
// and whether the user may change it.
struct ColumnLayout {
    const char* name;
    const char* caption;
    const char* field;
    int width;
    bool editing;
};

GridColumn* addColumn(DataGrid& grid, const ColumnLayout& entry)
{
    GridColumn* column =
        grid.addColumn(QString::fromLatin1(entry.name), QString::fromUtf8(entry.caption),
                       QString::fromLatin1(entry.field));
    // A width of -1 is passed on unchanged.
    column->setWidth(entry.width);
    column->setEditing(entry.editing);
    return column;
}

std::vector<ImageComboItem> items(std::initializer_list<std::pair<int, const char*>> values)
{
    std::vector<ImageComboItem> out;
    for (const auto& [value, text] : values)
        out.push_back({value, QString::fromUtf8(text), -1});
    return out;
}

// The indicator column of a detail grid: row numbers under the caption "序号".
class RowNumberCorner : public QObject {
public:
    explicit RowNumberCorner(DataGrid& grid) : QObject(&grid)
    {
        grid.verticalHeader()->show();
        // Leaves room for the caption plus 12 px, so the corner text fits.
        grid.verticalHeader()->setMinimumWidth(grid.fontMetrics().horizontalAdvance(caption()) +
                                               12);
        grid.verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // The first direct QAbstractButton child is taken as the table's corner button; when none
        // is found, the corner is left as it is.
        if (auto* corner =
                grid.findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            corner->setAccessibleName(caption());
            corner->installEventFilter(this);
        }
    }

    static QString caption() { return QStringLiteral("序号"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only paint events are handled here; all others pass on.
        if (event->type() != QEvent::Paint)
            return false;
        auto* corner = static_cast<QWidget*>(watched);
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = caption();
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        // Returning true stops the button's own painting, so only the header-style caption shows.
        return true;
    }
};

// A check box as the header glyph shows it, unticked (0) or ticked (1),
// shared by every form.
QIcon checkGlyph(bool checked, const QWidget* style)
{
    // There is one key per state, so every form gets the same two pictures from sharedPicture().
    const QString key = checked ? QStringLiteral("cv-check-on") : QStringLiteral("cv-check-off");
    return QIcon(widgets::sharedPicture(key, QSize(12, 12), [&](QPainter& painter) {
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 12, 12);
        option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        // The check box is drawn in the style of the widget passed in.
        style->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, style);
    }));
}

// The cell editor open in a grid, if any.
QWidget* openCellEditor(const DataGrid& grid)
{
    return grid.cellEditor();
}

} // namespace

TfrmDoctorRxAudit::TfrmDoctorRxAudit(QWidget* parent) : ui::TCForm(parent)
{
    setObjectName(QStringLiteral("frmDoctorRxAudit"));
    setWindowTitle(QStringLiteral("药师处方审核管理"));
    setAccessibleName(windowTitle());
    resize(1460, 688);

    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    // Before reloading, the timer asks userBusy(); it reloads through RunHandler and keeps the
    // marks.
    m_refresh = new AuditRefreshTimer(
        *tmrRefresh, [this] { return userBusy(); },
        [this] { ui::RunHandler(this, [this] { reloadList(true); }); }, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The timer and the table listeners stop also when construction fails
    // (a host call refused while the form is built).
    try {
        buildToolbar();
        // Every toolbar of the manager goes above the client area, in order.
        for (QToolBar* bar : m_bars->bars())
            layout->addWidget(bar);
        m_client = buildClient();
        layout->addWidget(m_client, 1);
        connectHandlers();
        CompleteConstruction();
    } catch (...) {
        // A partly built form still drops its timer and listeners before the error leaves the
        // constructor.
        releaseBindings();
        throw;
    }
}

TfrmDoctorRxAudit::~TfrmDoctorRxAudit()
{
    releaseBindings();
}

// The timer refers to the form, the list's listener to the refresh timer.
void TfrmDoctorRxAudit::releaseBindings()
{
    // The timer stops first, so no tick reaches the form while its bindings are taken down.
    tmrRefresh->stop();
    m_kbm_G0.removeChangeListener(m_listListener);
    // Clearing the table's events drops the afterPost callback, which captures this form.
    m_kbm_G0.events() = {};
    delete m_refresh;
    // Nulling the pointer makes a second call's delete do nothing.
    m_refresh = nullptr;
}

// ------------------------------------------------------------------------------------ layout

void TfrmDoctorRxAudit::buildToolbar()
{
    m_bars = new widgets::TdxBarManager(this);
    m_bars->setObjectName(QStringLiteral("dxBarManager1"));
    if (const ui::CoreAppearance* shared = ui::SharedAppearance())
        m_bars->setImages(&shared->ImgList_16(), &shared->ImgList_24());
    m_bars->setFont(QFont(QStringLiteral("Microsoft YaHei UI"), 9));
    QToolBar* bar = m_bars->addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
    bar->setMovable(false);

    QMenu* menu = m_bars->addSubItem(bar, QStringLiteral("dxbrsbtm2"), QStringLiteral("菜单"));
    QAction* approve =
        m_bars->addButton(bar, QStringLiteral("btn1"), QStringLiteral("审核通过"), kGlyphApprove);
    QAction* reject =
        m_bars->addButton(bar, QStringLiteral("btn3"), QStringLiteral("审核不通过"), kGlyphReject);
    m_bars->addButton(bar, QStringLiteral("btn14"), QStringLiteral("刷新"), kGlyphRefresh);
    QMenu* print =
        m_bars->addSubItem(bar, QStringLiteral("dxbrsbtm1"), QStringLiteral("  打印"), kGlyphPrint);
    QAction* preview =
        m_bars->addButton(print, QStringLiteral("btn5"), QStringLiteral("预览"), kGlyphPreview);
    QAction* printList =
        m_bars->addButton(print, QStringLiteral("btn6"), QStringLiteral("打印"), kGlyphPrint);
    RepList1 = m_bars->addImageCombo(print, QStringLiteral("RepList1"), QStringLiteral("格式设计"));
    QAction* close =
        m_bars->addButton(bar, QStringLiteral("btn2"), QStringLiteral("关闭"), kGlyphClose);

    // The menu links the same commands.
    menu->addAction(approve);
    menu->addAction(reject);
    QMenu* menuPrint =
        m_bars->addSubItem(menu, QStringLiteral("dxbrsbtm3"), QStringLiteral("打印"));
    menuPrint->addAction(preview);
    menuPrint->addAction(printList);
    // Adds a labelled line edit inside the print submenu; setBuddy ties the label to the edit.
    auto* design = new QWidgetAction(menuPrint);
    design->setObjectName(QStringLiteral("dxBarEdit1"));
    design->setText(QStringLiteral("格式设计"));
    auto* designHolder = new QWidget;
    auto* designLayout = new QHBoxLayout(designHolder);
    designLayout->setContentsMargins(4, 0, 4, 0);
    auto* designLabel = new QLabel(design->text(), designHolder);
    auto* designEdit = new QLineEdit(designHolder);
    designEdit->setAccessibleName(design->text());
    designLabel->setBuddy(designEdit);
    designLayout->addWidget(designLabel);
    designLayout->addWidget(designEdit);
    design->setDefaultWidget(designHolder);
    menuPrint->addAction(design);
    menu->addAction(close);

    // The context menu shares the approve and reject actions, so it triggers the same handlers as
    // the toolbar.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("dxBarPopupMenu1"));
    m_popup->addAction(approve);
    m_popup->addAction(reject);
}

QWidget* TfrmDoctorRxAudit::buildClient()
{
    auto* client = new QWidget(this);
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    tvReportList = new widgets::DataTree(client);
    tvReportList->setObjectName(QStringLiteral("tvReportList"));
    tvReportList->setAccessibleName(QStringLiteral("报表目录"));
    tvReportList->setFixedWidth(kTreeWidth);
    // Nodes are linked by ID and ParentID and captioned by Name.
    tvReportList->setTable(m_kbmReportList, QStringLiteral("ID"), QStringLiteral("ParentID"),
                           QStringLiteral("Name"));
    row->addWidget(tvReportList);

    splPreview = new PreviewSplitter(client);
    splPreview->setObjectName(QStringLiteral("splPreview"));
    auto* centre = new QSplitter(Qt::Vertical, splPreview);
    centre->setObjectName(QStringLiteral("splCentre"));
    centre->setChildrenCollapsible(false);
    buildListGrid();
    centre->addWidget(Grid1DBTableView1);
    QTabWidget* details = buildDetailTabs();
    centre->addWidget(details);
    centre->setStretchFactor(0, 1);
    centre->setStretchFactor(1, 0);
    // After resize(1460, 688) the form is 688 high, so the list starts at 321 px and the details
    // at 367 px.
    centre->setSizes({height() - kDetailHeight, kDetailHeight});
    splPreview->addWidget(centre);
    // Only the list area stretches; setPanel() gives the panel a stretch of 0.
    splPreview->setStretchFactor(0, 1);

    pnlPreviewClinical = new QFrame(splPreview);
    pnlPreviewClinical->setObjectName(QStringLiteral("pnlPreviewClinical"));
    pnlPreviewClinical->setAccessibleName(QStringLiteral("处方预览"));
    pnlPreviewClinical->setFrameShape(QFrame::NoFrame);
    auto* previewLayout = new QVBoxLayout(pnlPreviewClinical);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The panel is added last and is 400 px wide when open.
    splPreview->setPanel(pnlPreviewClinical, kPreviewWidth);
    row->addWidget(splPreview, 1);
    return client;
}

void TfrmDoctorRxAudit::buildListGrid()
{
    auto* grid = new DataGrid;
    Grid1DBTableView1 = grid;
    grid->setObjectName(QStringLiteral("Grid1DBTableView1"));
    grid->setAccessibleName(QStringLiteral("处方列表"));
    grid->setFont(QFont(QStringLiteral("Tahoma"), 12));
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setDefaultAlignment(kWrappedHeader);
    // The request is answered by the popup set up in connectHandlers().
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    applySharedStyles(*grid);

    const ColumnLayout columns[] = {
        {"Grid1DBTableView1FCheck", "选择", "FCheck", 60, true},
        {"Grid1DBTableView1VFK12", "状态", "VFK12", 54, false},
        {"Grid1DBTableView1ACF01", "范围", "ACF01", 51, false},
        {"Grid1DBTableView1VAA05", "患者", "VAA05", 71, false},
        {"Grid1DBTableView1VAA07", "就诊ID", "VAA07", 58, false},
        {"Grid1DBTableView1CBM01", "医嘱ID", "CBM01", -1, false},
        {"col_GridGrid1DBTableView1Column15", "不通过原因", "VFK13", 300, true},
        {"Grid1DBTableView1VFK14", "拒绝修改原因", "VFK14", 200, false},
        {"Grid1DBTableView1VFK08", "申请时间", "VFK08", 150, false},
        {"Grid1DBTableView1BCE01A", "医生ID", "BCE01A", 66, false},
        {"Grid1DBTableView1BCE03A", "医生姓名", "BCE03A", 100, false},
    };
    for (const ColumnLayout& entry : columns) {
        GridColumn* column = addColumn(*grid, entry);
        // Each column's caption is also centred and wrapped, not only through the header default.
        column->setHeaderAlignment(kWrappedHeader);
    }
    GridColumn* check = grid->column(QStringLiteral("Grid1DBTableView1FCheck"));
    check->setCheckBox(1, 0);
    GridColumn* status = grid->column(QStringLiteral("Grid1DBTableView1VFK12"));
    const std::vector<ImageComboItem> statuses =
        items({{0, "申请"}, {1, "审核通过"}, {2, "审核不通过"}, {3, "强行通过"}});
    status->setImageCombo(statuses);
    // Every status whole in the grid's font.
    for (const ImageComboItem& each : statuses)
        status->setWidth(std::max(status->width(),
                                  grid->fontMetrics().horizontalAdvance(each.description) + 16));
    grid->column(QStringLiteral("Grid1DBTableView1ACF01"))
        ->setImageCombo(items({{1, "门诊"}, {2, "住院"}}));
    grid->column(kReasonColumn)->setButtonEditor();
    // Room for a whole date and time in the grid's font.
    GridColumn* submitted = grid->column(QStringLiteral("Grid1DBTableView1VFK08"));
    // The same rule applies here, with a sample date and time as the widest text.
    submitted->setWidth(std::max(
        submitted->width(),
        grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16));
    grid->setTable(m_kbm_G0);
    // The tick and patient columns stay in view when the grid scrolls sideways.
    grid->setFrozenColumns(
        {check->index(), grid->column(QStringLiteral("Grid1DBTableView1VAA05"))->index()});

    m_glyphImages.add(checkGlyph(false, this));
    // Index 0 holds the unticked picture and index 1 the ticked one, matching m_checkColumnTag.
    m_glyphImages.add(checkGlyph(true, this));
    // The glyph starts unticked.
    grid->setHeaderGlyph(check->index(), m_glyphImages.icon(0), false);
    m_doctorFilter = new ColumnValueFilter(
        *grid, grid->column(QStringLiteral("Grid1DBTableView1BCE01A"))->index());
    // The doctor filter changes which rows are shown, so the glyph is recomputed for the shown
    // rows after each choice.
    connect(m_doctorFilter, &ColumnValueFilter::valueChanged, this,
            &TfrmDoctorRxAudit::syncCheckGlyph);
}

QTabWidget* TfrmDoctorRxAudit::buildDetailTabs()
{
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("cxPageControl1"));
    // The tabs never shrink below 120 px.
    tabs->setMinimumHeight(120);

    cxGrid2DBTableView1 = new DataGrid;
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->setAccessibleName(QStringLiteral("处方明细"));
    const ColumnLayout lines[] = {
        {"cxGrid2DBTableView1VAF59", "组", "VAF59", 39, false},
        {"cxGrid2DBTableView1ROWNR", "序号", "ROWNR", 37, false},
        {"cxGrid2DBTableView1VAF22", "医嘱内容", "VAF22", 188, false},
        {"cxGrid2DBTableView1VAF18", "剂量", "VAF18", 47, false},
        {"cxGrid2DBTableView1BDG02", "单位", "BDG02", 38, false},
        {"cxGrid2DBTableView1VAF21", "总量", "VAF21", 52, false},
        {"cxGrid2DBTableView1BDG02A", "单位", "BDG02A", 39, false},
        {"cxGrid2DBTableView1VAF26", "频次", "VAF26", 77, false},
        {"cxGrid2DBTableView1VAF23", "嘱托", "VAF23", 149, false},
        {"cxGrid2DBTableView1VAF30", "执行时间方案", "VAF30", 81, false},
        {"cxGrid2DBTableView1VAF58", "执行性质", "VAF58", 56, false},
        {"cxGrid2DBTableView1BCK03B", "执行科室", "BCK03B", 59, false},
        {"cxGrid2DBTableView1VAF60", "滴速", "VAF60", 58, false},
        {"cxGrid2DBTableView1VAJ38", "金额", "VAJ38", 72, false},
        {"cxGrid2DBTableView1VAF55", "备注", "VAF55", 105, false},
    };
    for (const ColumnLayout& entry : lines)
        addColumn(*cxGrid2DBTableView1, entry);
    // Neighbouring equal group values merge into one cell.
    cxGrid2DBTableView1->column(QStringLiteral("cxGrid2DBTableView1VAF59"))->setCellMerging(true);
    cxGrid2DBTableView1->column(QStringLiteral("cxGrid2DBTableView1VAF58"))->setImageCombo({});
    cxGrid2DBTableView1->setTable(m_kbm_G1);
    // The detail grids are read only.
    cxGrid2DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    applySharedStyles(*cxGrid2DBTableView1);
    // The grid owns this object through its QObject parent.
    new RowNumberCorner(*cxGrid2DBTableView1);
    tabs->addTab(cxGrid2DBTableView1, QStringLiteral("处方明细"));

    cxGrid3DBTableView1 = new DataGrid;
    cxGrid3DBTableView1->setObjectName(QStringLiteral("cxGrid3DBTableView1"));
    cxGrid3DBTableView1->setAccessibleName(QStringLiteral("处方诊断"));
    addColumn(*cxGrid3DBTableView1, {"cxGrid3DBTableView1VAO15", "诊断名称", "VAO15", 278, false});
    cxGrid3DBTableView1->setTable(m_kbm_G2);
    cxGrid3DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    applySharedStyles(*cxGrid3DBTableView1);
    new RowNumberCorner(*cxGrid3DBTableView1);
    tabs->addTab(cxGrid3DBTableView1, QStringLiteral("处方诊断"));
    return tabs;
}

void TfrmDoctorRxAudit::connectHandlers()
{
    using ui::ConnectHandler;
    const auto onAction = [this](const char* name, void (TfrmDoctorRxAudit::*handler)()) {
        // Each toolbar action is found by its object name and calls the member handler; the
        // triggered flag is dropped.
        ConnectHandler(m_bars->action(QString::fromLatin1(name)), &QAction::triggered, this,
                       [this, handler](bool) { (this->*handler)(); });
    };
    onAction("btn1", &TfrmDoctorRxAudit::Action_ApprovalExecute);
    onAction("btn3", &TfrmDoctorRxAudit::Action_DisapprovalExecute);
    onAction("btn2", &TfrmDoctorRxAudit::Action_CloseExecute);
    onAction("btn14", &TfrmDoctorRxAudit::btn14Click);
    onAction("btn5", &TfrmDoctorRxAudit::btn5Click);
    onAction("btn6", &TfrmDoctorRxAudit::btn6Click);
    // The user's choice only: filling the list sets the value too.
    ConnectHandler(RepList1, &QComboBox::activated, this, [this](int) { RepList1Change(); });

    ConnectHandler(tvReportList, &widgets::DataTree::nodeDoubleClicked, this,
                   [this](const QVariant&) { tvReportListDblClick(); });
    // The variadic lambda accepts whatever arguments timeout carries.
    ConnectHandler(tmrRefresh, &QTimer::timeout, this, [this](auto&&...) { tmrRefreshTimer(); });
    ConnectHandler(splPreview, &PreviewSplitter::afterOpen, this,
                   [this] { splPreviewAfterOpen(); });

    DataGrid* grid = Grid1DBTableView1;
    ConnectHandler(grid, &DataGrid::cellClicked, this,
                   [this](int row, int column, Qt::MouseButton button) {
                       Grid1DBTableView1CellClick(row, column, button);
                   });
    ConnectHandler(
        grid, &DataGrid::columnHeaderClicked, this,
        [this](int column, const QPoint& pos) { Grid1DBTableView1ColumnHeaderClick(column, pos); });
    ConnectHandler(grid, &DataGrid::buttonClicked, this, [this, grid](int column) {
        // Columns are compared as GridColumn objects, so only the reason column's button opens the
        // search.
        if (grid->column(column) == grid->column(kReasonColumn))
            col_GridGrid1DBTableView1Column15PropertiesButtonClick();
    });
    ConnectHandler(
        grid, &QWidget::customContextMenuRequested, this,
        [this, grid](const QPoint& at) { m_popup->popup(grid->viewport()->mapToGlobal(at)); });
    // Data errors from the three grids and the tree become an Exception thrown inside the handler.
    const auto raise = [](const QString& message) { throw Exception(message); };
    for (DataGrid* each : {grid, cxGrid2DBTableView1, cxGrid3DBTableView1})
        ConnectHandler(each, &DataGrid::dataError, this, raise);
    ConnectHandler(tvReportList, &widgets::DataTree::dataError, this, raise);

    // Unsaved work is noted as rows are posted; a waiting refresh runs once
    // the row in edit is posted or dropped.
    m_kbm_G0.events().afterPost = [this](MemTable& list) { m_marks.Note(list); };
    // The details follow the current row, and the header's tick box the rows.
    m_listListener = m_kbm_G0.addChangeListener([this](const MemTable::DataChange& change) {
        using Kind = MemTable::DataChange::Kind;
        switch (change.kind) {
        case Kind::StateChanged:
            // A change of edit state may let a waiting refresh run.
            m_refresh->RequestSettle();
            break;
        case Kind::CurrentChanged:
            // The follow is queued, so moves during a loop over the rows lead to a single reload
            // of the details.
            requestFollow();
            break;
        case Kind::Reset:
            requestFollow();
            // After a reset, both the details and the glyph may be out of date.
            syncCheckGlyph();
            break;
        case Kind::RowInserted:
        case Kind::RowRemoved:
        case Kind::RowChanged:
            // Ticks can change with any row, so the glyph is recomputed.
            syncCheckGlyph();
            break;
        }
    });
    // So does closing a cell editor, which leaving a row also does.
    for (int column = 0; column < grid->columnCount(); ++column)
        connect(grid->itemDelegateForColumn(column), &QAbstractItemDelegate::closeEditor, m_refresh,
                &AuditRefreshTimer::RequestSettle);
    // Moving to another record also lets a waiting refresh settle.
    connect(grid, &DataGrid::focusedRecordChanged, m_refresh, &AuditRefreshTimer::RequestSettle);
}

// ------------------------------------------------------------------------------------ showing

void TfrmDoctorRxAudit::FirstShow()
{
    TCForm::FirstShow();
    LoadReportList();
    printSetUp();
    // The timer starts last, once the tree, the print formats and the panel state are in place.
    m_refresh->Start();
}

void TfrmDoctorRxAudit::SetCommandText(const QString& text)
{
    // An empty command text leaves the report-driven list in place.
    if (text.isEmpty())
        return;
    if (LoadCommandList(m_kbm_G0)) {
        m_source = {ListSource::Kind::CommandList, 0, {}};
        m_marks.Clear();
        // A command list is not chosen from the reports, so the tree is hidden and earlier marks
        // are dropped.
        tvReportList->hide();
    }
}

void TfrmDoctorRxAudit::LoadReportList()
{
    rx_audit::LoadReportList(m_kbmReportList);
    tvReportList->expandCurrent();
}

void TfrmDoctorRxAudit::printSetUp()
{
    m_printReportCode = ListReportCode;
    // The format list is filled, and the chosen format id is kept for printing.
    m_printFormatId = services::PrintPackage().FillFormatList(RepList1, m_printReportCode);
    RepList1->setEditValue(m_printFormatId);
    // The preview starts closed, although the splitter itself starts open.
    splPreview->closePanel();
}

// ------------------------------------------------------------------------------------ the list

void TfrmDoctorRxAudit::RefreshList(bool keepMarks)
{
    // A command list has no report to run, so it is only reloaded.
    if (m_source.kind == ListSource::Kind::CommandList) {
        reloadList(keepMarks);
        return;
    }
    // The Run spans both the report run and the restoring of marks.
    const AuditRefreshTimer::Run run(*m_refresh);
    // A report that did not run leaves the list, its rule and its source alone.
    std::optional<ListSource> source = RunCurrentReport(m_kbmReportList, m_kbm_G0);
    if (!source)
        return;
    m_source = std::move(*source);
    // keepMarks puts the ticks and reasons back onto the new rows; otherwise they are forgotten.
    if (keepMarks)
        m_marks.Restore(m_kbm_G0);
    else
        m_marks.Clear();
}

void TfrmDoctorRxAudit::reloadList(bool keepMarks)
{
    const AuditRefreshTimer::Run run(*m_refresh);
    // A failed reload returns before the marks are touched.
    if (!ReloadList(m_source, m_kbm_G0))
        return;
    if (keepMarks)
        m_marks.Restore(m_kbm_G0);
    else
        m_marks.Clear();
}

bool TfrmDoctorRxAudit::userBusy() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal window other than this form counts as busy.
    if (modal && modal != this)
        return true;
    if (openCellEditor(*Grid1DBTableView1))
        return true;
    // Unsaved edits count only while the row is still in edit; a posted row back in Browse does
    // not.
    return m_kbm_G0.active() && m_kbm_G0.state() != MemTable::State::Browse && m_kbm_G0.modified();
}

void TfrmDoctorRxAudit::btn14Click()
{
    // Edits are posted first; if they are refused, nothing is refreshed.
    if (PostPendingEdits())
        RefreshList(false);
}

// Another report replaces the list: unsaved ticks and reasons are asked about.
void TfrmDoctorRxAudit::tvReportListDblClick()
{
    // Declining the prompt keeps the current list.
    if (ConfirmDiscard())
        RefreshList(false);
}

void TfrmDoctorRxAudit::tmrRefreshTimer()
{
    m_refresh->Tick();
}

void TfrmDoctorRxAudit::Grid1DBTableView1CellClick(int, int, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // The details load at once instead of waiting for the queued follow, which then finds the same
    // key and does nothing.
    showCurrentPrescription();
    if (m_kbm_G0.active() && !m_kbm_G0.isEmpty()) {
        DataGrid* grid = Grid1DBTableView1;
        const int reason = grid->column(kReasonColumn)->index();
        // The current cell moves to the reason column of the same row, ready for typing.
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), reason));
    }
}

QString TfrmDoctorRxAudit::currentPrescription() const
{
    if (!m_kbm_G0.active() || m_kbm_G0.isEmpty())
        return {};
    // This is the key of the shown prescription: CBM01 123, ACF01 1 and CBM06 2 give "123|1|2"; an
    // inactive or empty list gives an empty key.
    return QStringList{m_kbm_G0.asString(QStringLiteral("CBM01")),
                       m_kbm_G0.asString(QStringLiteral("ACF01")),
                       m_kbm_G0.asString(QStringLiteral("CBM06"))}
        .join(u'|');
}

// From the event loop: a handler moving the cursor finishes first, and a
// loop over the rows reports its end only.
void TfrmDoctorRxAudit::requestFollow()
{
    // While a follow is queued, further changes add nothing.
    if (m_followPending)
        return;
    m_followPending = true;
    QMetaObject::invokeMethod(
        this, [this] { ui::RunHandler(this, [this] { followCurrentRow(); }); },
        Qt::QueuedConnection);
}

void TfrmDoctorRxAudit::followCurrentRow()
{
    // The flag is cleared first, so a change made during the follow queues another one.
    m_followPending = false;
    // An unchanged key means the details already show this row.
    if (currentPrescription() != m_shownPrescription)
        showCurrentPrescription();
}

void TfrmDoctorRxAudit::showCurrentPrescription()
{
    const QString current = currentPrescription();
    // The key is cleared before loading, so if loading throws, the next follow sees a difference
    // and tries again.
    m_shownPrescription.clear();
    if (current.isEmpty()) {
        m_kbm_G1.close();
        m_kbm_G2.close();
    } else {
        LoadPrescriptionDetails(m_kbm_G1, m_kbm_G2, m_kbm_G0.asInteger(QStringLiteral("CBM01")),
                                m_kbm_G0.asInteger(QStringLiteral("ACF01")));
        m_shownPrescription = current;
    }
    // A closed panel is previewed later, when afterOpen reports that it opened.
    if (splPreview->isPanelOpen())
        previewCurrentRow();
}

void TfrmDoctorRxAudit::previewCurrentRow()
{
    if (currentPrescription().isEmpty()) {
        // With no prescription, any preview already built is cleared.
        if (m_preview)
            m_preview->Clear();
        return;
    }
    LoadPreview(m_kbm_G0.asInteger(QStringLiteral("CBM01")),
                m_kbm_G0.asInteger(QStringLiteral("CBM06")));
}

void TfrmDoctorRxAudit::Grid1DBTableView1ColumnHeaderClick(int column, const QPoint& pos)
{
    // Only a click on the glyph changes the ticks.
    if (!Grid1DBTableView1->hitHeaderGlyph(column, pos))
        return;
    // Tag 0 ticks every shown row and becomes 1; tag 1 unticks them and becomes 0.
    const bool checked = m_checkColumnTag == 0;
    m_checkColumnTag = checked ? 1 : 0;
    Grid1DBTableView1->setHeaderGlyph(column, m_glyphImages.icon(m_checkColumnTag), checked);
    // The glyph shows the rows again, also when they refused the ticks.
    const QPointer<TfrmDoctorRxAudit> form(this);
    // The guard runs after CheckAll() even when it throws, and the QPointer skips it if the form
    // was destroyed in between.
    const auto resync = qScopeGuard([form] {
        if (form)
            form->syncCheckGlyph();
    });
    CheckAll(checked);
}

void TfrmDoctorRxAudit::CheckAll(bool checked)
{
    // Rows hidden by the doctor filter are left as they are.
    rx_audit::CheckAll(m_kbm_G0, checked, [this](int row) { return rowShown(row); });
}

bool TfrmDoctorRxAudit::rowShown(int row) const
{
    return !Grid1DBTableView1->isRowHidden(row);
}

void TfrmDoctorRxAudit::syncCheckGlyph()
{
    bool ticked = false;
    try {
        // The glyph is ticked when AllShownTicked() holds for the rows the grid shows.
        ticked = AllShownTicked(m_kbm_G0, [this](int row) { return rowShown(row); });
    } catch (...) {
        // A list without the tick column shows the glyph unticked.
    }
    m_checkColumnTag = ticked ? 1 : 0;
    const int column =
        Grid1DBTableView1->column(QStringLiteral("Grid1DBTableView1FCheck"))->index();
    Grid1DBTableView1->setHeaderGlyph(column, m_glyphImages.icon(m_checkColumnTag), ticked);
}

void TfrmDoctorRxAudit::col_GridGrid1DBTableView1Column15PropertiesButtonClick()
{
    DataGrid* grid = Grid1DBTableView1;
    // The text typed so far in the cell editor drives the search.
    const QString typed = grid->editorText();
    QWidget* focus = QApplication::focusWidget();
    // The search window is tied to the focused widget when that widget is inside the grid, and to
    // the grid otherwise.
    QObject* editor = focus && grid->isAncestorOf(focus) ? static_cast<QObject*>(focus) : grid;
    const QPointer<QObject> form(this);
    // A Hold on the refresh timer spans the whole time the search window is open.
    const AuditRefreshTimer::Hold searching(*m_refresh);
    services::TCVDataPicker& picker = services::DataPicker();
    using text::FormatArg;
    services::SearchRequest request;
    request.control = editor;
    request.script = ReasonSearch;
    request.searchText = typed;
    request.options = ReasonSearchOptions;
    request.keyText = ReasonKeyField;
    // The first query gets the typed text and the second the quoted form of the typed text with a
    // trailing %: "abc" becomes the quoted "abc%".
    request.firstValues = {FormatArg::ansiString(typed)};
    request.secondValues = {FormatArg::ansiString(text::quotedStr(typed + QLatin1Char('%')))};
    const bool picked = picker.Execute(request);
    if (!form || !picked) // the form may have closed while the search window was open
        return;
    // The text of the picked key field becomes the current row's reason.
    ApplyReason(m_kbm_G0, picker.PickedString(ReasonKeyField));
    // The cell's editor shows the reason now, not what was typed.
    if (QWidget* open = openCellEditor(*grid))
        grid->itemDelegateForColumn(grid->currentIndex().column())
            ->setEditorData(open, grid->currentIndex());
}

// ------------------------------------------------------------------------------------ the audit

void TfrmDoctorRxAudit::Action_ApprovalExecute()
{
    audit(AuditApprove);
}

void TfrmDoctorRxAudit::Action_DisapprovalExecute()
{
    audit(AuditReject);
}

void TfrmDoctorRxAudit::audit(int operation)
{
    // The outcome is declared outside the block so the Hold ends before reloadList() runs. A Sent
    // outcome reloads with the marks dropped; a build or send failure reloads with them kept.
    AuditOutcome outcome;
    {
        const AuditRefreshTimer::Hold auditing(*m_refresh);
        // The text still in a cell editor belongs to the row; a row the list
        // refuses has been told about and stops the audit.
        if (!PostPendingEdits())
            return;
        // m_saveKey is passed along with the list and the operation.
        outcome = SaveAudit(m_kbm_G0, operation, m_saveKey);
        if (outcome.kind == AuditOutcome::Kind::BuildFailed)
            ui::ShowMsgBox(QStringLiteral("提取保存文档错误：") + outcome.error, 0);
        else if (outcome.kind == AuditOutcome::Kind::SendFailed)
            ui::ShowMsgBox(QStringLiteral("保存记录错误：") + outcome.error, 0);
    }
    // Only a saved audit ends the pharmacist's ticks and reasons.
    reloadList(outcome.kind != AuditOutcome::Kind::Sent);
}

void TfrmDoctorRxAudit::Action_CloseExecute()
{
    close();
}

// ------------------------------------------------------------------------------------ reports

void TfrmDoctorRxAudit::LoadPreview(int prescriptionId, int kind)
{
    shell::TCvApplication& app = shell::CvApp();
    // The progress display and the stop on painting cover the whole load, and both are undone
    // after success or failure.
    app.ShowProgress(PreviewProgressText);
    setUpdatesEnabled(false);
    try {
        if (!m_preview) {
            // The preview is built once, as a child of the panel.
            m_preview = new services::TCVEmbReportPreview(pnlPreviewClinical);
            m_preview->setObjectName(QStringLiteral("EmbReportPreview"));
        }
        // It is added to the panel's layout only if it is not already there.
        if (pnlPreviewClinical->layout()->indexOf(m_preview) < 0) {
            pnlPreviewClinical->layout()->addWidget(m_preview);
            m_preview->show();
        }
        m_preview->Clear();
        LoadPrescriptionReport(*m_preview, RepList1, prescriptionId, kind, m_kbm_G0, m_kbm_G1);
    } catch (...) {
        // A failed load is logged quietly rather than shown, and the form carries on.
        app.WriteLogQuietly(corvelian::LogDetail, QStringLiteral("Cv.QualityControl"),
                            QStringLiteral("加载处方信息"), ErrorText(std::current_exception()));
    }
    setUpdatesEnabled(true);
    app.HideProgress();
}

void TfrmDoctorRxAudit::PrintList(int kind)
{
    // The Hold spans both posting and printing; refused edits stop the print.
    const AuditRefreshTimer::Hold printing(*m_refresh);
    if (!PostPendingEdits())
        return;
    // The list's report code is set again before each print.
    m_printReportCode = ListReportCode;
    PrintAuditList(m_kbm_G0, m_kbmReportList, *RepList1, services::PrintKind(kind),
                   m_printFormatId);
}

void TfrmDoctorRxAudit::btn5Click()
{
    // Prints with the Preview kind.
    PrintList(int(services::PrintKind::Preview));
}

void TfrmDoctorRxAudit::btn6Click()
{
    // Prints with the Print kind.
    PrintList(int(services::PrintKind::Print));
}

void TfrmDoctorRxAudit::RepList1Change()
{
    // Choosing from RepList1 prints with the Design kind.
    PrintList(int(services::PrintKind::Design));
}

void TfrmDoctorRxAudit::splPreviewAfterOpen()
{
    // Opening the panel previews the current row, which showCurrentPrescription() skipped while
    // the panel was closed.
    previewCurrentRow();
}

} // namespace cv::modules
