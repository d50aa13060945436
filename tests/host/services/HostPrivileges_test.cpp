// Privileges of the logged-in employee from the demo database's grants.
#include "ServicesFixture.h"

using namespace cv;
using namespace cv::host;
using namespace cv::host::testing;
using namespace corvelian;

namespace {

using PrivilegesTest = ServicesFixture;

// The cases are checked against the demo database's grants. The privileges object is created once,
// before the loop, and only config.userId changes between cases. The checks therefore depend on
// each call reading the current user when it runs, not when the object was made.
TEST_F(PrivilegesTest, GrantsCommandsAndActionsPerUser)
{
    const ComPtr<ICVPrivileges> privileges =
        create<ICVPrivileges>(QStringLiteral("ICVPrivileges"), true);
    ASSERT_TRUE(privileges);
    struct Case {
        int user;
        int command;
        const char16_t* action;
        bool commandGranted;
        bool actionGranted;
    };
    // Each case pairs a user with one command and one action. Some users hold a command but not
    // its action, so the two grants are checked on their own. User 4242 holds no grant, so every
    // check for that user comes out false.
    const Case cases[] = {
        {1001, 1, u"Action_Approval", true, true}, // director
        {1001, 3, u"Action1", true, false},
        {1002, 1, u"Action_Approval", true, false}, // doctor
        {1002, 2, u"Action_Approval", false, false},
        {1011, 3, u"Action_Approval", true, false}, // pharmacist
        {1011, 1, u"Action_Approval", false, false},
        {1000, 1, u"Action1", true, true},           // administrator
        {4242, 1, u"Action_Approval", false, false}, // nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        state->config.userId = c.user;
        EXPECT_EQ(privileges->CheckCommand(c.command, u"CV.DoctorMedicationApply", -1) != 0,
                  c.commandGranted);
        // The same command under an all lower-case application name must give the same answer, so
        // application names are compared without regard to case.
        EXPECT_EQ(privileges->CheckCommand(c.command, u"cv.doctormedicationapply", -1) != 0,
                  c.commandGranted);
        // A grant holds for its own application only.
        EXPECT_EQ(privileges->CheckCommand(c.command, u"CV.OtherModule", -1), 0);
        // An empty application name matches no grant, even for the administrator.
        EXPECT_EQ(privileges->CheckCommand(c.command, u"", -1), 0);
        EXPECT_EQ(privileges->IsAllowed(c.action) != 0, c.actionGranted);
    }
    // IsDefined does not depend on the user. The last user set in the loop, 4242, holds nothing,
    // and Action_Approval still counts as defined.
    EXPECT_NE(privileges->IsDefined(u"Action_Approval"), 0);
    EXPECT_EQ(privileges->IsDefined(u"Action_Unknown"), 0);
}

TEST_F(PrivilegesTest, TakesTheTraceSwitchFromTheSettings)
{
    EXPECT_FALSE(state->config.privilegeTrace);
    sql(QStringLiteral("INSERT INTO cv_settings VALUES ('Cv.PrivilegeTrace', '1')"));
    // The switch is read when the services are installed, so each change to cv_settings needs
    // another installHostServices before it shows. The value 'False' reads as off.
    installHostServices(*state, database);
    EXPECT_TRUE(state->config.privilegeTrace);
    sql(QStringLiteral("UPDATE cv_settings SET value = 'False' WHERE name = 'Cv.PrivilegeTrace'"));
    installHostServices(*state, database);
    EXPECT_FALSE(state->config.privilegeTrace);
}

} // namespace
