// The host log as a bounded ring: what a long session keeps in memory, what
// goes to the rotating file, and what the headless host prints.
#include "host/HostLog.h"
#include "host/app/HeadlessRunner.h"
#include "host/app/HostRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace cv::host;

namespace {

// Title and text both carry n, so the test can check the position of an entry in the ring and in
// the file.
LogEntry entry(int n)
{
    return {0, QStringLiteral("app"), QStringLiteral("source"), QStringLiteral("title %1").arg(n),
            QStringLiteral("第%1条").arg(n)};
}

// One JSON object per non-empty line; the empty piece after the trailing newline is skipped.
QList<QJsonObject> jsonLines(const QByteArray& text)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// A file that cannot be opened gives an empty list, so a missing spill file reads as zero lines.
QList<QJsonObject> fileLines(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? jsonLines(file.readAll()) : QList<QJsonObject>();
}

class HostLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(HostLogTest, TheRingKeepsTheLatestEntriesInOrderAndTheFileTheOlderOnes)
{
    // Capacity is 8 entries.
    HostLog log(8);
    const QString path = dir.filePath(QStringLiteral("host.log"));
    log.setSpillFile(path);
    for (int n = 0; n < 100; ++n) {
        log.append(entry(n));
        // The bound is checked after every append, not only at the end.
        ASSERT_LE(log.entries().size(), 8u);
    }
    EXPECT_EQ(log.entries().back().title, QStringLiteral("title 99"));
    // Nothing is lost: each entry is either still in the ring or counted as spilled.
    EXPECT_EQ(log.spilled() + log.entries().size(), 100u);
    // Index of the oldest entry still held; with 8 held, first is 92 and the file must hold titles
    // 0 to 91 in order.
    const int first = 100 - int(log.entries().size());
    for (std::size_t i = 0; i < log.entries().size(); ++i)
        EXPECT_EQ(log.entries()[i].title, QStringLiteral("title %1").arg(first + int(i)));

    const QList<QJsonObject> written = fileLines(path);
    ASSERT_EQ(written.size(), first);
    for (int n = 0; n < first; ++n) {
        EXPECT_EQ(written[n][QStringLiteral("title")].toString(),
                  QStringLiteral("title %1").arg(n));
        EXPECT_EQ(written[n][QStringLiteral("text")].toString(), QStringLiteral("第%1条").arg(n));
        EXPECT_FALSE(written[n][QStringLiteral("time")].toString().isEmpty());
    }
}

TEST_F(HostLogTest, TheFileRotatesPastItsLimitAndWithoutOneOlderEntriesAreDropped)
{
    HostLog log(4);
    const QString path = dir.filePath(QStringLiteral("host.log"));
    // A 1000-byte limit on the spill file, which 2000 entries pass many times over.
    log.setSpillFile(path, 1000);
    for (int n = 0; n < 2000; ++n)
        log.append(entry(n));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral(".1")));
    // Each file ends at most one chunk past the limit; nothing else is kept.
    EXPECT_LT(QFileInfo(path).size(), 1400);
    EXPECT_LT(QFileInfo(path + QStringLiteral(".1")).size(), 1400);
    // Only host.log and host.log.1 remain; older rotations are not kept.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    const QList<QJsonObject> latest = fileLines(path);
    ASSERT_FALSE(latest.isEmpty());
    // The newest line on file is the entry just before the oldest one in the ring; with 4 held,
    // that is title 1995.
    EXPECT_EQ(latest.back()[QStringLiteral("title")].toString(),
              QStringLiteral("title %1").arg(2000 - int(log.entries().size()) - 1));

    // With no spill file set, entries leaving the ring are dropped but still counted by spilled.
    HostLog dropping(4);
    for (int n = 0; n < 50; ++n)
        dropping.append(entry(n));
    EXPECT_LE(dropping.entries().size(), 4u);
    EXPECT_EQ(dropping.spilled() + dropping.entries().size(), 50u);
}

// Save documents make large entries: the ring is bounded in bytes as well,
// and the files that take its older entries, which name patients, are the
// owner's alone, as is the host's data folder that holds them.
TEST_F(HostLogTest, TheRingIsBoundedInBytesAndItsFilesAreTheOwners)
{
    // At most 1000 entries and about 40000 bytes, whichever bound is reached first.
    HostLog log(1000, 40000);
    const QString path = dir.filePath(QStringLiteral("host.log"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The file already exists and is readable by group and others, so the log has to narrow those
    // permissions, not just create the file with them.
    ASSERT_TRUE(existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
    log.setSpillFile(path);
    LogEntry large = entry(0);
    // Each entry carries 5000 characters, so the byte bound is reached long before the 1000-entry
    // bound.
    large.text = QString(5000, QChar(u'患'));
    for (int n = 0; n < 50; ++n) {
        log.append(large);
        // The byte total may pass 40000 by a margin, but never by more than that.
        ASSERT_LE(log.bytes(), 40000 + 10100);
    }
    // The ring still holds at least one entry even though a single entry is large.
    EXPECT_GE(log.entries().size(), 1u);
    EXPECT_EQ(log.spilled() + log.entries().size(), 50u);
    EXPECT_EQ(fileLines(path).size(), qsizetype(log.spilled()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());

    // Test mode points the standard locations at test folders, so the user's real data folder is
    // never touched; it is switched off again right away.
    QStandardPaths::setTestModeEnabled(true);
    const QFileInfo folder(QFileInfo(HostRuntime::defaultLogPath()).path());
    QStandardPaths::setTestModeEnabled(false);
    // Asking for the default log path must have left its folder in place.
    ASSERT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & others, QFile::Permissions());
}

TEST_F(HostLogTest, TheHeadlessHostPrintsWhatTheRingHoldsAndWhereTheRestWent)
{
    HostOptions options;
    options.demoPath = dir.filePath(QStringLiteral("demo.db"));
    options.logFile = dir.filePath(QStringLiteral("older.log"));
    options.modulePath = HostRuntime::defaultModulePath();
    options.printLog = true;
    HostRuntime runtime(options);
    HostLog& log = runtime.host().state().log;
    // The --log-file option becomes the file that takes the ring's older entries.
    EXPECT_EQ(log.spillFile(), options.logFile);
    // Shrinking the ring to 6 makes most of the 20 entries spill to the file.
    log.setCapacity(6);
    for (int n = 0; n < 20; ++n)
        log.append(entry(n));

    QByteArray printed;
    QTextStream out(&printed);
    // Runs the headless host with the given options and captures what it prints; a zero return is
    // the only success this test accepts.
    ASSERT_EQ(runHeadless(runtime, options, out), 0);
    const QList<QJsonObject> lines = jsonLines(printed);
    QList<QJsonObject> entries;
    qint64 older = -1;
    for (const QJsonObject& line : lines) {
        // The summary line gives the number of older entries and the file they went to.
        if (line.contains(QStringLiteral("olderEntries"))) {
            older = line[QStringLiteral("olderEntries")].toInteger();
            EXPECT_EQ(line[QStringLiteral("logFile")].toString(), options.logFile);
        }
        // Entry lines are picked out by their title key; the summary line has none.
        if (line.contains(QStringLiteral("title")))
            entries << line;
    }
    EXPECT_EQ(older, qint64(log.spilled()));
    ASSERT_EQ(entries.size(), qsizetype(log.entries().size()));
    EXPECT_EQ(entries.back()[QStringLiteral("title")].toString(), log.entries().back().title);
    // The file holds exactly the spilled entries, matching the count printed.
    EXPECT_EQ(fileLines(options.logFile).size(), qsizetype(log.spilled()));
}

} // namespace
