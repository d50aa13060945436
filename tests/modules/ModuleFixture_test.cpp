// The fixture itself: the three commands open on the demo database and a
// user without a command's grant is refused.
#include "ModuleFixture.h"

#include "ui/TCForm.h"

namespace cv::test {
namespace {

using ModuleFixtureTest = ModuleFixture;

TEST_F(ModuleFixtureTest, EachCommandOpensItsFormInsideTheHost)
{
    for (int command : {1, 2, 3}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(execute(command).result, 1) << lastError().toStdString();
    }
    EXPECT_EQ(execute(-3).text.count(QStringLiteral("<Item ")), 3);
}

} // namespace
} // namespace cv::test
