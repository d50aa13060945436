// The reference host's main window with the built module loaded, on a fresh
// demo database with a demo user signed in: what the tests of the host
// window drive.
#pragma once

#include "host/app/HostRuntime.h"
#include "host/app/MainWindow.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace cv::host {

class HostWindowFixture : public ::testing::Test {
protected:
    // The host with `user` signed in; the window comes with startHost().
    void signIn(int user)
    {
        ASSERT_TRUE(dir.isValid());
        HostOptions options;
        options.demoPath = dir.filePath(QStringLiteral("demo.db"));
        options.user = user;
        runtime = std::make_unique<HostRuntime>(options);
        runtime->host().config().tempPath = dir.path() + QLatin1Char('/');
    }

    void TearDown() override
    {
        if (runtime)
            runtime->releaseModule(); // the module closes its forms, as on closing the window
        window.reset();
        runtime.reset();
    }

    // The main window with the built module loaded, shown.
    void startHost()
    {
        window = std::make_unique<MainWindow>(*runtime);
        window->publishHandles();
        runtime->loadModule(HostRuntime::defaultModulePath());
        window->loadCommands();
        window->resize(1280, 820);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    int scalar(const QString& sql) { return runtime->database().run(sql).rows.at(0).at(0).toInt(); }

    QTemporaryDir dir;
    std::unique_ptr<HostRuntime> runtime;
    std::unique_ptr<MainWindow> window;
};

} // namespace cv::host
