/*
 * Keeps the host log as a ring bounded by both entry count and byte size. append first evicts by
 * count, then by bytes, and only then pushes the entry and its UTC time. spillOldest writes
 * evicted entries as JSON lines to the spill file, rotating it first, and then removes them from
 * both deques. The two deques always move in step, so m_times[i] is the time of m_entries[i]; the
 * byte total and spilled count follow every removal.
 */
#include "HostLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cv::host {

namespace {

QByteArray lineOf(const LogEntry& e, const QDateTime& time)
{
    const QJsonObject object{{QStringLiteral("time"), time.toString(Qt::ISODateWithMs)},
                             {QStringLiteral("level"), e.level},
                             {QStringLiteral("app"), e.app},
                             {QStringLiteral("source"), e.source},
                             {QStringLiteral("title"), e.title},
                             {QStringLiteral("text"), e.text}};
    // Compact JSON plus a newline gives one object per line in the spill file.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

qint64 bytesOf(const LogEntry& e)
{
    // Two bytes per UTF-16 unit of the four texts; the level and time are not counted. For
    // example, app "ab" and text "xyz" give 10.
    return 2 * (e.app.size() + e.source.size() + e.title.size() + e.text.size());
}

} // namespace

void HostLog::append(LogEntry entry)
{
    // A full ring gives up its oldest quarter at once, so the file is opened
    // once per many entries rather than once per entry.
    if (m_entries.size() >= m_capacity)
        spillOldest(std::max<std::size_t>(1, m_capacity / 4));
    const qint64 size = bytesOf(entry);
    // Evicts the oldest entries until the total plus the new entry fits in three quarters of the
    // byte cap, always at least one. With a cap of 100, 90 bytes held in 20-byte entries and a
    // 20-byte new entry, count reaches 2 (90-40+20=70 ≤ 75). An oversized entry empties the ring
    // and is still appended.
    if (m_bytes + size > m_byteCapacity && !m_entries.empty()) {
        std::size_t count = 0;
        for (qint64 freed = 0; count < m_entries.size() &&
                               (m_bytes - freed + size > m_byteCapacity * 3 / 4 || count == 0);
             ++count)
            freed += bytesOf(m_entries[count]);
        spillOldest(count);
    }
    m_entries.push_back(std::move(entry));
    m_times.push_back(QDateTime::currentDateTimeUtc());
    m_bytes += size;
}

void HostLog::setCapacity(std::size_t capacity)
{
    // A capacity of zero becomes 1.
    m_capacity = std::max<std::size_t>(1, capacity);
    if (m_entries.size() > m_capacity)
        spillOldest(m_entries.size() - m_capacity);
}

void HostLog::setSpillFile(const QString& path, qint64 limit)
{
    m_spillFile = path;
    m_fileLimit = std::max<qint64>(1, limit);
}

void HostLog::spillOldest(std::size_t count)
{
    count = std::min(count, m_entries.size());
    if (!m_spillFile.isEmpty()) {
        // Rotation looks at the file's size before this batch is written, so a file can pass its
        // limit by one batch before it moves aside.
        rotateIfFull();
        QFile file(m_spillFile);
        // Entries that cannot be written are dropped all the same: the
        // ring's bound matters more than the file.
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // Permissions are set again after opening so that an existing, wider file is narrowed. If
        // either step fails, nothing is written, yet the entries are still removed below.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, ownerOnly) &&
            file.setPermissions(ownerOnly)) {
            QByteArray lines;
            for (std::size_t i = 0; i < count; ++i)
                lines += lineOf(m_entries[i], m_times[i]);
            file.write(lines);
        }
    }
    // Bytes are subtracted before the erase because bytesOf reads the entries being removed.
    for (std::size_t i = 0; i < count; ++i)
        m_bytes -= bytesOf(m_entries[i]);
    m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(count));
    m_times.erase(m_times.begin(), m_times.begin() + std::ptrdiff_t(count));
    m_spilled += count;
}

void HostLog::rotateIfFull()
{
    // A spill file that does not exist yet reports size 0, so it is never rotated.
    if (QFileInfo(m_spillFile).size() < m_fileLimit)
        return;
    const QString older = m_spillFile + QStringLiteral(".1");
    // The old ".1" is removed first because QFile::rename does not replace an existing file.
    QFile::remove(older);
    QFile::rename(m_spillFile, older);
}

} // namespace cv::host
