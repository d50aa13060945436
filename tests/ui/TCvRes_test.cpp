/*
 * Tests resource access through the TCvRes singleton that starting the host creates. Covered are
 * icons loaded singly or into image lists, with and without a fallback; per-size caching; decoding
 * icon files and other images; and the busy cursor written to and removed from the temp path. Also
 * covered are a start without the system library, shutdown, and user values read through
 * CVUserInfo. The last test pins the FindResource contract of the HostResourceModule that tests
 * install as the host's resource module.
 */
#include "UiFixture.h"

#include "ui/CVUserInfo.h"

#include "platform/abi/WideString.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace cv::test {
namespace {

using ui::CVUserInfo;
using ui::TCvRes;
using widgets::ImageList;

class TCvResTest : public UiFixture {
protected:
    // Starts the host only when no instance exists, so tests that started it with their own config
    // keep that config.
    const TCvRes& res()
    {
        if (!TCvRes::instance())
            startHost();
        return *TCvRes::instance();
    }
};

// With fallback 0, the missing number still adds a slot, which stays blank. The found slot matches
// a direct LoadIcon of the same number at 16 pixels.
TEST_F(TCvResTest, MissingIconLeavesBlankSlotWithoutFallback)
{
    ImageList list(16, 16);
    res().LoadIcons(list, {1116, 9999}, 0);
    ASSERT_EQ(list.count(), 2);
    QIcon expected;
    ASSERT_TRUE(res().LoadIcon(expected, 1116, 16));
    EXPECT_EQ(pixels(list.icon(0), 16), pixels(expected, 16));
    EXPECT_FALSE(isBlank(pixels(list.icon(0), 16)));
    EXPECT_TRUE(isBlank(pixels(list.icon(1), 16)));
}

// With a fallback number, the missing slot takes that icon's pixels.
TEST_F(TCvResTest, MissingIconTakesFallback)
{
    ImageList list(24, 24);
    res().LoadIcons(list, {1116, 9999}, 1116);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(pixels(list.icon(1), 24), pixels(list.icon(0), 24));
    EXPECT_FALSE(isBlank(pixels(list.icon(1), 24)));
}

// Each size yields an icon holding exactly that size, and two numbers give different pixels.
TEST_F(TCvResTest, IconsDifferPerNumberAndAreDrawnForTheListSize)
{
    for (int size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        QIcon list, save;
        ASSERT_TRUE(res().LoadIcon(list, 1116, size));
        ASSERT_TRUE(res().LoadIcon(save, 1103, size));
        EXPECT_EQ(list.availableSizes(), QList<QSize>{QSize(size, size)});
        EXPECT_NE(pixels(list, size), pixels(save, size));
    }
}

// The faults hook is set after the first load, and calls() stays 0, so the second list took the
// icon from the cache without asking the host. Both lists share one QIcon cache key. A different
// size is a separate entry with its own key.
TEST_F(TCvResTest, AnIconIsReadOnceAndSharedByEveryListThatAsksAgain)
{
    ImageList first(16, 16), second(16, 16);
    res().LoadIcons(first, {1116}, 0);
    host.state().faults->failCall(0);
    res().LoadIcons(second, {1116}, 0);
    EXPECT_EQ(host.state().faults->calls(), 0u) << "the host was asked again";
    EXPECT_EQ(second.icon(0).cacheKey(), first.icon(0).cacheKey());
    QIcon other;
    EXPECT_TRUE(res().LoadIcon(other, 1116, 24)) << "another size is another icon";
    EXPECT_NE(other.cacheKey(), first.icon(0).cacheKey());
}

// The host's icon files hold plain 32-bit bitmaps: every size read back as it
// was drawn, soft edges and transparent background included.
TEST_F(TCvResTest, TheHostsIconFilesKeepEachSizeWithItsTransparency)
{
    // The file holds three images, stepping 16, 24 and 32 by 8. Image 0 needs no jump. Each image
    // must report its size before decoding, match the drawn icon pixel for pixel, have a
    // transparent top-left pixel and at least one partly transparent pixel.
    QBuffer file;
    file.setData(host::makeIconFile(1116));
    QImageReader reader(&file, "ico");
    ASSERT_EQ(reader.imageCount(), 3);
    for (int i = 0, size = 16; i < 3; ++i, size += 8) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(i == 0 || reader.jumpToImage(i));
        EXPECT_EQ(reader.size(), QSize(size, size)) << "the size is told before decoding";
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image, host::drawStandardIcon(1116, size)) << "read back as drawn";
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        int soft = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                soft += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
        EXPECT_GT(soft, 0) << "antialiased edges keep their partial alpha";
    }
}

// A resource that is another image than an icon file still loads, and an
// icon without the size asked for is scaled from its largest image.
TEST_F(TCvResTest, AnIconWithoutTheSizeAskedForIsScaledFromItsLargestImage)
{
    // Both resources are named "I" plus the number passed to LoadIcon: "I7" is a 32x32 red PNG and
    // "I8" an icon file. At 20 pixels the PNG is scaled and its centre stays red. At 48, larger
    // than any image in the file, the icon holds only 48x48 and is not blank. At 24 it is the
    // file's image 1, unscaled.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
    ComPtr<host::HostResourceModule> module(new host::HostResourceModule);
    module->add(QStringLiteral("I7"), QStringLiteral("ICON"), png);
    module->add(QStringLiteral("I8"), QStringLiteral("ICON"), host::makeIconFile(1116));
    host.state().resourceModule = ComPtr<corvelian::ICVUnknown>(module.get());
    QIcon scaled, fromFile, exact;
    ASSERT_TRUE(res().LoadIcon(scaled, 7, 20));
    EXPECT_EQ(pixels(scaled, 20).pixel(10, 10), QColor(Qt::red).rgba());
    ASSERT_TRUE(res().LoadIcon(fromFile, 8, 48));
    EXPECT_EQ(fromFile.availableSizes(), QList<QSize>{QSize(48, 48)});
    EXPECT_FALSE(isBlank(pixels(fromFile, 48)));
    ASSERT_TRUE(res().LoadIcon(exact, 8, 24));
    QBuffer file;
    file.setData(host::makeIconFile(1116));
    QImageReader reader(&file, "ico");
    ASSERT_TRUE(reader.jumpToImage(1));
    EXPECT_EQ(pixels(exact, 24), reader.read().convertToFormat(QImage::Format_ARGB32))
        << "the file's own 24-pixel image, not a scaled one";
}

// A preset 8x8 icon is cleared to null when the name is missing, and the pixmap overload also
// returns false.
TEST_F(TCvResTest, LoadGraphicReportsMissingResourceAsFailure)
{
    QIcon icon(QPixmap(8, 8));
    EXPECT_FALSE(res().LoadGraphic(icon, QStringLiteral("I9999"), 16));
    EXPECT_TRUE(icon.isNull());
    QPixmap bitmap;
    EXPECT_FALSE(res().LoadGraphic(bitmap, QStringLiteral("nothing")));
}

// The installed cursor is a 32x32 bitmap with its hot spot at the centre, and Busy.ani no longer
// exists in the temp path afterwards.
TEST_F(TCvResTest, BusyCursorIsInstalledAndItsFileRemoved)
{
    res();
    ASSERT_TRUE(TCvRes::instance()->BusyCursorLoaded());
    const QCursor cursor = ui::busyCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16));
    EXPECT_FALSE(QFile::exists(host.config().tempPath + QStringLiteral("Busy.ani")));
}

// Busy.ani in the temp path is a symbolic link to another file holding "keep". Starting must leave
// that file's contents unchanged and still load the cursor.
TEST_F(TCvResTest, BusyCursorFileNeverWritesThroughAPlantedLink)
{
    const QString victim = tempDir.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    ASSERT_TRUE(QFile::link(victim, host.config().tempPath + QStringLiteral("Busy.ani")));
    res();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    EXPECT_TRUE(TCvRes::instance()->BusyCursorLoaded());
}

// Without the library the instance still exists, but no module or cursor is loaded. busyCursor
// falls back to Qt::WaitCursor, LoadIcons adds a blank slot even with a fallback, and user values
// come back empty or 0 although they are set.
TEST_F(TCvResTest, WithoutSystemLibraryNothingLoads)
{
    host.config().provideLibrary = false;
    startHost();
    ASSERT_NE(TCvRes::instance(), nullptr);
    EXPECT_FALSE(TCvRes::instance()->HasResourceModule());
    EXPECT_FALSE(TCvRes::instance()->BusyCursorLoaded());
    EXPECT_EQ(ui::busyCursor().shape(), Qt::WaitCursor);
    ImageList list(16, 16);
    TCvRes::instance()->LoadIcons(list, {1116}, 1116);
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(isBlank(pixels(list.icon(0), 16)));
    host.config().userValues.insert(QStringLiteral("EmpName"), QStringLiteral("张三"));
    EXPECT_EQ(CVUserInfo::EmpName(), QString());
    EXPECT_EQ(CVUserInfo::DeptId(), 0);
}

// ShutDown destroys the singleton and busyCursor reverts to the plain wait cursor.
TEST_F(TCvResTest, StageOneFreesResourcesAndRestoresHourglass)
{
    res();
    app().ShutDown();
    EXPECT_EQ(TCvRes::instance(), nullptr);
    EXPECT_EQ(ui::busyCursor().shape(), Qt::WaitCursor);
}

// "12" and "-3" parse as numbers, while "abc" and the empty value give 0. Text values come back
// unchanged.
TEST_F(TCvResTest, UserValuesAreReadAsTheHostAnswers)
{
    startHost();
    struct Case {
        const char* value;
        int number;
    } cases[] = {{"12", 12}, {"abc", 0}, {"", 0}, {"-3", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        host.config().userValues.insert(QStringLiteral("Empid"), QString::fromUtf8(c.value));
        host.config().userValues.insert(QStringLiteral("DeptId"), QString::fromUtf8(c.value));
        EXPECT_EQ(CVUserInfo::Empid(), c.number);
        EXPECT_EQ(CVUserInfo::DeptId(), c.number);
    }
    host.config().userValues.insert(QStringLiteral("EmpName"), QStringLiteral("张三"));
    EXPECT_EQ(CVUserInfo::EmpName(), QStringLiteral("张三"));
    EXPECT_EQ(CVUserInfo::UserValue(QString()), QString());
}

// `size` starts at 99 to prove a miss overwrites it with 0. Names match regardless of case, as
// "i1" finds "I1". The full length 6 is reported while only 3 bytes are copied, so buffer[3] stays
// 0. A null size pointer gives CV_E_POINTER.
TEST(HostResourceModule, AnswersFalseForMissingAndCopiesUpToCapacity)
{
    ComPtr<host::HostResourceModule> module(new host::HostResourceModule);
    module->add(QStringLiteral("I1"), QStringLiteral("ICON"), QByteArray("abcdef"));
    std::uint32_t size = 99;
    EXPECT_EQ(module->FindResource(u"I2", u"ICON", nullptr, 0, &size), corvelian::CV_FALSE);
    EXPECT_EQ(size, 0u);
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(module->FindResource(u"i1", u"icon", buffer, 3, &size), corvelian::CV_OK);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 4), QByteArray("abc\0", 4));
    EXPECT_EQ(module->FindResource(u"I1", u"ICON", buffer, 3, nullptr), corvelian::CV_E_POINTER);
}

} // namespace
} // namespace cv::test
