/*
 * Tests TCVPrivileges against FakePrivileges. Without a provider everything is refused and hidden.
 * With one, commands are checked under an application name, IsAllowed answers only once the
 * service was fetched, BindActions hides actions that are not granted and can trace each decision,
 * and stages create and free one instance.
 */
#include "WrapperFixture.h"

#include "services/ServiceStages.h"
#include "services/TCVPrivileges.h"

#include <QAction>

namespace cv::test {
namespace {

using services::TCVPrivileges;

class TCVPrivilegesTest : public WrapperFixture {
protected:
    void SetUp() override
    {
        WrapperFixture::SetUp();
        startHost();
        // Permissions are looked up by object name. Action2 is never granted in these tests.
        approval.setObjectName(QStringLiteral("Action_Approval"));
        action1.setObjectName(QStringLiteral("Action1"));
        unknownAction.setObjectName(QStringLiteral("Action2"));
    }

    // Collects the text of log entries titled "设置权限节点", checking that each one is level 0 and from
    // source "权限".
    QStringList traces() const
    {
        QStringList found;
        for (const auto& e : logWithTitle(QStringLiteral("设置权限节点"))) {
            EXPECT_EQ(e.level, 0);
            EXPECT_EQ(e.source, QStringLiteral("权限"));
            found << e.text;
        }
        return found;
    }

    ComPtr<FakePrivileges> service{new FakePrivileges};
    QAction approval;
    QAction action1;
    QAction unknownAction;
};

TEST_F(TCVPrivilegesTest, WithoutHostServiceEverythingIsRefusedAndHidden)
{
    TCVPrivileges privileges;
    // With no provider CheckCommand refuses, yet Obtained is true, because the failed attempt
    // still counts.
    EXPECT_FALSE(privileges.CheckCommand(1));
    EXPECT_TRUE(privileges.Obtained());
    EXPECT_FALSE(privileges.IsAllowed(QStringLiteral("Action1")));
    privileges.BindActions({&approval, &action1});
    EXPECT_FALSE(approval.isVisible());
    EXPECT_FALSE(action1.isVisible());
}

TEST_F(TCVPrivilegesTest, CheckCommandAsksTheHostOnceUnderTheApplicationName)
{
    const auto package = provide(QStringLiteral("ICVPrivileges"), unknown(service));
    TCVPrivileges privileges;
    EXPECT_TRUE(privileges.CheckCommand(1));
    service->commandAllowed = 0;
    EXPECT_FALSE(privileges.CheckCommand(3, QStringLiteral("Other")));
    EXPECT_EQ(service->commandChecks,
              (QStringList{QStringLiteral("1 Corvelian -1"), QStringLiteral("3 Other -1")}));
    ASSERT_EQ(package->requests.size(), 1u);
    EXPECT_EQ(package->requests[0].first, 0);
}

TEST_F(TCVPrivilegesTest, IsAllowedAnswersFalseUntilTheServiceWasObtained)
{
    provide(QStringLiteral("ICVPrivileges"), unknown(service));
    service->allowed = {QStringLiteral("Action1")};
    TCVPrivileges privileges;
    // IsAllowed does not fetch the service itself. It answers false until CheckCommand has done
    // so.
    EXPECT_FALSE(privileges.IsAllowed(QStringLiteral("Action1")));
    privileges.CheckCommand(1);
    EXPECT_TRUE(privileges.IsAllowed(QStringLiteral("Action1")));
    EXPECT_FALSE(privileges.IsAllowed(QStringLiteral("Action2")));
}

TEST_F(TCVPrivilegesTest, BindActionsKeepsVisibleActionsThatAreGranted)
{
    provide(QStringLiteral("ICVPrivileges"), unknown(service));
    service->allowed = {QStringLiteral("Action_Approval"), QStringLiteral("Action1")};
    // An action stays visible only if it was visible and is granted. Hidden and granted stays
    // hidden, visible and granted stays visible, visible and not granted is hidden. Tracing is
    // off, so nothing is logged.
    approval.setVisible(false);
    TCVPrivileges privileges;
    privileges.CheckCommand(1);
    privileges.BindActions({&approval, &action1, &unknownAction});
    EXPECT_FALSE(approval.isVisible());
    EXPECT_TRUE(action1.isVisible());
    EXPECT_FALSE(unknownAction.isVisible());
    EXPECT_TRUE(traces().isEmpty());
}

TEST_F(TCVPrivilegesTest, TraceLogsEveryActionWithItsVisibilityAndAnswer)
{
    provide(QStringLiteral("ICVPrivileges"), unknown(service));
    service->allowed = {QStringLiteral("Action_Approval")};
    host.config().privilegeTrace = true;
    approval.setVisible(false);
    TCVPrivileges privileges;
    privileges.CheckCommand(1);
    privileges.BindActions({&approval, &action1});
    // Each entry reads "name:previous visibility -> answer". Action1 was visible but is not
    // granted.
    EXPECT_EQ(traces(), (QStringList{QStringLiteral("Action_Approval:False -> True"),
                                     QStringLiteral("Action1:True -> False")}));
    EXPECT_FALSE(approval.isVisible());
    EXPECT_FALSE(action1.isVisible());
}

TEST_F(TCVPrivilegesTest, StagesCreateAndFreeTheInstance)
{
    services::PrivilegesStage(shell::StageStart);
    TCVPrivileges* first = &services::Privileges();
    // A second start keeps the first instance, and stop frees it, so the accessor throws.
    services::PrivilegesStage(shell::StageStart);
    EXPECT_EQ(&services::Privileges(), first);
    services::PrivilegesStage(shell::StageStop);
    EXPECT_THROW(services::Privileges(), Exception);
}

} // namespace
} // namespace cv::test
