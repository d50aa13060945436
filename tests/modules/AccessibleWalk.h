// Reads a window as a screen reader does, through its accessibility tree,
// and lists what a screen-reader user would be stuck on: a visible control
// that takes input but has no name. Table cells are not walked (a grid's
// cells take their names from its columns); the columns are.
#pragma once

#include <QAccessible>
#include <QStringList>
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
