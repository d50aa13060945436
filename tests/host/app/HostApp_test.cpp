// The reference host application with the built module loaded: what its
// user may open, and where it keeps its temporary files.
#include "host/app/HostRuntime.h"
#include "host/app/MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace cv::host;

namespace {

class HostAppTest : public ::testing::Test {
protected:
    std::unique_ptr<HostRuntime> start(int user)
    {
        HostOptions options;
        options.demoPath = dir.filePath(QStringLiteral("demo-%1.db").arg(user));
        options.user = user;
        auto runtime = std::make_unique<HostRuntime>(options);
        runtime->loadModule(HostRuntime::defaultModulePath());
        return runtime;
    }

    QTemporaryDir dir;
};

TEST_F(HostAppTest, TheCommandMenuListsWhatTheUserIsGranted)
{
    const struct {
        int user;
        std::vector<int> commands;
    } cases[] = {
        {1001, {1, 2, 3}}, // director
        {1002, {1}},       // doctor
        {1011, {3}},       // pharmacist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const std::unique_ptr<HostRuntime> runtime = start(c.user);
        MainWindow window(*runtime);
        window.publishHandles();
        window.loadCommands();
        std::vector<int> listed;
        for (const CommandEntry& command : window.commands())
            listed.push_back(command.id);
        EXPECT_EQ(listed, c.commands);
    }
}

TEST_F(HostAppTest, TheTemporaryFolderIsPrivateToTheProcessAndGoesWithIt)
{
    QString path;
    {
        const std::unique_ptr<HostRuntime> runtime = start(1001);
        path = runtime->host().config().tempPath;
        const QFileInfo folder(path);
        ASSERT_TRUE(folder.isDir());
        EXPECT_NE(folder.canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_TRUE(path.endsWith(QLatin1Char('/')));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
