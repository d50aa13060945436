#include "AuditRules.h"

namespace cv::modules::rx_audit {

void ApplyEditableRule(MemTable& list, int reportId)
{
    const bool readOnly = reportId != EditableReportId;
    list.setReadOnly(ReasonField, readOnly);
    list.setReadOnly(CheckField, readOnly);
}

void CheckAll(MemTable& list, bool checked)
{
    if (!list.active() || list.isEmpty())
        return;
    const RowLoop loop(list);
    const QString value = checked ? QStringLiteral("1") : QStringLiteral("0");
    for (list.first(); !list.eof(); list.next())
        ChangeRow(list, [&] { list.setValue(CheckField, value); });
}

void ApplyReason(MemTable& list, const QString& reason)
{
    ChangeRow(list, [&] {
        list.setValue(ReasonField, reason);
        list.setValue(CheckField, QStringLiteral("1"));
    });
}

} // namespace cv::modules::rx_audit
