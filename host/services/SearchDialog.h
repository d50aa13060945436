// The common search window: a search box over a grid of the search's rows.
// Typing re-runs the search once the typing pauses; Enter (in the box or the
// grid) or a double click picks the current row (of the text as typed: a
// search still waiting for the pause runs first); Escape cancels. Up and Down
// in the box move through the grid so that the keyboard never has to leave
// the box. A search fetches at most a page of rows; when there are more, "更多"
// (or scrolling to the grid's end) fetches the next page.
#pragma once

#include "SearchDefinition.h"

#include "host/HostState.h"

#include <QDialog>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace cv::host {

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the search's statement for a search text and answers at most
    // maxRows of its rows; throws cv::Exception.
    using Runner = std::function<QueryResult(const QString& searchText, int maxRows)>;

    static constexpr int kPageRows = 200;
    static constexpr int kTypingPauseMs = 300;

    SearchDialog(SearchDefinition definition, Runner runner, QWidget* parent = nullptr);

    // Sets the box's text and searches at once.
    void setSearchText(const QString& text);
    QString searchText() const;

    int rowCount() const { return int(m_result.rows.size()); }
    int currentRow() const;
    void setCurrentRow(int row);
    // The result's column names and the values of the current row (empty when
    // there is none).
    const QStringList& columns() const { return m_result.columns; }
    std::vector<QVariant> currentValues() const;
    // The message of the last failed search; empty after a search that ran.
    const QString& errorText() const { return m_errorText; }
    // Whether the search has rows beyond those fetched.
    bool hasMoreRows() const { return m_moreRows; }
    // Whether typed text waits for the typing to pause before it is searched.
    bool searchPending() const { return m_typing.isActive(); }

    QLineEdit* searchEdit() const { return m_edit; }
    QTableView* grid() const { return m_grid; }
    QPushButton* moreButton() const { return m_more; }

public slots:
    // Accepts when there is a current row.
    void pick();
    // Fetches the next page of rows, keeping the current row.
    void fetchMore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void refresh();
    void runPendingSearch();
    void fillModel();
    void showStatus();

    SearchDefinition m_definition;
    Runner m_runner;
    QueryResult m_result;
    QString m_errorText;
    int m_rowLimit = kPageRows;
    bool m_moreRows = false;
    QTimer m_typing;
    QStandardItemModel m_model;
    QLineEdit* m_edit = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_more = nullptr;
};

} // namespace cv::host
