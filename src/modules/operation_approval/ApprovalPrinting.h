// Printing the operation application form of one application through the
// host's print program: preview, print or design in a chosen report format
// of "CV.Clinical.YSYZBL.000002".
#pragma once

#include "services/TPrintPackage.h"

#include <QString>
#include <QVariant>

namespace cv::modules::approval {

inline const QString ApplicationReportCode = QStringLiteral("CV.Clinical.YSYZBL.000002");

using services::PrintKind;

// The format id a chooser's value names; raises "选择报表格式." when it holds
// no value and "读取报表格式失败." when the value is 0.
int ChosenFormat(const QVariant& value);

// Hands the application id to the report (as "ReportVar.0" and "VAF01") and
// runs the print program. Nothing happens when the print program is not
// available (the user has been told). Its failures are raised.
void PrintApplication(PrintKind kind, int formatId, const QString& applicationId);

} // namespace cv::modules::approval
