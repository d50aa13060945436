/*
 * Turns a report-format chooser's value into a format id and runs the host print program for one
 * application form. The application id goes to the report both as its report value and as the
 * variable VAF01 before preview, print or design is chosen.
 */
#include "ApprovalPrinting.h"

#include "services/TPrintPackage.h"

#include "platform/abi/Exception.h"

namespace cv::modules::approval {

int ChosenFormat(const QVariant& value)
{
    if (value.isNull())
        throw Exception(QStringLiteral("选择报表格式."));
    const int format = value.toInt();
    if (format == 0)
        throw Exception(QStringLiteral("读取报表格式失败."));
    return format;
}

void PrintApplication(PrintKind kind, int formatId, const QString& applicationId)
{
    services::TPrintPackage& print = services::PrintPackage();
    // A print program that cannot be prepared ends the call quietly, before any report value or
    // variable is set.
    if (!print.Prepare(false))
        return;
    print.SetReportValues({applicationId});
    print.SetVariable(QStringLiteral("VAF01"), applicationId);
    print.SelectReport(ApplicationReportCode);
    switch (kind) {
    case PrintKind::Preview:
        print.Preview(formatId, true, true);
        break;
    case PrintKind::Print:
        print.Print(formatId, true, true);
        break;
    case PrintKind::Design:
        print.Design(formatId, true);
        break;
    }
}

} // namespace cv::modules::approval
