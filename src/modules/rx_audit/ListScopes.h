// Scopes over the audit list that undo themselves, also when an error ends
// the work early.
#pragma once

#include "platform/memtable/MemTable.h"

namespace cv::modules::rx_audit {

// A loop over the rows: the display frozen, and the cursor back on its row
// at the end (where the loop ended when that row is gone).
class RowLoop {
public:
    explicit RowLoop(MemTable& table) : m_table(table), m_freeze(table), m_row(table.bookmark()) {}
    ~RowLoop()
    {
        try {
            if (m_table.bookmarkValid(m_row))
                m_table.gotoBookmark(m_row);
        } catch (...) {
            // A row left in edit state that cannot be posted stays current.
        }
    }
    RowLoop(const RowLoop&) = delete;
    RowLoop& operator=(const RowLoop&) = delete;

private:
    MemTable& m_table;
    DisplayFreeze m_freeze;
    MemTable::Bookmark m_row;
};

// Edits the current row, assigns and posts. A refused assignment leaves the
// row as it was, unless the user had already changed it before.
template <class Assign> void ChangeRow(MemTable& table, Assign assign)
{
    const bool changedBefore = table.state() != MemTable::State::Browse && table.modified();
    table.edit();
    try {
        assign();
        table.post();
    } catch (...) {
        if (table.state() != MemTable::State::Browse && !changedBefore)
            table.cancel();
        throw;
    }
}

} // namespace cv::modules::rx_audit
