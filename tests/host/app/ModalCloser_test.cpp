// The headless host's guard against modal windows: the host's own dialogs,
// asked for through the ABI as a module asks, are closed as they show and
// the log says what was closed.
#include "host/app/HostRuntime.h"
#include "host/app/ModalCloser.h"

#include "platform/abi/WideString.h"

#include <corvelian/Protocol.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::host;

namespace {

class ModalCloserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostOptions options;
        options.demoPath = dir.filePath(QStringLiteral("demo.db"));
        options.logFile = dir.filePath(QStringLiteral("host.log"));
        runtime = std::make_unique<HostRuntime>(options);
        closer = std::make_unique<ModalCloser>(runtime->host().state().log,
                                               [this](const QString& text) { reported << text; });
        qApp->installEventFilter(closer.get());
    }

    QStringList closedInLog() const
    {
        QStringList texts;
        for (const LogEntry& e : runtime->host().log().entries())
            if (e.title == QStringLiteral("关闭模态窗口"))
                texts << e.text;
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<HostRuntime> runtime;
    std::unique_ptr<ModalCloser> closer;
    QStringList reported;
};

TEST_F(ModalCloserTest, TheParameterDialogAndTheSearchWindowAreClosedAsCancelled)
{
    // The pending prescriptions' script asks for two dates.
    const ComPtr<corvelian::ICVExtention> system =
        runtime->host().state().packages.value(QStringLiteral("CV.System"));
    WideString request{QString()};
    std::int32_t result = -1;
    ASSERT_EQ(system->Execute(int(corvelian::SystemPackageCode::RunScript), 1661, request.inOut(),
                              &result),
              corvelian::CV_OK);
    EXPECT_EQ(result, corvelian::ResultNotHandled);

    ComPtr<corvelian::ICVExtention> pickers =
        runtime->host().state().interfacePackages.value(QStringLiteral("ICVDataPicker"));
    ComPtr<corvelian::ICVUnknown> object;
    ASSERT_EQ(pickers->CreateObject(object.put(), 0, u"", &result), corvelian::CV_OK);
    const ComPtr<corvelian::ICVDataPicker> picker = object.as<corvelian::ICVDataPicker>();
    ASSERT_TRUE(picker);
    corvelian::CvWordBool picked = corvelian::CV_TRUE;
    ASSERT_EQ(picker->Show(0, 16820, 1, u"头孢", &picked), corvelian::CV_OK);
    EXPECT_EQ(picked, 0);

    const QStringList closed = closedInLog();
    ASSERT_EQ(closed.size(), 2);
    EXPECT_TRUE(closed[0].contains(QStringLiteral("ScriptParameterDialog")))
        << closed[0].toStdString();
    EXPECT_TRUE(closed[0].contains(QStringLiteral("待审核处方"))) << closed[0].toStdString();
    EXPECT_TRUE(closed[1].contains(QStringLiteral("SearchDialog"))) << closed[1].toStdString();
    EXPECT_TRUE(closed[1].endsWith(QStringLiteral("按取消处理.")));
    EXPECT_EQ(reported, closed);
}

// A window whose show opens a message box (a form telling the user that the
// host refused its log): both close, the window from its own loop.
class TellingDialog : public QDialog {
protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"),
                        QStringLiteral("主程序拒绝了调用"));
        box.exec();
    }
};

TEST_F(ModalCloserTest, AWindowThatTellsSomethingAsItShowsIsClosedFromItsOwnLoop)
{
    TellingDialog dialog;
    dialog.setWindowTitle(QStringLiteral("审核"));
    bool hung = false;
    // Not a time limit: what ends the test should the closer fail (a window
    // hidden before its loop runs is shown again so that its close ends it).
    QTimer::singleShot(30000, &dialog, [&] {
        hung = true;
        dialog.show();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(hung);
    const QStringList closed = closedInLog();
    ASSERT_EQ(closed.size(), 2);
    EXPECT_TRUE(closed[0].contains(QStringLiteral("主程序拒绝了调用"))) << closed[0].toStdString();
    EXPECT_TRUE(closed[1].contains(QStringLiteral("审核"))) << closed[1].toStdString();
}

} // namespace
