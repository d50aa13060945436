#include "BareGridOpen.h"

#include "platform/abi/Exception.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTableView>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace cv::bench {

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Rows kept as one flat vector of cells.
class BareModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override
    {
        return m_columns.isEmpty() ? 0 : int(m_cells.size() / std::size_t(m_columns.size()));
    }
    int columnCount(const QModelIndex& = {}) const override { return int(m_columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[std::size_t(index.row()) * std::size_t(m_columns.size()) +
                       std::size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return m_columns.value(section);
    }

    void load(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
        const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
        const int columns = sqlite3_column_count(raw);
        beginResetModel();
        for (int c = 0; c < columns; ++c)
            m_columns << QString::fromUtf8(sqlite3_column_name(raw, c));
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                m_cells.push_back(cell(raw, c));
        }
        endResetModel();
        if (rc != SQLITE_DONE)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
    }

private:
    static QVariant cell(sqlite3_stmt* statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        default:
            return {};
        }
    }

    QStringList m_columns;
    std::vector<QVariant> m_cells;
};

} // namespace

int BareGridOpen(sqlite3* db, const char* sql, QSize viewSize)
{
    BareModel model;
    model.load(db, sql);
    QTableView view;
    view.setModel(&model);
    view.resize(viewSize);
    view.show();
    view.grab(); // the first page, painted
    return model.rowCount();
}

} // namespace cv::bench
