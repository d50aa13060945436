/*
 * Loads a statement's whole result into a minimal table model, swaps it into a QTableView and
 * paints the view once. BareModel::load prepares the statement, binds the named texts it uses,
 * then reads the column names and every cell row by row into a flat vector of Cells whose text
 * lives in one byte string. data() turns a cell into a QVariant only when the view asks for
 * display text. BareGridOpen hands the new model to the view as a child and deletes the model it
 * replaces.
 */
#include "BareGridOpen.h"

#include "platform/abi/Exception.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cv::bench {

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One cell as SQLite stored it; text is a range of the model's byte arena.
struct Cell {
    std::uint8_t type = SQLITE_NULL;
    union {
        std::int64_t integer;
        double real;
        struct {
            std::uint32_t offset;
            std::uint32_t length;
        } text;
    };
};

class BareModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Cells are stored row-major with no row breaks, so 3 columns and 30000 cells give 10000
        // rows; with no columns the count is 0 instead of a division by zero.
        return parent.isValid() || m_columns.isEmpty()
                   ? 0
                   : int(m_cells.size() / std::size_t(m_columns.size()));
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Row r, column c sits at r * columns + c in the flat vector.
        const Cell& cell = m_cells[std::size_t(index.row()) * std::size_t(m_columns.size()) +
                                   std::size_t(index.column())];
        switch (cell.type) {
        case SQLITE_INTEGER:
            return qlonglong(cell.integer);
        case SQLITE_FLOAT:
            return cell.real;
        case SQLITE_TEXT:
            // Text becomes a QString only here, once per cell the view displays.
            return QString::fromUtf8(m_text.data() + cell.text.offset, cell.text.length);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return m_columns.value(section);
    }

    void load(sqlite3* db, const char* sql, std::span<const BoundText> parameters, int maxRows)
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
        const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
        // Parameters the statement does not name get index 0 and are skipped. SQLITE_STATIC
        // requires the bound bytes to outlive the stepping, which holds while the caller's span
        // lives through this call.
        for (const BoundText& parameter : parameters)
            if (const int index = sqlite3_bind_parameter_index(raw, parameter.name); index > 0)
                sqlite3_bind_text(raw, index, parameter.text.data(), int(parameter.text.size()),
                                  SQLITE_STATIC);
        const int columns = sqlite3_column_count(raw);
        for (int c = 0; c < columns; ++c)
            m_columns << QString::fromUtf8(sqlite3_column_name(raw, c));
        int rc = SQLITE_DONE;
        // A negative maxRows never equals row, so every row is read; maxRows 0 reads none and rc
        // stays SQLITE_DONE. Stopping at maxRows leaves rc at SQLITE_ROW, which the check below
        // accepts.
        for (int row = 0; row != maxRows && (rc = sqlite3_step(raw)) == SQLITE_ROW; ++row)
            for (int c = 0; c < columns; ++c)
                m_cells.push_back(read(raw, c));
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
    }

private:
    Cell read(sqlite3_stmt* statement, int column)
    {
        Cell cell;
        cell.type = std::uint8_t(sqlite3_column_type(statement, column));
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(statement, column);
            break;
        case SQLITE_TEXT: {
            const char* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            const int bytes = sqlite3_column_bytes(statement, column);
            cell.text = {std::uint32_t(m_text.size()), std::uint32_t(bytes)};
            m_text.append(text, std::size_t(bytes));
            break;
        }
        default:
            // Blobs and any other type are kept as null, so they display empty.
            cell.type = SQLITE_NULL;
        }
        return cell;
    }

    QStringList m_columns;
    std::vector<Cell> m_cells;
    std::string m_text;
};

} // namespace

int BareGridOpen(QTableView& view, sqlite3* db, const char* sql)
{
    return BareGridOpen(view, db, sql, {});
}

int BareGridOpen(QTableView& view, sqlite3* db, const char* sql,
                 std::span<const BoundText> parameters, int maxRows)
{
    auto loaded = std::make_unique<BareModel>();
    loaded->load(db, sql, parameters, maxRows);
    // Released from the unique_ptr only after load succeeded, so a throwing load frees the model
    // and leaves the view's current model in place.
    BareModel* model = loaded.release();
    model->setParent(&view);
    QAbstractItemModel* previous = view.model();
    view.setModel(model);
    // The old model is deleted only after the view has switched models, so the view never holds a
    // freed one.
    delete previous;
    view.show();
    // grab renders the widget to a pixmap, which forces layout and a paint of the visible rows
    // without returning to the event loop.
    view.grab(); // the first page, painted
    return model->rowCount();
}

} // namespace cv::bench
