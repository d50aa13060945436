/*
 * Tests for the package services that configure the data module and the shared appearance. The
 * fixture registers the appearance and data-module stages and then starts the host, so each test
 * gets an unconfigured data module to work on. The tests check that calls do nothing when no
 * module exists, how connection timeouts and reconnects behave, how attaching to and detaching
 * from the host's connection works, and that appearance calls reach the shared appearance.
 */
#include "common/AppearanceFixture.h"

#include "library/CorePackageServices.h"
#include "platform/abi/Exception.h"
#include "platform/db/DbError.h"

using namespace cv;
using namespace cv::data;
using namespace cv::library;

namespace {

class CorePackageServicesTest : public cv::test::AppearanceFixture {
protected:
    // The data module as stage 0 leaves it: not configured yet.
    TCoreDM& startUnconfigured()
    {
        // Both stages must be registered before startHost, so the data module exists once the host
        // stands but has no connection settings yet.
        app().RegisterLifecycleCallback(ui::AppearanceStage);
        app().RegisterLifecycleCallback(CoreDMStage);
        startHost();
        return *CoreDM();
    }

    // Counts the host log entries whose title matches exactly.
    int countOf(const QString& title) const { return int(logWithTitle(title).size()); }

    CorePackageServices services;
};

TEST_F(CorePackageServicesTest, WithoutADataModuleEveryCallDoesNothing)
{
    // The host is never started here, so there is no data module; an empty host log shows that
    // none of the calls below did anything.
    ASSERT_EQ(CoreDM(), nullptr);
    services.UseHostConnection(nullptr);
    services.ConfigureConnection(QStringLiteral("Provider=SQLite;Data Source=x.db"), 5);
    services.ApplyDateTimeFormats();
    services.ApplyEditorFont({});
    services.SetEditButtonStyle(0);
    services.Reconnect();
    services.DetachConnection();
    EXPECT_TRUE(host.log().entries().empty());
}

TEST_F(CorePackageServicesTest, AConfiguredConnectionRunsStatementsWithItsTimeoutEverywhere)
{
    TCoreDM& dm = startUnconfigured();
    // The timeout of 17 must reach the connection and each of its three queries.
    services.ConfigureConnection(database->connectionString(), 17);
    EXPECT_EQ(dm.ADOConnection1().commandTimeout(), 17);
    for (db::Query* query : {&dm.queDataSet1(), &dm.queDataSet2(), &dm.queCommand()})
        EXPECT_EQ(query->commandTimeout(), 17);
    dm.RunStatement(nullptr, QStringLiteral("CREATE TABLE T (A INT)"), true);
    // This insert succeeds only if the module created the table in the host's own database.
    hostSql(QStringLiteral("INSERT INTO T VALUES (1)")); // the table is in the host's database
    EXPECT_EQ(countOf(QStringLiteral("SQL执行")), 1);
}

TEST_F(CorePackageServicesTest, ReconnectOpensAClosedConnectionAgain)
{
    TCoreDM& dm = startUnconfigured();
    services.ConfigureConnection(database->connectionString(), 30);
    dm.ADOConnection1().open();
    dm.ADOConnection1().close();
    services.Reconnect();
    EXPECT_TRUE(dm.ADOConnection1().isConnected());
    dm.RunStatement(nullptr, QStringLiteral("CREATE TABLE T (A INT)"), true);
}

TEST_F(CorePackageServicesTest, AReconnectThatCannotConnectIsIgnored)
{
    TCoreDM& dm = startUnconfigured();
    // The database sits in a directory that does not exist, so opening it fails.
    services.ConfigureConnection(
        host::HostDatabase::sqliteConnectionString(dir.filePath(QStringLiteral("no/such/x.db"))),
        30);
    // The failed reconnect is swallowed, and the connection stays closed.
    EXPECT_NO_THROW(services.Reconnect());
    EXPECT_FALSE(dm.ADOConnection1().isConnected());
}

TEST_F(CorePackageServicesTest, TheHostsSharedConnectionRunsStatementsWithoutTheModulesLogEntries)
{
    TCoreDM& dm = startUnconfigured();
    // Once attached to the host's connection, the module's statements run, and a failing one still
    // throws, but neither a success nor a failure entry is logged.
    services.UseHostConnection(app().GetConnectionObject().get());
    EXPECT_TRUE(dm.ADOConnection1().isAttached());
    hostSql(QStringLiteral("CREATE TABLE T (A INT)"));
    dm.RunStatement(nullptr, QStringLiteral("INSERT INTO T VALUES (1)"), true);
    EXPECT_THROW(dm.RunStatement(nullptr, QStringLiteral("INSERT INTO Missing VALUES (1)"), true),
                 Exception);
    EXPECT_EQ(countOf(QStringLiteral("SQL执行")), 0);
    EXPECT_EQ(countOf(QStringLiteral("SQL执行失败")), 0);
    EXPECT_EQ(database->run(QStringLiteral("SELECT A FROM T")).rows.size(), 1u);

    // Detaching from the borrowed connection leaves the module neither attached nor connected.
    services.DetachConnection();
    EXPECT_FALSE(dm.ADOConnection1().isAttached());
    EXPECT_FALSE(dm.ADOConnection1().isConnected());
}

TEST_F(CorePackageServicesTest, AnObjectThatIsNoConnectionIsRefused)
{
    startUnconfigured();
    try {
        // The resource module is not a connection, so attaching to it throws kNoInterface.
        services.UseHostConnection(host.state().resourceModule.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), db::kNoInterface);
    }
}

TEST_F(CorePackageServicesTest, DetachingKeepsTheModulesOwnConnectionOpen)
{
    TCoreDM& dm = startUnconfigured();
    services.ConfigureConnection(database->connectionString(), 30);
    dm.ADOConnection1().open();
    // Detaching when the module uses its own connection keeps that connection open.
    services.DetachConnection();
    EXPECT_TRUE(dm.ADOConnection1().isConnected());
}

TEST_F(CorePackageServicesTest, AppearanceCallsReachTheSharedAppearance)
{
    startUnconfigured();
    services.SetEditButtonStyle(0);
    EXPECT_EQ(ui::SharedAppearance()->cxtEditStyle().focused.buttonStyle,
              ui::EditButtonStyle::Flat);
    services.ApplyEditorFont({true, QStringLiteral("Tahoma"), 20, 0, QFont()});
    EXPECT_EQ(ui::SharedAppearance()->cxHintStyle().captionFont.pointSize(), 16);
    services.ApplyDateTimeFormats();
    EXPECT_TRUE(ui::SharedAppearance()->editorFormats().useApplicationDateTimeFormats());
    // Applying the date-time formats writes exactly one log entry with this title.
    EXPECT_EQ(countOf(QStringLiteral("(修正后)系统环境变量")), 1);
}

} // namespace
