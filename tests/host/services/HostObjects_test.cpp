// The common part of the host's interface objects: each answers its name and
// version, and GetLastError with no place for the text fails without losing it.
#include "ServicesFixture.h"

#include "host/system/SystemPackage.h"

using namespace cv;
using namespace cv::host;
using namespace cv::host::testing;
using namespace corvelian;

namespace {

using HostObjectsTest = ServicesFixture;

TEST_F(HostObjectsTest, AnswerNameVersionAndKeepTheirLastError)
{
    struct Case {
        ComPtr<ICVInterface> object;
        QString name;
        double version;
    };
    const Case cases[] = {
        {create<ICVPrivileges>(QStringLiteral("ICVPrivileges"), true).as<ICVInterface>(),
         QStringLiteral("ICVPrivileges"), 1.0},
        {create<ICVPrintPreview>(QStringLiteral("ICVPrintPreview"), true).as<ICVInterface>(),
         QStringLiteral("ICVPrintPreview"), 2.0},
        {SystemPackage::install(*state, database).as<ICVInterface>(), QStringLiteral("CV.System"),
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(c.object);
        WideString name;
        double version = 0;
        EXPECT_EQ(c.object->GetName(name.put()), CV_OK);
        EXPECT_EQ(name.toQString(), c.name);
        EXPECT_EQ(c.object->GetVersion(&version), CV_OK);
        EXPECT_EQ(version, c.version);

        EXPECT_EQ(c.object->GetVersion(nullptr), CV_E_POINTER);
        EXPECT_EQ(c.object->GetLastError(nullptr), CV_E_POINTER);
        WideString reason;
        EXPECT_EQ(c.object->GetLastError(reason.put()), CV_OK);
        EXPECT_EQ(reason.toQString(), QStringLiteral("Invalid pointer"));
    }
}

} // namespace
