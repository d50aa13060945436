/*
 * Puts a small drop-down button on one column's header and uses it to hide the grid rows whose
 * text in that column differs from a chosen value. The button lives on the header viewport.
 * place() moves or hides it whenever the section moves, resizes or scrolls, or the hover state
 * changes, and the event filter sets that hover state from mouse moves over the header. showMenu()
 * lists the column's distinct texts and hands the choice to setValue(), which stores it, places
 * the button again, updates the tooltip and runs apply() over every row. While a value is set,
 * model resets and inserted rows run apply() again.
 */
#include "ColumnValueFilter.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace cv::modules::rx_audit {

// The grid is the QObject parent, so the filter and its connections go away with the grid.
ColumnValueFilter::ColumnValueFilter(widgets::DataGrid& grid, int column)
    : QObject(&grid), m_grid(grid), m_column(column)
{
    QHeaderView* header = grid.horizontalHeader();
    // As a child of the header viewport, the button shares the coordinates that
    // sectionViewportPosition() returns, so place() can position it directly.
    m_button = new QToolButton(header->viewport());
    m_button->setArrowType(Qt::DownArrow);
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    const QString caption = grid.column(column) ? grid.column(column)->caption() : QString();
    // When the grid has no GridColumn for the index, the name ends with the column number instead
    // of the column's object name.
    m_button->setObjectName(QStringLiteral("filter") + (grid.column(column)
                                                            ? grid.column(column)->objectName()
                                                            : QString::number(column)));
    m_button->setAccessibleName(caption);
    m_button->setToolTip(caption);
    connect(m_button, &QToolButton::clicked, this, &ColumnValueFilter::showMenu);
    // Mouse tracking makes the viewport send MouseMove with no button held, which the hover test
    // needs.
    header->viewport()->setMouseTracking(true);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, &ColumnValueFilter::place);
    connect(header, &QHeaderView::geometriesChanged, this, &ColumnValueFilter::place);
    // Each of these can shift the section's position or size in the viewport, so the button is
    // placed again.
    connect(grid.horizontalScrollBar(), &QScrollBar::valueChanged, this, &ColumnValueFilter::place);
    place();
}

QString ColumnValueFilter::textAt(int row) const
{
    const QAbstractItemModel* model = m_grid.model();
    // Reads the display data as text; with no model, every row reads as an empty string.
    return model ? model->index(row, m_column).data().toString() : QString();
}

QStringList ColumnValueFilter::values() const
{
    // The set drops repeated texts and the sort orders the rest by QString comparison: cells "B",
    // "A", "B" are listed as "A", "B".
    QSet<QString> seen;
    const QAbstractItemModel* model = m_grid.model();
    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        seen.insert(textAt(row));
    QStringList sorted(seen.begin(), seen.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void ColumnValueFilter::showMenu()
{
    QMenu menu(m_button);
    // setValue() takes this empty data as showing every row.
    menu.addAction(AllRows)->setData(QString());
    for (const QString& text : values())
        menu.addAction(text.isEmpty() ? QStringLiteral("(空)") : text)->setData(text);
    // exec() blocks until the menu closes and returns null when the menu is dismissed, which
    // leaves the value unchanged.
    const QAction* chosen = menu.exec(m_button->mapToGlobal(QPoint(0, m_button->height())));
    if (chosen)
        setValue(chosen->data().toString());
}

void ColumnValueFilter::setValue(const QString& value)
{
    // Choosing the current value again neither applies it again nor emits valueChanged.
    if (value == m_value)
        return;
    m_value = value;
    // wanted() reads m_value, so a chosen value keeps the button visible after the mouse leaves
    // the header.
    place();
    m_button->setToolTip(value.isEmpty()
                             ? m_button->accessibleName()
                             : m_button->accessibleName() + QStringLiteral(" = ") + value);
    // The grid tells of new rows through its model; the choice applies to them too.
    if (QAbstractItemModel* model = m_grid.model()) {
        // Every connection from the model to this filter is dropped first, so repeated choices do
        // not stack duplicate connections; an empty value reconnects nothing.
        disconnect(model, nullptr, this, nullptr);
        if (!value.isEmpty()) {
            connect(model, &QAbstractItemModel::modelReset, this, &ColumnValueFilter::apply);
            connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnValueFilter::apply);
        }
    }
    apply();
    emit valueChanged(m_value);
}

void ColumnValueFilter::apply()
{
    const QAbstractItemModel* model = m_grid.model();
    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        m_grid.setRowHidden(row, !m_value.isEmpty() && textAt(row) != m_value);
}

bool ColumnValueFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        const QHeaderView* header = m_grid.horizontalHeader();
        const QPoint at = header->viewport()->mapFromGlobal(QCursor::pos());
        // A move counts as over when the pointer's section is this column; a Leave counts as over
        // only when the cursor sits on the button.
        const bool over =
            event->type() == QEvent::MouseMove
                ? header->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) ==
                      m_column
                : m_button->geometry().contains(at);
        // Placing only on a change avoids setting the button's geometry on every mouse move.
        if (over != m_hovered) {
            m_hovered = over;
            place();
        }
    }
    // The event is never consumed, so the header still receives it.
    return QObject::eventFilter(watched, event);
}

bool ColumnValueFilter::wanted() const
{
    return m_hovered || !m_value.isEmpty() || m_button->isDown();
}

void ColumnValueFilter::place()
{
    const QHeaderView* header = m_grid.horizontalHeader();
    const int x = header->sectionViewportPosition(m_column);
    const int size = header->sectionSize(m_column);
    // The button is hidden for a hidden or zero-width section, or when wanted() is false.
    if (header->isSectionHidden(m_column) || size <= 0 || !wanted()) {
        m_button->hide();
        return;
    }
    // The side is 16 at most, and less on short headers: a header 18 high gives 14.
    const int side = std::min(16, header->height() - 4);
    // The button sits 2 px inside the section's right edge, centred vertically: a section at 100,
    // 80 wide, with side 16 and header height 24, gives (162, 4, 16, 16).
    m_button->setGeometry(x + size - side - 2, (header->height() - side) / 2, side, side);
    m_button->show();
}

} // namespace cv::modules::rx_audit
