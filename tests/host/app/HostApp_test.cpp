// The reference host application with the built module loaded: what its
// user may open, and where it keeps its temporary files.
#include "host/app/HostRuntime.h"
#include "host/app/MainWindow.h"

#include "platform/abi/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace cv::host;

namespace {

// Each runtime gets its database inside the fixture's temporary folder, so every file a test makes
// goes when the fixture is destroyed.
class HostAppTest : public ::testing::Test {
protected:
    // Builds a runtime with its own demo database, named after the user, and with the module at
    // the default path loaded; the caller owns the runtime.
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
    // Each signed-in user is paired with the exact command ids the menu should list, in menu
    // order.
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
        // A new runtime for each case, so no user's grants carry over to the next.
        const std::unique_ptr<HostRuntime> runtime = start(c.user);
        MainWindow window(*runtime);
        window.publishHandles();
        window.loadCommands();
        std::vector<int> listed;
        for (const CommandEntry& command : window.commands())
            listed.push_back(command.id);
        // Compares order as well as membership, so extra, missing or reordered commands all fail.
        EXPECT_EQ(listed, c.commands);
    }
}

// The demo's procedures act for the connection's login: the host signs its
// own connection and the string it gives the module in as the user.
TEST_F(HostAppTest, TheDatabaseLoginIsTheSignedInUser)
{
    const std::unique_ptr<HostRuntime> runtime = start(1021);
    // On failure this prints the whole connection string, which shows which login was written into
    // it.
    EXPECT_TRUE(runtime->host().config().connectionString.contains(QStringLiteral("User ID=1021")))
        << runtime->host().config().connectionString.toStdString();
    // The host's own connection reports 1021 as its login.
    EXPECT_EQ(runtime->database().run(QStringLiteral("SELECT suser_sname()")).rows.at(0).at(0),
              QVariant(QStringLiteral("1021")));
    // A second connection, built from the string the module is given, must log in as the same
    // user.
    cv::db::Connection module(runtime->host().config().connectionString);
    cv::db::Query query(&module, false);
    query.setSql(QStringLiteral("SELECT suser_sname()"));
    query.open();
    EXPECT_EQ(query.records().value(0), QVariant(QStringLiteral("1021")));
}

// The database may be opened on a worker thread while the host starts; the
// runtime then takes that one and checks it as its own opening would. What
// needs building (a demo) or does not exist is left to the runtime.
TEST_F(HostAppTest, ADatabaseOpenedAheadIsCheckedAndSignedInAsAnyOther)
{
    const QString demo = dir.filePath(QStringLiteral("demo-1021.db"));
    // Creates demo-1021.db and destroys the runtime at once, leaving a finished database file that
    // can be reopened through databasePath.
    start(1021).reset();
    HostOptions options;
    options.databasePath = demo;
    // A different user from the one the demo was built for shows that the login comes from the
    // options, not from the file.
    options.user = 1002;
    HostRuntime::DatabaseOpening opening = HostRuntime::startOpening(options);
    ASSERT_TRUE(opening.valid());
    // The runtime takes over the opening that was already started instead of opening the file
    // again.
    HostRuntime runtime(options, {}, std::move(opening));
    EXPECT_EQ(runtime.database().run(QStringLiteral("SELECT suser_sname()")).rows.at(0).at(0),
              QVariant(QStringLiteral("1002")));

    HostOptions building;
    building.demoPath = dir.filePath(QStringLiteral("new.db"));
    // A demo path whose file does not exist yet needs building, so no opening is started ahead.
    EXPECT_FALSE(HostRuntime::startOpening(building).valid());
    HostOptions missing;
    missing.databasePath = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_FALSE(HostRuntime::startOpening(missing).valid());
    // Without an opening the runtime opens the file itself and throws when the file is missing.
    EXPECT_THROW(HostRuntime{missing}, cv::Exception);

    HostOptions foreign;
    foreign.databasePath = dir.filePath(QStringLiteral("foreign.db"));
    // An empty file: it exists, so the opening starts, but it has no staff table.
    QFile(foreign.databasePath).open(QIODevice::WriteOnly);
    HostRuntime::DatabaseOpening empty = HostRuntime::startOpening(foreign);
    ASSERT_TRUE(empty.valid());
    try {
        // The refusal comes from the runtime's check, not from startOpening, so the constructor
        // has to throw here.
        HostRuntime refused(foreign, {}, std::move(empty));
        ADD_FAILURE() << "a file without the staff table was taken";
    } catch (const cv::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("不是演示数据库"))) << e.what();
    }
}

TEST_F(HostAppTest, TheTemporaryFolderIsPrivateToTheProcessAndGoesWithIt)
{
    QString path;
    {
        // The inner scope destroys the runtime before the folder's removal is checked below.
        const std::unique_ptr<HostRuntime> runtime = start(1001);
        path = runtime->host().config().tempPath;
        const QFileInfo folder(path);
        ASSERT_TRUE(folder.isDir());
        // Compared canonically, so a symlink or a different spelling of the system temp folder
        // still counts as the same folder.
        EXPECT_NE(folder.canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
        // Every group and other bit must be clear, leaving the folder to its owner alone.
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_TRUE(path.endsWith(QLatin1Char('/')));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The folders of hosts that were killed go when the next host starts; those
// of running hosts and anything else stay.
TEST_F(HostAppTest, TheFoldersOfKilledHostsGoAtStart)
{
    QProcess finished;
    // The process exits at once, so once it has finished its pid names no running host.
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForStarted());
    const QString gone = QString::number(finished.processId());
    ASSERT_TRUE(finished.waitForFinished());
    const QDir temp(QDir::tempPath());
    // Folders that follow the host naming pattern but whose pid is not running; the test expects
    // no process to hold the second pid.
    const QStringList left = {QStringLiteral("corvelian-host-%1-aB3dE9").arg(gone),
                              QStringLiteral("corvelian-host-2147483646-Zz0000")};
    // Kept: the current process's own folder, a name with no pid part, and a folder with another
    // prefix that carries the dead pid.
    const QStringList kept = {
        QStringLiteral("corvelian-host-%1-running").arg(QCoreApplication::applicationPid()),
        QStringLiteral("corvelian-host-Qw12Er"), QStringLiteral("other-%1-x").arg(gone)};
    for (const QString& name : left + kept) {
        // Every folder gets a nested subfolder with a file in it, so only a recursive removal can
        // clear it.
        ASSERT_TRUE(temp.mkpath(name + QStringLiteral("/inner")));
        QFile file(temp.filePath(name + QStringLiteral("/inner/SaveVFK1.Xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // Constructing the runtime is what clears the stale folders; the checks run while it is
        // still alive.
        const std::unique_ptr<HostRuntime> runtime = start(1001);
        for (const QString& name : left)
            EXPECT_FALSE(temp.exists(name)) << name.toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(temp.exists(name)) << name.toStdString();
        // Besides removing the folders, the runtime must leave this exact message in its log.
        const auto& entries = runtime->host().state().log.entries();
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& e) {
            return e.text == QStringLiteral("已删除2个已退出的宿主进程留下的临时文件夹。");
        }));
    }
    // The test removes the folders the runtime kept, since nothing else will.
    for (const QString& name : kept)
        EXPECT_TRUE(QDir(temp.filePath(name)).removeRecursively());
}

} // namespace
