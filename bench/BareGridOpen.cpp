#include "BareGridOpen.h"

#include "AuditBenchData.h"

#include "platform/abi/Exception.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace cv::bench {

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// The least a view needs: the cells by row and column, and the column names.
class MinimalModel : public QAbstractTableModel {
public:
    MinimalModel(QStringList columns, std::vector<QVariant> cells)
        : m_columns(std::move(columns)), m_cells(std::move(cells))
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || m_columns.isEmpty() ? 0 : int(m_cells.size()) / m_columns.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[std::size_t(index.row() * m_columns.size() + index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return m_columns.value(section);
    }

private:
    QStringList m_columns;
    std::vector<QVariant> m_cells;
};

[[noreturn]] void fail(sqlite3* db)
{
    throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

int BareGridOpen(QTableView& view, const QString& databasePath, const QString& sql)
{
    sqlite3* rawDb = nullptr;
    const int opened =
        sqlite3_open_v2(databasePath.toUtf8().constData(), &rawDb, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(rawDb);
    if (opened != SQLITE_OK)
        fail(rawDb);
    sqlite3_stmt* rawStmt = nullptr;
    if (sqlite3_prepare_v2(rawDb, sql.toUtf8().constData(), -1, &rawStmt, nullptr) != SQLITE_OK)
        fail(rawDb);
    const std::unique_ptr<sqlite3_stmt, StmtCloser> statement(rawStmt);

    const int columns = sqlite3_column_count(rawStmt);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(rawStmt, c));
    std::vector<QVariant> cells;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rawStmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(rawStmt, c)) {
            case SQLITE_INTEGER:
                cells.emplace_back(qint64(sqlite3_column_int64(rawStmt, c)));
                break;
            case SQLITE_FLOAT:
                cells.emplace_back(sqlite3_column_double(rawStmt, c));
                break;
            case SQLITE_TEXT:
                cells.emplace_back(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, c)),
                    sqlite3_column_bytes(rawStmt, c)));
                break;
            default:
                cells.emplace_back();
                break;
            }
        }
    }
    if (rc != SQLITE_DONE)
        fail(rawDb);

    auto* model = new MinimalModel(names, std::move(cells));
    QAbstractItemModel* previous = view.model();
    view.setModel(model);
    delete previous;
    view.show();
    QApplication::processEvents();
    return model->rowCount();
}

namespace {

// The same query as BM_AuditRefresh's report, opened in a plain grid.
void BM_BareGridOpen(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString path = AuditBenchDatabase(records);
    const QString sql = AuditReportSql(path);
    QTableView view;
    view.resize(1200, 600);
    for (auto _ : state) {
        if (BareGridOpen(view, path, sql) != records)
            state.SkipWithError("row count mismatch");
    }
    delete view.model();
    state.SetItemsProcessed(state.iterations() * records);
}

} // namespace

} // namespace cv::bench

BENCHMARK(cv::bench::BM_BareGridOpen)->Arg(20'000)->Unit(benchmark::kMillisecond);
