/*
 * Runs a search window over a caller-supplied runner: each edit of the box restarts a single-shot
 * timer, and when it fires refresh() asks the runner for one row more than m_rowLimit, trims the
 * surplus, rebuilds the model and updates the status line. m_result, m_rowLimit and m_moreRows are
 * the state every step reads; the grid only shows formatted copies of m_result. fetchMore() raises
 * the limit by a page and re-runs the whole search rather than appending. pick() and the arrow
 * keys first flush a search still waiting on the timer, so they always act on the text as typed.
 */
#include "SearchDialog.h"

#include "platform/abi/Exception.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace cv::host {

namespace {

// Formats one value for display: null becomes empty, date-times keep minutes, doubles keep two
// decimals (3.14159 shows "3.14"), and anything else uses QVariant's text.
QString cellText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 2);
    return value.toString();
}

// Linear, case-insensitive search where the first match wins, so "Code" finds a result column
// named "CODE"; -1 when no column matches.
int columnOf(const QStringList& columns, const QString& field)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

SearchDialog::SearchDialog(SearchDefinition definition, Runner runner, QWidget* parent)
    : QDialog(parent), m_definition(std::move(definition)), m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("SearchDialog"));
    setWindowTitle(QStringLiteral("检索 - %1").arg(m_definition.name));
    resize(640, 420);
    // Every textChanged restarts this timer, so refresh() runs only after kTypingPauseMs with no
    // keystroke.
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, [this] { refresh(); });
    buildLayout();
}

void SearchDialog::buildLayout()
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setPlaceholderText(QStringLiteral("输入编码、名称或拼音首字母"));
    m_edit->setAccessibleName(QStringLiteral("检索内容"));
    m_edit->setAccessibleDescription(m_edit->placeholderText());
    // Routes the box's key presses through eventFilter so Up and Down can move the grid.
    m_edit->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("检索内容(&S)"), this);
    // The buddy lets the label's mnemonic move focus into the box.
    label->setBuddy(m_edit);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("resultGrid"));
    m_grid->setAccessibleName(QStringLiteral("检索结果"));
    m_grid->setModel(&m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_more = new QPushButton(QStringLiteral("更多"), this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    m_more->setAccessibleName(m_more->text());
    // Without this, Enter in the box could press "更多" instead of reaching returnPressed.
    m_more->setAutoDefault(false);
    // Stays hidden until showStatus finds more rows.
    m_more->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_more);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter belongs to the box and the grid, not to a default button.
    for (QAbstractButton* b : buttons->buttons())
        static_cast<QPushButton*>(b)->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(label);
    searchRow->addWidget(m_edit, 1);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(statusRow);
    layout->addWidget(buttons);
    // A new text starts again from the first page once the typing pauses.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        m_rowLimit = kPageRows;
        m_typing.start();
    });
    connect(m_more, &QPushButton::clicked, this, &SearchDialog::fetchMore);
    // value > 0 keeps a grid with no scroll range (maximum 0) from fetching on its initial value.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_moreRows && value > 0 && value == m_grid->verticalScrollBar()->maximum())
            fetchMore();
    });
    // All four routes go through pick, which accepts only when a row is current.
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchDialog::pick);
    connect(m_grid, &QAbstractItemView::activated, this, &SearchDialog::pick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &SearchDialog::pick);
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchDialog::pick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SearchDialog::setSearchText(const QString& text)
{
    {
        // Blocking textChanged keeps the timer from starting, so the search below runs once,
        // immediately.
        const QSignalBlocker blocker(m_edit);
        m_edit->setText(text);
    }
    m_typing.stop();
    m_rowLimit = kPageRows;
    refresh();
}

QString SearchDialog::searchText() const
{
    return m_edit->text();
}

// A failing search keeps the window open with the database's message, so the
// user can correct the text.
void SearchDialog::refresh()
{
    // Stopping here keeps an already scheduled timeout from repeating the same search.
    m_typing.stop();
    m_errorText.clear();
    try {
        // One row beyond the limit tells whether there are more.
        m_result = m_runner(m_edit->text(), m_rowLimit + 1);
        // With a limit of 200, 201 returned rows set m_moreRows and trim the result to 200; 150
        // rows leave it false.
        m_moreRows = int(m_result.rows.size()) > m_rowLimit;
        if (m_moreRows)
            m_result.rows.resize(std::size_t(m_rowLimit));
    } catch (const Exception& e) {
        // A failure empties the result, so the grid, rowCount and currentValues all read as empty.
        m_result = {};
        m_moreRows = false;
        m_errorText = e.message();
    }
    fillModel();
    showStatus();
}

// Runs only when typed text has not been searched yet.
void SearchDialog::runPendingSearch()
{
    if (m_typing.isActive())
        refresh();
}

void SearchDialog::fetchMore()
{
    // Flushes pending text first so the extra page extends the text actually shown.
    runPendingSearch();
    if (!m_moreRows)
        return;
    // fillModel moves the current row to 0, so it is remembered here and restored after the
    // refetch.
    const int row = currentRow();
    // For example 200 becomes 400 and the runner is asked for 401 rows; every row is fetched
    // again.
    m_rowLimit += kPageRows;
    refresh();
    setCurrentRow(row);
}

void SearchDialog::fillModel()
{
    // clear() drops the headers and column count too, so both are rebuilt from the new result.
    m_model.clear();
    m_model.setColumnCount(int(m_result.columns.size()));
    for (int c = 0; c < m_result.columns.size(); ++c)
        m_model.setHeaderData(c, Qt::Horizontal, m_result.columns.at(c));
    for (const auto& row : m_result.rows) {
        QList<QStandardItem*> items;
        for (const QVariant& value : row)
            items.append(new QStandardItem(cellText(value)));
        m_model.appendRow(items);
    }
    // Only the search's own columns are shown, with its captions; a search
    // without column captions shows every column.
    if (!m_definition.columns.empty()) {
        for (int c = 0; c < m_result.columns.size(); ++c)
            m_grid->setColumnHidden(c, true);
        for (const SearchColumn& column : m_definition.columns) {
            // A defined field the result lacks is skipped rather than failing.
            const int c = columnOf(m_result.columns, column.field);
            if (c < 0)
                continue;
            m_grid->setColumnHidden(c, false);
            m_model.setHeaderData(c, Qt::Horizontal, column.caption);
        }
    }
    m_grid->resizeColumnsToContents();
    // Making the first row current lets Enter pick it without any navigation.
    if (rowCount() > 0)
        setCurrentRow(0);
}

void SearchDialog::showStatus()
{
    // An error message takes precedence over the row counts.
    if (!m_errorText.isEmpty())
        m_status->setText(m_errorText);
    else if (m_moreRows)
        m_status->setText(QStringLiteral("已显示前 %1 条，还有更多").arg(rowCount()));
    else
        m_status->setText(QStringLiteral("共 %1 条").arg(rowCount()));
    m_more->setVisible(m_moreRows);
}

int SearchDialog::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void SearchDialog::setCurrentRow(int row)
{
    // Out-of-range rows, including the -1 currentRow gives without a selection, are ignored.
    if (row < 0 || row >= rowCount())
        return;
    m_grid->setCurrentIndex(m_model.index(row, 0));
    m_grid->selectRow(row);
}

std::vector<QVariant> SearchDialog::currentValues() const
{
    const int row = currentRow();
    if (row < 0 || row >= rowCount())
        return {};
    // Answers the raw values from m_result, not the formatted grid text.
    return m_result.rows[std::size_t(row)];
}

void SearchDialog::pick()
{
    runPendingSearch();
    // With no current row (empty or failed search) the window stays open.
    if (currentRow() >= 0)
        accept();
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            runPendingSearch();
            // Up on row 0 stays at 0 through max; Down on the last row asks for a row
            // setCurrentRow ignores; with no current row Down goes to 0. Returning true keeps the
            // key from the box.
            setCurrentRow(std::max(0, currentRow() + (key == Qt::Key_Down ? 1 : -1)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace cv::host
