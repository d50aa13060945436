/*
 * Editing rules for the audit list, applied to the current row through ChangeRow. ChangeRow edits,
 * assigns and posts, and cancels on failure unless the row already held changes. Ticking and the
 * "all ticked" test look only at rows the caller reports as shown.
 */
#include "AuditRules.h"

namespace cv::modules::rx_audit {

void ApplyEditableRule(MemTable& list, int reportId)
{
    const bool readOnly = reportId != EditableReportId;
    list.setReadOnly(ReasonField, readOnly);
    list.setReadOnly(CheckField, readOnly);
}

void CheckAll(MemTable& list, bool checked, const ShownRows& shown)
{
    if (!list.active() || list.isEmpty())
        return;
    const RowLoop loop(list);
    const QString value = checked ? QStringLiteral("1") : QStringLiteral("0");
    for (list.first(); !list.eof(); list.next())
        if (shown(list.recNo() - 1))
            ChangeRow(list, [&] { list.setValue(CheckField, value); });
}

bool AllShownTicked(const MemTable& list, const ShownRows& shown)
{
    const int check = list.active() ? list.fieldIndex(CheckField) : -1;
    if (check < 0)
        return false;
    bool any = false;
    for (int row = 0; row < list.recordCount(); ++row) {
        if (!shown(row))
            continue;
        if (list.valueAt(row, check).toInt() != 1)
            return false;
        any = true;
    }
    // With no shown row the answer is false, so an empty or fully hidden list never counts as all
    // ticked.
    return any;
}

void ApplyReason(MemTable& list, const QString& reason)
{
    ChangeRow(list, [&] {
        list.setValue(ReasonField, reason);
        list.setValue(CheckField, QStringLiteral("1"));
    });
}

} // namespace cv::modules::rx_audit
