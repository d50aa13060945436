// The pharmacist's unsaved work on the audit list: the tick and the reason of
// every row changed since the list was loaded, by audit record (VFK01; the
// prescription CBM01 where a list has no record column). A reload of the list
// can put them back on the rows that still hold the same record.
#pragma once

#include "platform/memtable/MemTable.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace cv::modules::rx_audit {

class AuditMarks {
public:
    // Notes the tick and reason of the list's current row (after its post).
    void Note(const MemTable& list);
    void Clear() { m_marks.clear(); }
    bool IsEmpty() const { return m_marks.isEmpty(); }
    int Count() const { return int(m_marks.size()); }

    // Puts the noted ticks and reasons back on the rows of `list` that hold a
    // noted record, where the fields are writable, and forgets the records
    // that are no longer listed. Answers the number of rows changed.
    int Restore(MemTable& list);

    // The column that identifies an audit record in `list`; empty when none.
    static QString KeyField(const MemTable& list);

private:
    struct Mark {
        QVariant check;
        QVariant reason;
    };

    QString m_keyField;
    QHash<qint64, Mark> m_marks;
};

} // namespace cv::modules::rx_audit
