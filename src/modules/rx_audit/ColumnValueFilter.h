// The filter drop-down of one grid column: a button at the right of the
// column's header, shown while the mouse is over that header or while a
// filter is chosen, lists the values the column holds; choosing one shows
// only the rows holding it, "(全部)" shows every row again. Only the grid hides
// rows: the table and its own filter are untouched, and the choice holds
// across reloads of the table.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

class QToolButton;

namespace cv::widgets {
class DataGrid;
}

namespace cv::modules::rx_audit {

class ColumnValueFilter : public QObject {
    Q_OBJECT
public:
    static inline const QString AllRows = QStringLiteral("(全部)");

    ColumnValueFilter(widgets::DataGrid& grid, int column);

    QToolButton* button() const { return m_button; }
    // The shown value's text; empty: every row.
    const QString& value() const { return m_value; }
    void setValue(const QString& value);
    // The texts the column holds, sorted, as the drop-down lists them.
    QStringList values() const;

signals:
    // Other rows are shown now.
    void valueChanged(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu();
    void apply();
    void place();
    QString textAt(int row) const;
    bool wanted() const;

    widgets::DataGrid& m_grid;
    int m_column;
    QToolButton* m_button = nullptr;
    QString m_value;
    bool m_hovered = false;
};

} // namespace cv::modules::rx_audit
