// The module's boundary as a host drives it: Execute with any code, parameter and text on
// a form package bound to a reference host, and the parameter-list object (ICVParams)
// with any sequence of counts, values and format texts. Every call answers a status;
// nothing crashes, hangs on a window or leaks.
#include "FuzzInput.h"

#include "host/ReferenceHost.h"
#include "host/xml/XmlDocument.h"
#include "shell/TCVParamsAdapter.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/WideString.h"

#include <QApplication>

#include <cstdlib>

using namespace corvelian;

namespace {

class NoServices : public cv::shell::PackageServices {
public:
    void UseHostConnection(ICVUnknown*) override {}
    void ConfigureConnection(const QString&, int) override {}
    void ApplyDateTimeFormats() override {}
    void ApplyEditorFont(const cv::shell::EditorFont&) override {}
    void SetEditButtonStyle(int) override {}
    void Reconnect() override {}
    void DetachConnection() override {}
};

void ensureApplication()
{
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_execute_params";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Operations "<code byte><param byte><text>" on a package with three plain commands.
void executeAll(const std::vector<QString>& operations)
{
    cv::host::ReferenceHost host;
    host.state().xmlDocumentFactory = [] {
        return cv::ComPtr<ICVXMLDocument>::adopt(cv::host::createXmlDocument());
    };
    cv::shell::TCvApplication::createInstance();
    cv::shell::CvApp().BindHost(host.application().get());
    {
        auto* package = cv::shell::TCVExtentionAdapter::Create<cv::shell::TCasePackage>(
            QStringLiteral("CV.DoctorMedicationApply"), 130, QStringLiteral("Corvelian"),
            std::make_shared<NoServices>());
        cv::shell::SetCasePackage(package);
        for (int id : {1, 2, 3})
            package->RegisterForm(
                std::uint16_t(id),
                cv::shell::FormClass{QStringLiteral("Plain%1").arg(id), [] { return new QWidget; }},
                QStringLiteral("命令%1").arg(id), true, QString());
        cv::ComPtr<ICVExtention> extension(package);
        for (const QString& op : operations) {
            if (op.size() < 2)
                continue;
            const int code = int(op[0].unicode() % 24) - 12;
            const int param = int(op[1].unicode() % 5) - 1;
            cv::WideString text(op.mid(2));
            std::int32_t result = 0;
            extension->Execute(code, param, text.inOut(), &result);
            cv::WideString error;
            extension->GetLastError(error.put());
        }
        extension.reset();
        QApplication::processEvents();
    }
    cv::shell::TCvApplication::destroyInstance();
}

// Lines "<op><index> <text>": c SetCount, s SetValue (text, or a number for "#…"),
// g GetValue, f FormatText.
void paramsAll(const QString& script)
{
    cv::ComPtr<ICVParams> params(new cv::shell::TCVParamsAdapter);
    for (const QString& line : script.split(u'\n')) {
        if (line.isEmpty())
            continue;
        const QString rest = line.mid(1);
        const int index = rest.section(u' ', 0, 0).toInt();
        const QString text = rest.section(u' ', 1);
        switch (line.front().unicode()) {
        case u'c':
            params->SetCount(index);
            break;
        case u's': {
            CvVariant value;
            CvVariantInit(&value);
            if (text.startsWith(u'#')) {
                value.vt = CV_VT_R8;
                value.r8 = text.mid(1).toDouble();
            } else {
                value.vt = CV_VT_BSTR;
                value.bstr = cv::allocWide(text);
            }
            params->SetValue(index, value);
            CvVariantClear(&value);
            break;
        }
        case u'g': {
            CvVariant value;
            CvVariantInit(&value);
            params->GetValue(index, &value);
            CvVariantClear(&value);
            break;
        }
        default: {
            cv::WideString format(text);
            CvWordBool done = 0;
            params->FormatText(format.inOut(), &done);
        }
        }
    }
}

} // namespace

// Input: Execute operations separated by NUL, the last part the parameter-list lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    std::vector<QString> parts = cv::fuzz::parts(data, size, 9);
    const QString params = parts.back();
    parts.pop_back();
    executeAll(parts);
    paramsAll(params);
    return 0;
}
