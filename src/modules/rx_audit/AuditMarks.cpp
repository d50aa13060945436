/*
 * The audit list's unsaved ticks and reasons, kept by record id under whichever key column the
 * list has. Note stores the current row's values. Restore takes the whole set, keeps only the ids
 * that are still listed, and writes back the values that differ, one row at a time through
 * ChangeRow.
 */
#include "AuditMarks.h"

#include "AuditRules.h"
#include "AuditStore.h"

#include <utility>

namespace cv::modules::rx_audit {

namespace {

// A missing field (index -1) counts as not writable.
bool writable(const MemTable& list, int field)
{
    return field >= 0 && !list.fieldDef(field).readOnly;
}

bool same(const QVariant& a, const QVariant& b)
{
    // Null equals only null; other values compare as strings, so 1 and "1" are the same.
    return a.isNull() ? b.isNull() : !b.isNull() && a.toString() == b.toString();
}

} // namespace

QString AuditMarks::KeyField(const MemTable& list)
{
    // VFK01 wins over CBM01 when a list has both.
    for (const QString& name : {QStringLiteral("VFK01"), QStringLiteral("CBM01")}) {
        if (list.fieldIndex(name) >= 0)
            return name;
    }
    return {};
}

void AuditMarks::Note(const MemTable& list)
{
    const QString key = KeyField(list);
    const int check = list.fieldIndex(CheckField);
    const int reason = list.fieldIndex(ReasonField);
    if (key.isEmpty() || list.isNull(key) || (check < 0 && reason < 0))
        return;
    // Ids from another key column mean something different, so a change of key drops the earlier
    // marks.
    if (key != m_keyField) {
        m_marks.clear();
        m_keyField = key;
    }
    m_marks.insert(list.asInt64(key), {check >= 0 ? list.value(check) : QVariant(),
                                       reason >= 0 ? list.value(reason) : QVariant()});
}

int AuditMarks::Restore(MemTable& list)
{
    // Taking the set leaves m_marks empty, so the early return forgets everything, and only ids
    // found in the list are re-inserted.
    QHash<qint64, Mark> noted = std::exchange(m_marks, {});
    const int key = m_keyField.isEmpty() ? -1 : list.fieldIndex(m_keyField);
    const int check = list.fieldIndex(CheckField);
    const int reason = list.fieldIndex(ReasonField);
    const bool putCheck = writable(list, check);
    const bool putReason = writable(list, reason);
    if (noted.isEmpty() || key < 0 || !list.active() || (!putCheck && !putReason))
        return 0;

    int changed = 0;
    try {
        const RowLoop loop(list);
        const int rows = list.recordCount();
        for (int row = 0; row < rows; ++row) {
            const QVariant id = list.valueAt(row, key);
            const auto found = id.isNull() ? noted.cend() : noted.constFind(id.toLongLong());
            if (found == noted.cend())
                continue;
            const Mark& mark = found.value();
            m_marks.insert(found.key(), mark);
            const bool checkDiffers = putCheck && !same(list.valueAt(row, check), mark.check);
            const bool reasonDiffers = putReason && !same(list.valueAt(row, reason), mark.reason);
            if (!checkDiffers && !reasonDiffers)
                continue;
            // Record numbers are 1-based, so data row 0 is record 1.
            list.moveTo(row + 1);
            ChangeRow(list, [&] {
                if (checkDiffers)
                    list.setValue(check, mark.check);
                if (reasonDiffers)
                    list.setValue(reason, mark.reason);
            });
            ++changed;
        }
    } catch (...) {
        // Work not yet put back is still the user's.
        for (auto it = noted.cbegin(); it != noted.cend(); ++it)
            if (!m_marks.contains(it.key()))
                m_marks.insert(it.key(), it.value());
        throw;
    }
    return changed;
}

} // namespace cv::modules::rx_audit
