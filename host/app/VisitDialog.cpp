/*
 * Turns visit rows from the hospital database into Visit values and shows them in a
 * single-selection grid whose rows match m_visits index for index. Typing in the filter box hides
 * non-matching rows through applyFilter, which selects the first row left and refreshes the count
 * label. Up and Down in the box are caught by the dialog's event filter and step the selection
 * through visible rows only. currentVisit maps the selected grid row straight back to m_visits, so
 * the grid rows must keep the vector's order.
 */
#include "VisitDialog.h"

#include "host/HostDatabase.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace cv::host {

namespace {

// Grid column indices in display order; ColumnCount sizes the table and bounds the cell loop in
// fill.
enum Column { PatientColumn, VisitColumn, ScopeColumn, DepartmentColumn, ColumnCount };

} // namespace

// The lines are joined by CR LF with no trailing break: patient 5, visit 12, scope 2 gives
// "vaa01=5\r\nvaa07=12\r\nacf01=2".
QString Visit::launchText() const
{
    return QStringLiteral("vaa01=%1\r\nvaa07=%2\r\nacf01=%3")
        .arg(patientId)
        .arg(visitId)
        .arg(scope);
}

// Any scope other than 1 or 2 gives an empty name, which leaves a gap in description.
QString Visit::scopeName() const
{
    return scope == 1 ? QStringLiteral("门诊") : scope == 2 ? QStringLiteral("住院") : QString();
}

QString Visit::description() const
{
    // The two-string arg fills %1 and %2, then each later arg fills the lowest marker left: %3
    // gets the visit id and %4 the department.
    return QStringLiteral("%1（%2 就诊ID %3 %4）")
        .arg(patientName, scopeName())
        .arg(visitId)
        .arg(department);
}

std::vector<Visit> loadVisits(HostDatabase& database)
{
    // The result columns are read by position in the push_back below, so their order is part of
    // the mapping. The LEFT JOIN keeps visits that have no department row. Within a patient, ACF01
    // DESC puts inpatient (2) visits before outpatient (1) ones.
    const QueryResult result = database.run(QStringLiteral(
        "SELECT p.VAA01, p.VAA05, p.VAA06, v.VAA07, v.ACF01, d.BCK03 "
        "FROM VAC1 v JOIN VAA1 p ON p.VAA01 = v.VAA01 LEFT JOIN BCK1 d ON d.BCK01 = v.BCK01 "
        "ORDER BY p.VAA01, v.ACF01 DESC, v.VAA07"));
    std::vector<Visit> visits;
    // Maps the columns in order to patientId, patientName, pinyin, visitId, scope and department.
    for (const auto& row : result.rows)
        visits.push_back({row[0].toInt(), row[1].toString(), row[2].toString(), row[3].toInt(),
                          row[4].toInt(), row[5].toString()});
    return visits;
}

VisitDialog::VisitDialog(std::vector<Visit> visits, QWidget* parent)
    : QDialog(parent), m_visits(std::move(visits))
{
    setObjectName(QStringLiteral("VisitDialog"));
    setWindowTitle(QStringLiteral("选择就诊"));
    auto* layout = new QVBoxLayout(this);

    auto* filterLabel = new QLabel(QStringLiteral("患者姓名或拼音首字母："), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("visitFilter"));
    m_filter->setAccessibleName(QStringLiteral("患者姓名或拼音首字母"));
    m_filter->setClearButtonEnabled(true);
    // Routes key presses in the filter box through this dialog's eventFilter so that Up and Down
    // move the grid selection.
    m_filter->installEventFilter(this);
    // The label's mnemonic then moves focus to the filter box.
    filterLabel->setBuddy(m_filter);
    layout->addWidget(filterLabel);
    layout->addWidget(m_filter);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("visitGrid"));
    m_grid->setAccessibleName(QStringLiteral("就诊"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("患者"), QStringLiteral("就诊ID"),
                                       QStringLiteral("业务范围"), QStringLiteral("科室")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    m_status = new QLabel(this);
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the row it selects, so currentVisit afterwards returns that visit.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, &VisitDialog::applyFilter);

    // The rows must exist before applyFilter hides them and selects the first one; this initial
    // run also sets the count label.
    fill();
    applyFilter();
    resize(520, 440);
}

void VisitDialog::fill()
{
    // Row n of the grid is m_visits[n]; applyFilter and currentVisit rely on this.
    m_grid->setRowCount(int(m_visits.size()));
    for (int row = 0; row < int(m_visits.size()); ++row) {
        const Visit& v = m_visits[std::size_t(row)];
        const QStringList cells = {v.patientName, QString::number(v.visitId), v.scopeName(),
                                   v.department};
        for (int column = 0; column < ColumnCount; ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_grid->resizeColumnsToContents();
}

void VisitDialog::setFilterText(const QString& text)
{
    m_filter->setText(text); // applies the filter through textChanged
    applyFilter();
}

void VisitDialog::applyFilter()
{
    // A blank or all-space filter shows every visit. "wx" shows a patient whose pinyin starts with
    // "WX" as well as any name containing "wx".
    const QString text = m_filter->text().trimmed();
    int first = -1;
    for (int row = 0; row < int(m_visits.size()); ++row) {
        const Visit& v = m_visits[std::size_t(row)];
        const bool shown = text.isEmpty() || v.patientName.contains(text, Qt::CaseInsensitive) ||
                           v.pinyin.startsWith(text, Qt::CaseInsensitive);
        m_grid->setRowHidden(row, !shown);
        if (shown && first < 0)
            first = row;
    }
    // With no row left the selection is cleared, so currentVisit returns nothing rather than a
    // hidden visit.
    if (first >= 0)
        m_grid->selectRow(first);
    else
        m_grid->clearSelection();
    updateStatus();
}

void VisitDialog::updateStatus()
{
    m_status->setText(QStringLiteral("共 %1 次就诊").arg(visibleCount()));
}

int VisitDialog::visibleCount() const
{
    int count = 0;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        count += m_grid->isRowHidden(row) ? 0 : 1;
    return count;
}

void VisitDialog::setCurrentVisible(int n)
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        // n counts down only on visible rows: with row 0 hidden and rows 1 and 2 shown, n = 1
        // selects row 2. A negative or too-large n leaves the selection unchanged.
        if (!m_grid->isRowHidden(row) && n-- == 0) {
            m_grid->selectRow(row);
            return;
        }
    }
}

// Counts the visible rows above the selected one: with row 3 selected and row 1 hidden, it returns
// 2. It returns -1 when nothing is selected.
int VisitDialog::currentVisibleIndex() const
{
    const QList<QTableWidgetItem*> selected = m_grid->selectedItems();
    if (selected.isEmpty())
        return -1;
    int n = 0;
    // Row selection puts every cell of the selected row in selectedItems, so the first item's row
    // is the selected row.
    for (int row = 0; row < selected.first()->row(); ++row)
        n += m_grid->isRowHidden(row) ? 0 : 1;
    return n;
}

bool VisitDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // The step is clamped to the first and last visible rows. From no selection (-1), Down
            // and Up both select the first visible row. Returning true keeps the key from reaching
            // the line edit.
            setCurrentVisible(std::clamp(currentVisibleIndex() + step, 0, visibleCount() - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<Visit> VisitDialog::currentVisit() const
{
    const QList<QTableWidgetItem*> selected = m_grid->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = selected.first()->row();
    if (m_grid->isRowHidden(row))
        return std::nullopt;
    // Returns a copy of the selected visit, so the dialog can be destroyed afterwards.
    return m_visits[std::size_t(row)];
}

} // namespace cv::host
