// A facade and a form package bound to a reference host, as CreateInstance
// sets them up, with the module's real command forms.
#pragma once

#include "common/ShellFixture.h"

#include "host/HostDatabase.h"
#include "host/xml/XmlDocument.h"
#include "modules/ModuleCommands.h"
#include "platform/abi/WideString.h"
#include "shell/TCasePackage.h"
#include "ui/TMsgBoxEx.h"

#include <QApplication>
#include <QStringList>

#include <memory>

namespace cv::test {

// Records what the package asks of the data module.
class RecordingServices : public shell::PackageServices {
public:
    // One entry per call, in call order, as "Name|arg|arg". UseHostConnection records only whether
    // its object was non-null, as 1 or 0.
    QStringList calls;

    void UseHostConnection(corvelian::ICVUnknown* object) override
    {
        calls << QStringLiteral("UseHostConnection|%1").arg(object ? 1 : 0);
    }
    void ConfigureConnection(const QString& text, int timeout) override
    {
        calls << QStringLiteral("ConfigureConnection|%1|%2").arg(text).arg(timeout);
    }
    void ApplyDateTimeFormats() override { calls << QStringLiteral("ApplyDateTimeFormats"); }
    void ApplyEditorFont(const shell::EditorFont& font) override
    {
        calls << QStringLiteral("ApplyEditorFont|%1|%2").arg(font.name).arg(font.size);
    }
    void SetEditButtonStyle(int lookAndFeel) override
    {
        calls << QStringLiteral("SetEditButtonStyle|%1").arg(lookAndFeel);
    }
    void Reconnect() override { calls << QStringLiteral("Reconnect"); }
    void DetachConnection() override { calls << QStringLiteral("DetachConnection"); }
};

class PackageFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Each call adopts a new host XML document, so the package gets a separate document every
        // time it asks for one.
        host.state().xmlDocumentFactory = [] {
            return ComPtr<corvelian::ICVXMLDocument>::adopt(host::createXmlDocument());
        };
        // An in-memory SQLite database lives only as long as its connection, so each test starts
        // with an empty one.
        database = std::make_shared<host::HostDatabase>(
            host::HostDatabase::sqliteConnectionString(QStringLiteral(":memory:")));
        host::HostDatabase::install(host.state(), database);
        host.config().imeName = QStringLiteral("中文输入法");
    }

    void TearDown() override
    {
        // The extension is released and queued events are run before ShellFixture::TearDown
        // destroys the facade the package was created on.
        extension.reset();
        QApplication::processEvents();
        ShellFixture::TearDown();
    }

    // CreateInstance's steps on the test's host.
    shell::TCasePackage& createPackage(bool registerCommands = true)
    {
        // The host is bound before the package is created. The package is made the current case
        // package before the module's commands are registered on it.
        bindHost();
        services = std::make_shared<RecordingServices>();
        auto* package = shell::TCVExtentionAdapter::Create<shell::TCasePackage>(
            QStringLiteral("CV.DoctorMedicationApply"), 130, QStringLiteral("Corvelian"), services);
        shell::SetCasePackage(package);
        if (registerCommands)
            modules::RegisterCommands(*package);
        // The fixture keeps the package through its extension interface, and execute and lastError
        // call it through that interface.
        extension = ComPtr<corvelian::ICVExtention>(package);
        return *package;
    }

    struct Answer {
        int result = -1;
        QString text;
    };

    // Text goes in and comes back out through the same wide string. If Execute leaves the result
    // unset, it stays -1. A return other than CV_OK fails the test, but the Answer is still
    // returned.
    Answer execute(int code, int param = 0, const QString& text = QString())
    {
        WideString value(text);
        Answer a;
        std::int32_t result = -1;
        EXPECT_EQ(extension->Execute(code, param, value.inOut(), &result), corvelian::CV_OK);
        a.result = result;
        a.text = value.toQString();
        return a;
    }

    // The package's last error text is empty when nothing has been reported.
    QString lastError()
    {
        WideString text;
        extension->GetLastError(text.put());
        return text.toQString();
    }

    std::shared_ptr<host::HostDatabase> database;
    std::shared_ptr<RecordingServices> services;
    ComPtr<corvelian::ICVExtention> extension;
    // The forms run without a data module here; what they fail to load is
    // told in boxes that nobody would close.
    ui::TMsgBoxEx::ScopedAutoAnswer quietBoxes{&ui::TMsgBoxEx::AnswerWithDefault};
};

} // namespace cv::test
