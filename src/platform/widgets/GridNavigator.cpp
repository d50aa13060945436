/*
 * A navigator bar of tool buttons that move the grid's table cursor, start a new row, or post or
 * cancel the row being edited. Each button is made once in the constructor, stored by its Button
 * value and wired to run(). run() sends moves and new rows to the grid's MemTableModel, sends post
 * to the grid, and sends cancel to both. Every click hands the keyboard focus back to the grid.
 */
#include "GridNavigator.h"

#include "DataGrid.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace cv::widgets {

GridNavigator::GridNavigator(DataGrid& grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The order of these calls sets the buttons' order from left to right; the stretch after them
    // keeps the buttons packed at the left.
    addButton(Button::First, QStringLiteral("首条"), QStringLiteral("第一条记录"));
    addButton(Button::Prior, QStringLiteral("上一条"), QStringLiteral("前一条记录"));
    addButton(Button::Next, QStringLiteral("下一条"), QStringLiteral("后一条记录"));
    addButton(Button::Last, QStringLiteral("末条"), QStringLiteral("最后一条记录"));
    addButton(Button::Append, QStringLiteral("新增"), QStringLiteral("插入记录"));
    addButton(Button::Post, QStringLiteral("确认"), QStringLiteral("提交编辑"));
    addButton(Button::Cancel, QStringLiteral("取消"), QStringLiteral("取消编辑"));
    layout->addStretch(1);
    // Reads the grid's current setting and writes it back, so the Append button starts enabled or
    // disabled to match the grid.
    setAppendAllowed(grid.appendAllowed());
}

QToolButton* GridNavigator::addButton(Button which, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(caption);
    button->setAutoRaise(true);
    // The buttons never take focus, so a click leaves an open cell editor or the grid focused;
    // run() sets the focus on the grid again afterwards.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, which] { run(which); });
    layout()->addWidget(button);
    // Button values run from 0 to 6, matching the seven slots of m_buttons.
    m_buttons[int(which)] = button;
    return button;
}

QToolButton* GridNavigator::button(Button which) const
{
    return m_buttons[int(which)];
}

void GridNavigator::setAppendAllowed(bool on)
{
    m_grid.setAppendAllowed(on);
    button(Button::Append)->setEnabled(on);
}

void GridNavigator::run(Button which)
{
    MemTableModel* model = m_grid.dataModel();
    // There is nothing to move on without a model or an open table.
    if (!model || !model->table().active())
        return;
    const int rows = model->rowCount();
    const int current = model->currentRow();
    switch (which) {
    case Button::First:
        model->setCurrentRow(0);
        break;
    case Button::Prior:
        // From row 0, or with no cursor (-1), Prior stays on or goes to row 0.
        model->setCurrentRow(std::max(current - 1, 0));
        break;
    case Button::Next:
        // On an empty table rows - 1 is -1, which setCurrentRow refuses, so Next, First and Last
        // do nothing there.
        model->setCurrentRow(std::min(current + 1, rows - 1));
        break;
    case Button::Last:
        model->setCurrentRow(rows - 1);
        break;
    case Button::Append:
        if (m_grid.appendAllowed())
            model->appendRecord();
        break;
    case Button::Post:
        m_grid.post();
        break;
    case Button::Cancel:
        // The grid's editor is discarded before the table cancels the row.
        m_grid.discardEditor();
        model->cancel();
        break;
    }
    m_grid.setFocus();
}

} // namespace cv::widgets
