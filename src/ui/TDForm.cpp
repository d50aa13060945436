/*
 * Turns the module form into a dialog with a dialog window type, a hidden animation indicator and
 * a separate 42-pixel bottom band for buttons. A close with Accepted first runs ValidateClose, and
 * the dialog stays open when that clears its flag or throws.
 */
#include "TDForm.h"

#include "HandlerGuard.h"

#include "platform/abi/Exception.h"
#include "shell/TCvApplication.h"

namespace cv::ui {

TDForm::TDForm(QWidget* parent) : TCvForm(parent)
{
    // A dialog frame without the big window icon; Qt's dialog window type is
    // the counterpart of the modal-frame style.
    setWindowFlag(Qt::Dialog, true);
    m_indicator = new TAnimateControl(this);
    m_indicator->setObjectName(QStringLiteral("Indicator"));
    m_indicator->hide();
    SetBottomBandHeight(42);
    SetSeparateBottomBand(true);
}

TDForm::~TDForm()
{
    // Deleted and nulled here, before TCvForm's destructor deletes the remaining children.
    delete m_indicator;
    m_indicator = nullptr;
}

void TDForm::done(int result)
{
    // Only an accepting close is validated; any other result closes directly.
    if (result == QDialog::Accepted) {
        bool accept = true;
        try {
            ValidateClose(accept);
        } catch (const Exception& e) {
            accept = false;
            // The message goes to the host's message box with style 16 only when a host is bound;
            // otherwise nothing is shown, and the dialog still stays open.
            RunHandler(this, [&] {
                if (auto* app = shell::TCvApplication::instance(); app && app->HostBound())
                    app->ShowMessage(e.message(), 16, 0, 0);
            });
        } catch (...) {
            accept = false;
            ReportHandlerError(this, std::current_exception());
        }
        if (!accept)
            return;
    }
    TCvForm::done(result);
}

} // namespace cv::ui
