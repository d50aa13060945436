// The rules of the audit list: which report's list may be changed, ticking
// every row, a chosen reason; and the scopes over the list that undo
// themselves, also when an error ends the work early. Plain functions over
// the form's in-memory tables.
#pragma once

#include "platform/memtable/MemTable.h"

#include <QString>

#include <functional>

namespace cv::modules::rx_audit {

// Only in the result of this report may the tick and the reason be changed.
constexpr int EditableReportId = 1661;

inline const QString CheckField = QStringLiteral("FCheck");
inline const QString ReasonField = QStringLiteral("VFK13");

// The tick and the reason are writable only in the result of the editable report.
void ApplyEditableRule(MemTable& list, int reportId);

// Which rows (0-based, in the list's order) the pharmacist sees.
using ShownRows = std::function<bool(int row)>;

// Ticks (or clears) every shown row; the cursor returns to its row, also on error.
void CheckAll(MemTable& list, bool checked, const ShownRows& shown);

// Whether at least one row is shown and every shown row is ticked.
bool AllShownTicked(const MemTable& list, const ShownRows& shown);

// A reason chosen for the current row, which it also ticks. A failure leaves
// the row as it was.
void ApplyReason(MemTable& list, const QString& reason);

// Edits the current row, assigns and posts. A refused assignment leaves the
// row as it was, unless the user had already changed it before.
template <class Assign> void ChangeRow(MemTable& table, Assign assign)
{
    const bool changedBefore = table.state() != MemTable::State::Browse && table.modified();
    table.edit();
    try {
        assign();
        table.post();
    } catch (...) {
        if (table.state() != MemTable::State::Browse && !changedBefore)
            table.cancel();
        throw;
    }
}

} // namespace cv::modules::rx_audit
