/*
 * Implements the embedded preview around one ReportPreviewWidget, which is created without a
 * parent. Each ABI method reaches the widget through requireWidget, which throws once the widget
 * is gone. answer<> turns any thrown error into the default 0.
 */
#include "ReportPreviewWindow.h"

#include "PrintProgram.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

namespace cv::host {

using namespace corvelian;

ReportPreviewWindow::ReportPreviewWindow(const QString& fontName, FaultInjectorPtr faults)
    : HostObject(QStringLiteral("ICVPrintPreview"), 2.0, std::move(faults)),
      m_widget(new ReportPreviewWidget(fontName))
{
}

ReportPreviewWindow::~ReportPreviewWindow()
{
    // Through the QPointer, this deletes null, which does nothing, when a parent widget has
    // already destroyed the preview.
    delete m_widget.data();
}

void* ReportPreviewWindow::findInterface(const CvGuid& iid)
{
    if (iid == ICVEmbWindow::iid())
        return static_cast<ICVEmbWindow*>(this);
    return HostObject::findInterface(iid);
}

ReportPreviewWidget& ReportPreviewWindow::requireWidget()
{
    if (!m_widget)
        throw Exception(QStringLiteral("报表预览窗口已被销毁."));
    return *m_widget;
}

CvHandle CV_CALL ReportPreviewWindow::GetHandle()
{
    // winId() makes the widget a native window if it is not one yet, so the handle can be passed
    // to the module.
    return answer<CvHandle>(0, [&] { return CvHandle(requireWidget().winId()); });
}

std::int32_t CV_CALL ReportPreviewWindow::SetParentHandle(CvHandle parent)
{
    return answer<std::int32_t>(0, [&] {
        // QWidget::find knows only widgets of this process, so a handle to any other window is
        // refused.
        QWidget* host = QWidget::find(WId(parent));
        if (!host)
            throw Exception(QStringLiteral("窗口句柄%1无效.").arg(parent));
        requireWidget().attachTo(host);
        return 1;
    });
}

std::int32_t CV_CALL ReportPreviewWindow::ShowReport(ICVPrint2* print)
{
    return answer<std::int32_t>(0, [&] {
        const ComPtr<ICVPrint2> asked = queryInterface<ICVPrint2>(print);
        const auto* program = dynamic_cast<const PrintProgram*>(asked.get());
        if (!program)
            throw Exception(QStringLiteral("报表预览只能显示本机打印程序载入的报表."));
        // LoadReport must have run on that program; a program after Restart has no loaded HTML.
        if (program->loadedHtml().isEmpty())
            throw Exception(QStringLiteral("打印程序没有载入报表."));
        requireWidget().setHtml(program->loadedHtml());
        return 1;
    });
}

std::int32_t CV_CALL ReportPreviewWindow::PreviewCommand(const char16_t* command)
{
    return answer<std::int32_t>(0, [&] {
        const QString text = fromWideZ(command).trimmed();
        if (text.compare(QLatin1String(".Clear"), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("报表预览不认识命令%1.").arg(text));
        requireWidget().clear();
        return 1;
    });
}

} // namespace cv::host
