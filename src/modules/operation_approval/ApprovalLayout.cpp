/*
 * Shared layout helpers for the approval windows: a CJK grid font, the main menu with its help
 * items, the close button, bold caption bars and grids with fixed behaviour. They also cover
 * column widths that follow each load and the category lookup source. Callers create the menu
 * first, since AddCloseButton adds the close action to it.
 */
#include "ApprovalLayout.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupSource.h"
#include "platform/widgets/TdxBarManager.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

namespace cv::modules::approval {

QFont GridFont()
{
    QFont font(QStringLiteral("宋体"), 12);
    // Where 宋体 is not installed, a CJK face of the system stands in.
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    return font;
}

QMenu* AddMainMenu(widgets::TdxBarManager& manager, QToolBar* bar)
{
    QMenu* menu = manager.addSubItem(bar, QStringLiteral("dxBarSubItem3"), QStringLiteral("菜单 "));
    manager.addSubItem(menu, QStringLiteral("dxBarSubItem1"), QStringLiteral("基本操作"));
    manager.addSubItem(menu, QStringLiteral("dxBarSubItem2"), QStringLiteral("辅助操作"));
    QMenu* help = manager.addSubItem(menu, QStringLiteral("dxBarSubItem4"), QStringLiteral("帮助"));
    manager.addButton(help, QStringLiteral("dxBarButton1"), QStringLiteral("帮助"), -1,
                      QKeySequence(Qt::Key_F1));
    manager.addButton(help, QStringLiteral("dxBarButton2"), QStringLiteral("关于"));
    manager.addSeparator(menu);
    // Returned so AddCloseButton can put the close action into it.
    return menu;
}

QAction* AddCloseButton(widgets::TdxBarManager& manager, QToolBar* bar, QMenu* menu)
{
    // A close action without a glyph, with Ctrl+Y, shared by the bar and the menu.
    QAction* close = manager.addButton(bar, QStringLiteral("Btn_Close"), QStringLiteral("关闭"), -1,
                                       QKeySequence(Qt::CTRL | Qt::Key_Y));
    menu->addAction(close);
    return close;
}

QLabel* NewCaptionBar(const QString& name, const QString& text, int height, QWidget* parent)
{
    auto* bar = new QLabel(text, parent);
    bar->setObjectName(name);
    bar->setAccessibleName(text);
    bar->setFixedHeight(height);
    bar->setIndent(8);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);
    return bar;
}

widgets::DataGrid* NewGrid(const QString& name, const QString& caption, QWidget* parent)
{
    auto* grid = new widgets::DataGrid(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    grid->setFont(GridFont());
    grid->setSortingEnabled(false);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    return grid;
}

void FitColumnsOnLoad(widgets::DataGrid& grid)
{
    // On each model reset, a visible column with a positive width grows toward the wider of its
    // content and header hints. The result is clamped between the current width and twice that
    // width. For example, at 80 px a wanted 200 gives 160, and a wanted 50 keeps 80. The lower
    // bound is the current width, so columns never narrow.
    QObject::connect(grid.model(), &QAbstractItemModel::modelReset, &grid, [&grid] {
        for (int i = 0; i < grid.columnCount(); ++i) {
            const widgets::GridColumn* column = grid.column(i);
            if (!column->isVisible() || column->width() <= 0)
                continue;
            const QAbstractItemView& view = grid; // the hint is public there
            const int wanted =
                std::max(view.sizeHintForColumn(i), grid.horizontalHeader()->sectionSizeHint(i));
            grid.setColumnWidth(i, std::clamp(wanted, column->width(), 2 * column->width()));
        }
    });
}

// Keys on ACE01 and lists ACE02; listHeader decides whether the drop-down shows a header.
widgets::LookupSource CategoryLookup(MemTable& categories, bool listHeader)
{
    widgets::LookupSource source;
    source.table = &categories;
    source.keyField = QStringLiteral("ACE01");
    source.listField = QStringLiteral("ACE02");
    source.showHeader = listHeader;
    return source;
}

} // namespace cv::modules::approval
