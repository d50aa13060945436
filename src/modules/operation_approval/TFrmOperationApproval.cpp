/*
 * The operation approval list window: it builds a toolbar, two query tabs (pending and approved,
 * each with its own date range), a sortable application list and two read-only detail grids. The
 * current tab sets the approval mode. Each query reloads the application list for the user's
 * department, using that tab's dates. The detail grids follow the focused list row through the
 * list table's afterScroll event; they are keyed by application id and mode, so an unchanged pair
 * loads nothing again. The approval button opens the modal dialog for the focused row and then
 * reloads the list, and the print actions use the format chosen in the combo.
 */
#include "TFrmOperationApproval.h"

#include "ApprovalLayout.h"
#include "ApprovalStore.h"
#include "TFrmFrmApproval.h"

#include "services/TPrintPackage.h"
#include "ui/CVUserInfo.h"
#include "ui/HandlerGuard.h"

#include "platform/widgets/BarImageCombo.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/TdxBarManager.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace cv::modules {

using namespace approval;

namespace {

struct ColumnDef {
    const char* caption;
    const char* field;
    int width;
};

// Column names are the grid's object name plus a 1-based counter; for example, grid
// "cxGrid3DBTableView1" gets "cxGrid3DBTableView1Column1" and "cxGrid3DBTableView1Column2". Every
// column is made non-editable, whatever the grid's edit triggers are.
void addColumns(widgets::DataGrid& grid, std::initializer_list<ColumnDef> columns)
{
    int n = 0;
    for (const ColumnDef& c : columns) {
        widgets::GridColumn* column =
            grid.addColumn(grid.objectName() + QStringLiteral("Column%1").arg(++n),
                           QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        column->setWidth(c.width);
        column->setEditing(false);
    }
}

void makeReadOnly(widgets::DataGrid& grid)
{
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The caption becomes the edit's accessible name, because the visible label is a separate widget.
QDateEdit* newDateEdit(const QString& name, const QString& caption, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setMinimumWidth(120);
    return edit;
}

} // namespace

// buildLayout must run before connectHandlers, because the handlers connect to the buttons, tabs,
// grid and bar actions that the layout creates; until then those pointers are null.
TFrmOperationApproval::TFrmOperationApproval(QWidget* parent) : ui::TCForm(parent)
{
    setObjectName(QStringLiteral("FrmOperationApproval"));
    setWindowTitle(QStringLiteral("围手术期审批管理"));
    resize(966, 672);
    buildLayout();
    connectHandlers();
    CompleteConstruction();
}

TFrmOperationApproval::~TFrmOperationApproval() = default;

// ---------------------------------------------------------------- layout

void TFrmOperationApproval::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar manager is created before buildToolbar, which dereferences m_bars. The toolbar it
    // adds is the first bar, which is placed at the top.
    m_bars = new widgets::TdxBarManager(this);
    m_bars->setObjectName(QStringLiteral("dxBarManager1"));
    buildToolbar();
    layout->addWidget(m_bars->bars().front());

    m_client = new QWidget(this);
    auto* client = new QVBoxLayout(m_client);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    // buildMainGrid must run before the splitter is filled, because it creates
    // cxGrid1DBTableView1.
    client->addWidget(buildQueryTabs());
    buildMainGrid();
    auto* split = new QSplitter(Qt::Vertical, m_client);
    split->setObjectName(QStringLiteral("cxSplitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(cxGrid1DBTableView1);
    split->addWidget(buildDetails());
    // The list gets 399 pixels and the details get the rest of the initial height: 672 minus the
    // tab control's fixed 63 minus 399 leaves 210.
    split->setSizes({399, 672 - 63 - 399});
    client->addWidget(split, 1);
    layout->addWidget(m_client, 1);
}

void TFrmOperationApproval::buildToolbar()
{
    widgets::TdxBarManager& bars = *m_bars;
    QToolBar* bar = bars.addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
    bar->setMovable(false);
    QMenu* menu = AddMainMenu(bars, bar);
    bars.addButton(bar, QStringLiteral("dxBarButton7"), QStringLiteral("审批"));
    QMenu* print =
        bars.addSubItem(bar, QStringLiteral("dxBarSubItem6"), QStringLiteral("手术申请单"));
    bars.addButton(print, QStringLiteral("dxBarButton10"), QStringLiteral("预览"));
    bars.addButton(print, QStringLiteral("dxBarButton11"), QStringLiteral("打印"));
    bars.addButton(print, QStringLiteral("dxBarButton12"), QStringLiteral("设计"));
    // The format combo sits inside the print submenu; FormShow fills it and selects the format
    // answered there.
    RecipeList =
        bars.addImageCombo(print, QStringLiteral("RecipeList"), QStringLiteral("格式"), 100);
    AddCloseButton(bars, bar, menu);
}

QWidget* TFrmOperationApproval::buildQueryTab(const QString& name, QDateEdit*& from, QDateEdit*& to,
                                              QPushButton*& query, const QString& buttonName,
                                              int firstDateNumber)
{
    auto* tab = new QWidget;
    tab->setObjectName(name);
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(8, 4, 8, 4);
    auto* fromLabel = new QLabel(QStringLiteral("查询时间 从"), tab);
    // The first tab passes 1 and gets cxDateEdit1 and cxDateEdit2; the second passes 3 and gets
    // cxDateEdit3 and cxDateEdit4. Each label is the buddy of its edit, and the label's text
    // becomes the edit's accessible name.
    from = newDateEdit(QStringLiteral("cxDateEdit%1").arg(firstDateNumber), fromLabel->text(), tab);
    fromLabel->setBuddy(from);
    auto* toLabel = new QLabel(QStringLiteral("至"), tab);
    to = newDateEdit(QStringLiteral("cxDateEdit%1").arg(firstDateNumber + 1), toLabel->text(), tab);
    toLabel->setBuddy(to);
    query = new QPushButton(QStringLiteral("查询"), tab);
    query->setObjectName(buttonName);
    query->setAccessibleName(query->text());
    query->setAutoDefault(false);
    row->addWidget(fromLabel);
    row->addWidget(from);
    row->addWidget(toLabel);
    row->addWidget(to);
    row->addSpacing(12);
    row->addWidget(query);
    row->addStretch(1);
    return tab;
}

QWidget* TFrmOperationApproval::buildQueryTabs()
{
    cxPageControl1 = new QTabWidget(m_client);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setAccessibleName(QStringLiteral("查询"));
    // This fixed height is also subtracted when the splitter sizes are set.
    cxPageControl1->setFixedHeight(63);
    // Tab 0 is the pending query and tab 1 the approved one; cxPageControl1Click maps the tab
    // index to the mode by this order.
    cxPageControl1->addTab(buildQueryTab(QStringLiteral("cxTabSheet1"), cxDateEdit1, cxDateEdit2,
                                         cxButton1, QStringLiteral("cxButton1"), 1),
                           QStringLiteral("待审批"));
    cxPageControl1->addTab(buildQueryTab(QStringLiteral("cxTabSheet2"), cxDateEdit3, cxDateEdit4,
                                         cxButton2, QStringLiteral("cxButton2"), 3),
                           QStringLiteral("已审批"));
    return cxPageControl1;
}

void TFrmOperationApproval::buildMainGrid()
{
    cxGrid1DBTableView1 =
        NewGrid(QStringLiteral("cxGrid1DBTableView1"), QStringLiteral("手术申请"), m_client);
    widgets::DataGrid& grid = *cxGrid1DBTableView1;
    addColumns(grid, {{"来源", "VAF04", 71},
                      {"姓名", "VAA05", 55},
                      {"住院号", "VAA04", 76},
                      {"床号", "BCQ04B", 58},
                      {"性别", "ABW01", 67},
                      {"申请科室", "BCK03C", 84},
                      {"申请人", "BCE03A", 83},
                      {"申请时间", "VAF14", 151},
                      {"拟施手术", "VAF22", 233},
                      {"医师嘱托", "VAF23", 178},
                      {"是否紧急", "VAF35", 101}});
    // The stored codes 1 and 2 are shown as captions. The urgent column is a check box over the
    // values 1 and 0.
    grid.column(0)->setImageCombo({{1, QStringLiteral("门诊")}, {2, QStringLiteral("住院")}});
    grid.column(4)->setImageCombo({{1, QStringLiteral("男")}, {2, QStringLiteral("女")}});
    grid.column(10)->setCheckBox(1, 0);
    for (int i = 0; i < grid.columnCount(); ++i)
        grid.column(i)->setHeaderAlignment(
            Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    makeReadOnly(grid);
    grid.setTable(kbmOperationApproval);
    FitColumnsOnLoad(grid);
    // The list sorts by a click on any header (the detail grids do not);
    // nothing is sorted until the user asks.
    grid.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid.setSortingEnabled(true);
}

QWidget* TFrmOperationApproval::buildDetails()
{
    auto* split = new QSplitter(Qt::Horizontal, m_client);
    split->setObjectName(QStringLiteral("cxSplitter2"));
    split->setChildrenCollapsible(false);

    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(
        NewCaptionBar(QStringLiteral("cxLabel1"), QStringLiteral("手术申请单"), 40, left));
    m_itemsGrid =
        NewGrid(QStringLiteral("cxGrid2DBTableView1"), QStringLiteral("手术申请单"), left);
    addColumns(*m_itemsGrid,
               {{"分类", "ACE01", 104}, {"项目", "BCE02", 109}, {"值", "BCE03", 139}});
    // The category column shows its caption through a lookup into kbmitem, which LoadCategories
    // fills in FormShow.
    m_itemsGrid->column(0)->setLookup(CategoryLookup(kbmitem, true));
    makeReadOnly(*m_itemsGrid);
    // The items grid is bound to kbmAdditionalOperation, which LoadApplicationItems fills; the
    // operations grid below is bound to kbmOperationApply, which LoadOperations fills.
    m_itemsGrid->setTable(kbmAdditionalOperation);
    FitColumnsOnLoad(*m_itemsGrid);
    leftLayout->addWidget(m_itemsGrid, 1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(
        NewCaptionBar(QStringLiteral("cxLabel2"), QStringLiteral("附加手术及麻醉"), 40, right));
    m_operationsGrid =
        NewGrid(QStringLiteral("cxGrid3DBTableView1"), QStringLiteral("附加手术及麻醉"), right);
    addColumns(*m_operationsGrid, {{"手术名称", "VAF22", 142}, {"执行科室", "BCK03B", 151}});
    makeReadOnly(*m_operationsGrid);
    m_operationsGrid->setTable(kbmOperationApply);
    FitColumnsOnLoad(*m_operationsGrid);
    rightLayout->addWidget(m_operationsGrid, 1);

    split->addWidget(left);
    split->addWidget(right);
    // The items side gets 528 of the form's 966 pixels of width, which leaves 438 for the
    // operations.
    split->setSizes({528, 966 - 528});
    return split;
}

void TFrmOperationApproval::connectHandlers()
{
    using ui::ConnectHandler;
    ConnectHandler(cxButton1, &QPushButton::clicked, this, [this](bool) { cxButton1Click(); });
    ConnectHandler(cxButton2, &QPushButton::clicked, this, [this](bool) { cxButton2Click(); });
    // The mode follows the current tab however it changes (mouse, keyboard,
    // a screen reader); a click on the current tab or beside the tabs queries
    // again.
    ConnectHandler(cxPageControl1, &QTabWidget::currentChanged, this,
                   [this](int tab) { cxPageControl1Click(tab); });
    ConnectHandler(cxPageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int tab) {
        // currentChanged fires only when the index changes. A click on the tab that is already
        // current, or beside the tabs (index -1), is handled here instead. A click on another tab
        // is left to currentChanged, so it queries only once.
        if (tab < 0 || tab == cxPageControl1->currentIndex())
            cxPageControl1Click(tab);
    });
    // The details are those of the focused application, however it became focused.
    kbmOperationApproval.events().afterScroll = [this](MemTable&) {
        // Every move of the list's cursor, whether by a reload, a sort or the keyboard, ends in
        // followFocusedApplication.
        ui::RunHandler(this, [this] { followFocusedApplication(); });
    };
    // A cell click resets the remembered key first, so clicking the same row again reloads its
    // details.
    ConnectHandler(cxGrid1DBTableView1, &widgets::DataGrid::cellClicked, this,
                   [this](int, int, Qt::MouseButton) { cxGrid1DBTableView1CellClick(); });
    const std::pair<const char*, void (TFrmOperationApproval::*)()> actions[] = {
        {"dxBarButton7", &TFrmOperationApproval::dxBarButton7Click},
        {"dxBarButton10", &TFrmOperationApproval::dxBarButton10Click},
        {"dxBarButton11", &TFrmOperationApproval::dxBarButton11Click},
        {"dxBarButton12", &TFrmOperationApproval::dxBarButton12Click},
        {"Btn_Close", &TFrmOperationApproval::Btn_CloseClick},
    };
    // Each action is looked up by the object name given to it in buildToolbar and calls its member
    // handler.
    for (const auto& [name, handler] : actions)
        ConnectHandler(m_bars->action(QString::fromLatin1(name)), &QAction::triggered, this,
                       [this, handler](bool) { (this->*handler)(); });
}

// ---------------------------------------------------------------- events

// The window closes with "关闭" only.
void TFrmOperationApproval::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed so that it cannot close the form; every other key goes to the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ui::TCForm::keyPressEvent(event);
}

void TFrmOperationApproval::FormShow()
{
    // Both ranges run from three days back to today; for example, on the 10th the ranges are the
    // 7th to the 10th.
    const QDate today = QDate::currentDate();
    for (QDateEdit* from : {cxDateEdit1, cxDateEdit3})
        from->setDate(today.addDays(-3));
    for (QDateEdit* to : {cxDateEdit2, cxDateEdit4})
        to->setDate(today);
    ApprovalMode() = ModePending;
    {
        // The blocker keeps currentChanged from running a query as well, so the pending list is
        // loaded only once, by cxButton1Click.
        const QSignalBlocker quiet(cxPageControl1); // the pending list is queried next
        cxPageControl1->setCurrentIndex(0);
    }
    cxButton1Click();
    LoadCategories();
    // FillFormatList answers a format id, which is kept and selected in the combo.
    m_printFormatId = services::PrintPackage().FillFormatList(RecipeList, ApplicationReportCode);
    RecipeList->setEditValue(m_printFormatId);
}

void TFrmOperationApproval::cxButton1Click()
{
    // The button does not set the mode; LoadApplications reads the mode the current tab set.
    LoadApplications();
}

void TFrmOperationApproval::cxButton2Click()
{
    LoadApplications();
}

// A click on a tab (or beside them) queries the tab that is then active.
void TFrmOperationApproval::cxPageControl1Click(int tab)
{
    // A click beside the tabs arrives as -1 and queries the current tab.
    if (tab < 0)
        tab = cxPageControl1->currentIndex();
    if (tab == 0) {
        ApprovalMode() = ModePending;
        cxButton1Click();
    } else {
        ApprovalMode() = ModeApproved;
        cxButton2Click();
    }
}

void TFrmOperationApproval::cxGrid1DBTableView1CellClick()
{
    m_detailsOf.reset(); // a click shows the application's details as they are now
    followFocusedApplication();
}

// The bottom grids show the items and operations of the focused application
// (in the list's mode); with no application focused they are empty.
void TFrmOperationApproval::followFocusedApplication()
{
    // The key pairs the focused row's VAF01 with the mode, or 0 when no row is focused. For
    // example, scrolling back onto application 57 while in pending mode matches {57, 1} and loads
    // nothing. An emptied m_detailsOf never matches, so it forces a load.
    const bool onRow = hasFocusedApplication();
    const DetailsOf wanted{onRow ? kbmOperationApproval.asInteger(QStringLiteral("VAF01")) : 0,
                           ApprovalMode()};
    if (m_detailsOf == wanted)
        return;
    m_detailsOf = wanted;
    // With no application focused, both detail tables are closed rather than reloaded.
    if (!onRow) {
        kbmAdditionalOperation.close();
        kbmOperationApply.close();
        return;
    }
    LoadApplicationItems(wanted.application);
    LoadOperations(wanted.application);
}

void TFrmOperationApproval::dxBarButton7Click()
{
    if (!hasFocusedApplication())
        return;
    // ShowApproval runs a nested modal loop, and the QPointer becomes null if this form is
    // destroyed in the meantime.
    const QPointer<QObject> form(this);
    // The dialog gets the list's mode along with the id of the focused application.
    ShowApproval(kbmOperationApproval.asInteger(QStringLiteral("VAF01")), ApprovalMode());
    if (form) // the list may have been closed while the dialog was open
        LoadApplications();
}

void TFrmOperationApproval::dxBarButton10Click()
{
    PrintApplication(PrintKind::Preview);
}

void TFrmOperationApproval::dxBarButton11Click()
{
    PrintApplication(PrintKind::Print);
}

void TFrmOperationApproval::dxBarButton12Click()
{
    PrintApplication(PrintKind::Design);
}

void TFrmOperationApproval::Btn_CloseClick()
{
    close();
}

// ---------------------------------------------------------------- work

void TFrmOperationApproval::LoadApplications()
{
    m_detailsOf.reset(); // the details follow the reloaded list's focused row
    const int mode = ApprovalMode();
    const bool approved = mode == ModeApproved;
    // Approved mode reads the second tab's dates (cxDateEdit3 and cxDateEdit4); any other mode
    // reads the first tab's.
    const QDate from = (approved ? cxDateEdit3 : cxDateEdit1)->date();
    const QDate to = (approved ? cxDateEdit4 : cxDateEdit2)->date();
    approval::LoadApplications(kbmOperationApproval, mode, ui::CVUserInfo::DeptId(), from, to);
    // A reloaded list keeps the order the user chose.
    const QHeaderView* header = cxGrid1DBTableView1->horizontalHeader();
    // A section of -1 means the user has chosen no sort, which is how buildMainGrid starts the
    // header. Otherwise the reloaded rows are sorted by the same column and order.
    if (header->sortIndicatorSection() >= 0)
        cxGrid1DBTableView1->sortByColumn(header->sortIndicatorSection(),
                                          header->sortIndicatorOrder());
}

void TFrmOperationApproval::LoadApplicationItems(int applicationId)
{
    approval::LoadApplicationItems(kbmAdditionalOperation, ApprovalMode(), applicationId);
}

void TFrmOperationApproval::LoadOperations(int applicationId)
{
    approval::LoadOperations(kbmOperationApply, ApprovalMode(), applicationId);
}

void TFrmOperationApproval::LoadCategories()
{
    approval::LoadCategories(kbmitem);
}

bool TFrmOperationApproval::hasFocusedApplication() const
{
    const MemTable& list = kbmOperationApproval;
    // A row counts only when the table is open, a record is current, the VAF01 column exists and
    // its value is not null.
    return list.active() && list.recNo() > 0 && list.fieldIndex(QStringLiteral("VAF01")) >= 0 &&
           !list.isNull(QStringLiteral("VAF01"));
}

void TFrmOperationApproval::PrintApplication(PrintKind kind)
{
    // The chosen format is stored before the focus check, so PrintFormatId follows the combo even
    // when nothing is printed.
    m_printFormatId = ChosenFormat(RecipeList->editValue());
    if (!hasFocusedApplication())
        return;
    // The application id is passed as VAF01's string value.
    approval::PrintApplication(kind, m_printFormatId,
                               kbmOperationApproval.asString(QStringLiteral("VAF01")));
}

} // namespace cv::modules
