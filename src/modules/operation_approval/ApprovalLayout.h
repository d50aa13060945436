// Layout pieces both perioperative approval windows share: the "菜单 " menu
// with the "关闭" item, caption bars above grids, the grids' font.
#pragma once

#include <QFont>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QWidget;

namespace cv {
class MemTable;
}

namespace cv::widgets {
struct LookupSource;
class DataGrid;
class TdxBarManager;
} // namespace cv::widgets

namespace cv::modules::approval {

// "宋体" 12 pt, GB2312 character set.
QFont GridFont();

// The sub-menu "菜单 " on the bar: "基本操作" and "辅助操作" (empty), "帮助"
// with "帮助" (F1) and "关于" (no action), a separator; "关闭" is added by
// AddCloseButton.
QMenu* AddMainMenu(widgets::TdxBarManager& manager, QToolBar* bar);
// "关闭" (Btn_Close, Ctrl+Y) on the bar and at the end of the menu.
QAction* AddCloseButton(widgets::TdxBarManager& manager, QToolBar* bar, QMenu* menu);

// A caption bar of a panel above its grid.
QLabel* NewCaptionBar(const QString& name, const QString& text, int height, QWidget* parent);

// A grid of these windows: its font, rows chosen whole, no sorting.
widgets::DataGrid* NewGrid(const QString& name, const QString& caption, QWidget* parent);

// After every load of its table the grid widens a column whose values or
// caption need more room than its design width (up to twice that width).
void FitColumnsOnLoad(widgets::DataGrid& grid);

// The "分类" column's lookup: the name (ACE02) of the category code (ACE01).
widgets::LookupSource CategoryLookup(MemTable& categories, bool listHeader);

} // namespace cv::modules::approval
