// The host's log: the latest entries a module and the host wrote, in order,
// as a bounded ring. A long session cannot make it grow without bound: once
// the ring holds its number of entries or of bytes (save documents make
// large entries) its oldest entries move to the spill file (rotated to
// "<file>.1" past its size limit) or, without one, are dropped. The entries
// name patients: the spill files are readable by their owner only (0600).
#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <deque>

namespace cv::host {

struct LogEntry {
    int level = 0;
    QString app;
    QString source;
    QString title;
    QString text;
};

class HostLog {
public:
    static constexpr std::size_t kDefaultCapacity = 5000;
    static constexpr qint64 kDefaultFileLimit = 4 * 1024 * 1024;
    static constexpr qint64 kDefaultByteCapacity = 8 * 1024 * 1024;

    explicit HostLog(std::size_t capacity = kDefaultCapacity,
                     qint64 byteCapacity = kDefaultByteCapacity)
        : m_capacity(capacity), m_byteCapacity(byteCapacity)
    {
    }

    void append(LogEntry entry);
    // The entries the ring holds, oldest first.
    const std::deque<LogEntry>& entries() const { return m_entries; }
    void clear()
    {
        m_entries.clear();
        m_times.clear();
        m_bytes = 0;
    }
    // The bytes the ring's entries take (their texts as UTF-16).
    qint64 bytes() const { return m_bytes; }

    // At least one entry is always kept.
    void setCapacity(std::size_t capacity);
    std::size_t capacity() const { return m_capacity; }
    // Where older entries go, one JSON object a line; an empty path drops them.
    // A file past `limit` bytes becomes "<path>.1" (replacing an older one).
    void setSpillFile(const QString& path, qint64 limit = kDefaultFileLimit);
    const QString& spillFile() const { return m_spillFile; }
    // How many entries left the ring since the start (written or dropped).
    std::size_t spilled() const { return m_spilled; }

private:
    void spillOldest(std::size_t count);
    void rotateIfFull();

    std::deque<LogEntry> m_entries;
    std::deque<QDateTime> m_times; // when each entry was appended (UTC), for the file
    std::size_t m_capacity;
    qint64 m_byteCapacity;
    qint64 m_bytes = 0;
    QString m_spillFile;
    qint64 m_fileLimit = kDefaultFileLimit;
    std::size_t m_spilled = 0;
};

} // namespace cv::host
