// The audit's reports through the print package: the preview of one
// prescription, chosen by its kind, inside the window; and the list report of
// the current audit report, previewed, printed or designed.
#pragma once

#include "services/ImageComboItems.h"
#include "services/TPrintPackage.h"

#include "platform/memtable/MemTable.h"

#include <QString>

namespace cv::widgets {
class BarImageCombo;
}
namespace cv::services {
class TCVEmbReportPreview;
}

namespace cv::modules::rx_audit {

// The list report and the wait message of a prescription preview.
inline const QString ListReportCode = QStringLiteral("CV.DocMedApply001");
inline const QString PreviewProgressText = QStringLiteral("正在加载处方信息...");

// The prescription report by the prescription's kind (CBM06): 0 western,
// 1 patent and 2 herbal medicine; empty for any other kind.
QString PrescriptionReportCode(int kind);

// The VAF01 of every line, from the first, joined by ",".
QString LineIdText(MemTable& lines);

// Loads the prescription's report into the preview (which the caller has
// cleared): its formats fill `formats`, and its default format is loaded with
// the variable "CBM01" and, for western medicine, the lines as data list 0
// (empty when the list has no rows). A kind without a report, or a print
// program that is not there, loads nothing. Raises "读取报表格式失败." when the
// report has no default format.
void LoadPrescriptionReport(services::TCVEmbReportPreview& preview,
                            services::ImageComboItems formats, int prescriptionId, int kind,
                            const MemTable& list, MemTable& lines);

// The list report of the report chosen in `reports` (its ID as "ReportId" and
// "ReportVar.0"), in the format chosen in `formats` when it is one of the list
// report's (the list may have held a prescription's formats), else the default one,
// which `formatId` receives. Nothing for an empty or closed list; raises
// "请先选择报表格式." when there is no format; design asks the print program
// whether the user may.
void PrintAuditList(const MemTable& list, const MemTable& reports, widgets::BarImageCombo& formats,
                    services::PrintKind output, int& formatId);

} // namespace cv::modules::rx_audit
