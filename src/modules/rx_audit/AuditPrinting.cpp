/*
 * Drives the shared print package for two audit reports. The first is one prescription's report,
 * picked by its kind and shown in the embedded preview. The second is the list report of the
 * selected audit report, sent to preview, print or the designer. Both take the package from
 * PrintPackage(), fill a format list for a report code, set variables or data, select the report
 * and then load or output one format. A missing format stops the work with an exception.
 */
#include "AuditPrinting.h"

#include "AuditRules.h"

#include "services/TCVEmbReportPreview.h"
#include "services/TPrintPackage.h"

#include "platform/abi/Exception.h"
#include "platform/widgets/BarImageCombo.h"

#include <QStringList>

namespace cv::modules::rx_audit {

// Kinds 0, 1 and 2 each map to one fixed report code. Any other value gives an empty string, which
// LoadPrescriptionReport takes as "no report" and returns early.
QString PrescriptionReportCode(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("CV.Clinical.U.000002");
    case 1:
        return QStringLiteral("HIS.S.000024");
    case 2:
        return QStringLiteral("HIS.S.000025");
    default:
        return {};
    }
}

QString LineIdText(MemTable& lines)
{
    // The walk below moves the cursor from the first row to eof. For example, rows with VAF01
    // values 7, 9 and 12 give "7,9,12", and an empty table gives an empty string.
    const RowLoop loop(lines);
    QStringList ids;
    for (lines.first(); !lines.eof(); lines.next())
        ids << lines.asString(QStringLiteral("VAF01"));
    return ids.join(QLatin1Char(','));
}

void LoadPrescriptionReport(services::TCVEmbReportPreview& preview,
                            services::ImageComboItems formats, int prescriptionId, int kind,
                            const MemTable& list, MemTable& lines)
{
    services::TPrintPackage& print = services::PrintPackage();
    // A failed Prepare ends quietly, before any format list is filled.
    if (!print.Prepare(false))
        return;
    const QString reportCode = PrescriptionReportCode(kind);
    if (reportCode.isEmpty())
        return;
    // FillFormatList fills the items with the report's formats and answers the default format's
    // id. Here 0 is an error, not a silent return.
    const int formatId = print.FillFormatList(formats, reportCode);
    if (formatId == 0)
        throw Exception(QStringLiteral("读取报表格式失败."));
    print.SetVariable(QStringLiteral("CBM01"), QString::number(prescriptionId));
    // Only kind 0 gets data list 0: the comma-joined line ids, or a single empty string when the
    // audit list has no rows.
    if (kind == 0)
        print.SetDataList(0, {list.isEmpty() ? QString() : LineIdText(lines)});
    print.SelectReport(reportCode);
    // The report reaches the preview only when it loads and the preview has a viewer; otherwise
    // nothing is shown and nothing is raised.
    if (print.LoadReport(formatId, false) && preview.Preview())
        preview.Preview()->ShowReport(print.Print2());
}

void PrintAuditList(const MemTable& list, const MemTable& reports, widgets::BarImageCombo& formats,
                    services::PrintKind output, int& formatId)
{
    if (!list.active() || list.isEmpty())
        return;
    services::TPrintPackage& print = services::PrintPackage();
    // Resetting first means a throw from FillFormatList leaves the caller's formatId at 0 rather
    // than its old value.
    formatId = 0;
    formatId = print.FillFormatList(&formats, ListReportCode);
    // A format chosen while the list held a prescription's formats is not the list's.
    const QVariant chosen = formats.editValue();
    // The combo's value wins only when it is non-empty and is one of the formats just filled. For
    // example, a chosen id 5 that is not among the list report's formats falls back to the default
    // id.
    if (!chosen.isNull() && !chosen.toString().isEmpty() && formats.findData(chosen.toInt()) >= 0)
        formatId = chosen.toInt();
    if (formatId == 0)
        throw Exception(QStringLiteral("请先选择报表格式."));
    // Only design passes true to Prepare; a false answer ends without any output.
    if (!print.Prepare(output == services::PrintKind::Design))
        return;
    // The selected report's ID, as text, is both the report value and the "ReportId" variable.
    const QString reportId = QString::number(reports.asInteger(QStringLiteral("ID")));
    print.SetReportValues({reportId});
    print.SetVariable(QStringLiteral("ReportId"), reportId);
    print.SelectReport(ListReportCode);
    switch (output) {
    case services::PrintKind::Preview:
        print.Preview(formatId, true, true);
        break;
    case services::PrintKind::Print:
        print.Print(formatId, true, true);
        break;
    case services::PrintKind::Design:
        print.Design(formatId, true);
        break;
    }
}

} // namespace cv::modules::rx_audit
