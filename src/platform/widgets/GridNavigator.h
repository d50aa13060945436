// The navigator bar of a DataGrid: first, prior, next and last row, a new
// row, and posting or cancelling the row being edited, on the grid's bound
// table. Each button's caption is its accessible name. There is no delete
// button: forms delete through their own actions. Errors of the table come
// out as the grid's dataError(), as the grid's own edits do.
#pragma once

#include <QWidget>

class QToolButton;

namespace cv::widgets {

class DataGrid;

class GridNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Append, Post, Cancel };

    // The grid must have its table and outlive the navigator.
    explicit GridNavigator(DataGrid& grid, QWidget* parent = nullptr);

    QToolButton* button(Button which) const;
    // New rows from the navigator and from the grid's keys.
    void setAppendAllowed(bool on);

private:
    QToolButton* addButton(Button which, const QString& caption, const QString& hint);
    void run(Button which);

    DataGrid& m_grid;
    QToolButton* m_buttons[7] = {};
};

} // namespace cv::widgets
