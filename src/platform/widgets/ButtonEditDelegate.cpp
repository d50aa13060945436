/*
 * Builds the in-cell editor for a button-edit column and sends its button to the grid. A click
 * calls DataGrid::clickEditorButton with the column's index, and Ctrl+Enter typed in the editor
 * clicks the same button, so both paths reach the grid the same way.
 */
#include "ButtonEditDelegate.h"

#include "ButtonLineEdit.h"
#include "DataGrid.h"
#include "GridColumn.h"

#include <QKeyEvent>
#include <QToolButton>

namespace cv::widgets {

QWidget* ButtonEditDelegate::makeEditor(QWidget* parent) const
{
    auto* edit = new ButtonLineEdit(parent);
    edit->setFrame(false);
    edit->button()->setAccessibleName(column().caption() + QStringLiteral("…"));
    edit->button()->setToolTip(QStringLiteral("打开检索窗口 (Ctrl+Enter)"));
    DataGrid* grid = &this->grid();
    // The index is captured by value when the editor is made, and the connection's context is the
    // grid, so the click goes straight to the grid without going through this delegate.
    const int col = column().index();
    connect(edit, &ButtonLineEdit::buttonClicked, grid,
            [grid, col] { grid->clickEditorButton(col); });
    return edit;
}

bool ButtonEditDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<ButtonLineEdit*>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (edit && enter && key->modifiers().testFlag(Qt::ControlModifier)) {
            // Returning true keeps this key from GridDelegate's filter and from the editor, so
            // only the button click results from it.
            edit->button()->click();
            return true;
        }
    }
    return GridDelegate::eventFilter(watched, event);
}

} // namespace cv::widgets
