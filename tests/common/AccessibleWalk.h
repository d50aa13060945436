// Reads a window as a screen reader does, through its accessibility tree,
// and lists what a screen-reader user would be stuck on or misled by:
// - a visible control that takes input but has no name;
// - a table column without a caption;
// - a table that reads columns a sighted user does not see (hidden ones) or
//   reads them in another order than they are shown;
// - a tick box drawn in a cell, or a button drawn over a column header,
//   that does not read as checkable.
// Table cells are read for the first row only: the rest are drawn alike.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QWidget>

namespace cv::test {

inline bool takesInput(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::PageTab:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// The columns of a table view as a sighted user sees them, left to right.
inline QList<int> shownColumns(const QTableView* view)
{
    QList<int> shown;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view->isColumnHidden(logical))
            shown << logical;
    }
    return shown;
}

inline void checkTableView(const QTableView* view, QAccessibleInterface* node,
                           QAccessibleTableInterface* table, const QString& here,
                           QStringList& faults)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QList<int> shown = shownColumns(view);
    if (table->columnCount() != shown.size()) {
        faults << here + QStringLiteral(": reads %1 columns, shows %2")
                             .arg(table->columnCount())
                             .arg(shown.size());
        return;
    }
    for (int c = 0; c < shown.size(); ++c) {
        const QString seen = model->headerData(shown[c], Qt::Horizontal).toString();
        if (table->columnDescription(c) != seen)
            faults << here + QStringLiteral(": column %1 reads \"%2\", shows \"%3\"")
                                 .arg(c)
                                 .arg(table->columnDescription(c), seen);
        if (model->rowCount() == 0 || !model->index(0, shown[c]).data(Qt::CheckStateRole).isValid())
            continue;
        QAccessibleInterface* cell = table->cellAt(0, c);
        if (!cell || !cell->state().checkable || cell->text(QAccessible::Name).trimmed().isEmpty())
            faults << here + QStringLiteral(": tick box of \"%1\" reads without name or state")
                                 .arg(seen);
    }
    const QList<QAbstractButton*> glyphs =
        view->horizontalHeader()->findChildren<QAbstractButton*>();
    for (const QAbstractButton* glyph : glyphs) {
        if (!glyph->isVisible())
            continue;
        const QPoint at = glyph->mapToGlobal(glyph->rect().center());
        QAccessibleInterface* header = node->childAt(at.x(), at.y());
        if (!header || !header->state().checkable)
            faults << here + QStringLiteral(": header button %1 reads without state")
                                 .arg(glyph->objectName());
    }
}

inline void walkAccessible(QAccessibleInterface* node, const QString& path, QStringList& faults)
{
    if (!node || node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name).trimmed();
    const QString here = path + QLatin1Char('/') +
                         (node->object() ? node->object()->objectName() : QString()) +
                         QLatin1Char('(') + QString::number(int(role), 16) + QLatin1Char(')');
    if (takesInput(role) && name.isEmpty())
        faults << here + QStringLiteral(": no name");
    if (QAccessibleTableInterface* table = node->tableInterface()) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->columnDescription(c).trimmed().isEmpty())
                faults << here + QStringLiteral(": column %1 has no caption").arg(c);
        }
        if (const auto* view = qobject_cast<const QTableView*>(node->object()))
            checkTableView(view, node, table, here, faults);
        return;
    }
    if (role == QAccessible::Tree || role == QAccessible::List)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walkAccessible(node->child(i), here, faults);
}

// The faults of a window's tree, one line each.
inline QStringList accessibilityFaults(QWidget* window)
{
    QStringList faults;
    walkAccessible(QAccessible::queryAccessibleInterface(window), QString(), faults);
    return faults;
}

} // namespace cv::test
