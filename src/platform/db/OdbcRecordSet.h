// Rows of an ODBC result, fetched on QODBC's own statement handle straight
// into the cell forms of RecordSource. No QVariant per cell.
//
// Where the driver allows (OdbcSessionTraits::blockFetch), every column is
// bound to an array and rows come in blocks of up to 256 per SQLFetch; a
// text or binary longer than its bound width is read again whole with
// SQLGetData. Otherwise one row per SQLFetch: fixed-size columns are bound
// to buffers of their own, texts and binaries are read with SQLGetData into
// one buffer per row.
#pragma once

#include "OdbcSessionTraits.h"
#include "RecordSet.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace cv::db {

class OdbcSession;

class OdbcRecordSet final : public RecordSet {
public:
    // `query` has been executed on the session's database and stands before
    // its first row; its statement handle is read here directly. `traits`
    // are what the session's driver offers (OdbcSession::traits()).
    OdbcRecordSet(std::shared_ptr<OdbcSession> session, QSqlQuery query,
                  const OdbcSessionTraits& traits);
    ~OdbcRecordSet() override;
    OdbcRecordSet(const OdbcRecordSet&) = delete;
    OdbcRecordSet& operator=(const OdbcRecordSet&) = delete;

    // Column names as `statement` spells them (spelledAsInStatement), for a
    // DBMS that folds unquoted names to lower case.
    void respellColumns(QStringView statement);

    int columnCount() const override { return int(m_columns.size()); }
    FieldDef column(int index) const override { return m_columns.at(std::size_t(index)); }
    bool atEnd() const override { return m_atEnd; }
    void next() override;
    bool isEmpty() const override { return m_empty; }

    CellKind cellKind(int index) const override;
    std::int64_t intValue(int index) const override;
    double realValue(int index) const override;
    std::string_view textValue(int index) const override;
    std::span<const std::uint8_t> blobValue(int index) const override;
    void readCells(std::span<const int> columns, std::span<SourceCell> out) const override;

private:
    // A growable byte buffer without zero-filling; holds the texts and
    // binaries of the current row. Its memory comes from the session and
    // goes back to it.
    class Bytes {
    public:
        void adopt(std::unique_ptr<char[]> data, std::size_t capacity);
        std::unique_ptr<char[]> release(std::size_t& capacity);
        char* data() { return m_data.get(); }
        const char* data() const { return m_data.get(); }
        std::size_t size() const { return m_size; }
        std::size_t room() const { return m_capacity - m_size; }
        void clear() { m_size = 0; }
        // At least `bytes` writable bytes at data() + size().
        void reserveRoom(std::size_t bytes);
        void grow(std::size_t bytes) { m_size += bytes; }
        void append(std::string_view bytes);

    private:
        std::unique_ptr<char[]> m_data;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    struct Cell; // defined with the ODBC types in the source

    const Cell& cell(int index) const;
    void describeColumns(const QSqlRecord& record);
    void planCells(const QSqlRecord& record, const OdbcSessionTraits& traits);
    bool planBlocks(const QSqlRecord& record, const OdbcSessionTraits& traits);
    std::size_t blockRowsWanted() const;
    void carveBlock();
    void bindBlock();
    void fetch();
    void markAtEnd();
    void fetchRow();
    void fetchBlock();
    void checkRowStatus();
    void settleBlockRow();
    void settleVariable(Cell& cell, const char* bound);
    void readAgain(Cell& cell);
    void positionOnRow();
    void pointIntoRow();
    void readFixed(Cell& cell);
    void settleFixed(Cell& cell);
    void readChunks(Cell& cell, short cType, Bytes& into, std::size_t terminator);
    void readWideText(Cell& cell);
    void appendUtf8(Cell& cell, const char* utf16, std::size_t bytes);
    unsigned short columnNumber(const Cell& cell) const;
    [[noreturn]] void throwDiagnostics() const;

    // Declared before m_query: the statement handle that binds into the
    // cells and m_block goes first.
    std::shared_ptr<OdbcSession> m_session;
    std::vector<FieldDef> m_columns;
    std::vector<Cell> m_cells;
    Bytes m_row;
    Bytes m_wide; // UTF-16 of one text before conversion
    QStringEncoder m_toUtf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    // Block fetching: the driver's way (None: one row per fetch), the rows
    // a full block holds, the array size set on the statement now, what the
    // last fetch delivered and its row states, where in the block the current
    // row is, and how many rows came before the block.
    OdbcBlockFetch m_blockFetch = OdbcBlockFetch::None;
    std::size_t m_blockRows = 0;
    std::size_t m_arraySize = 1;
    unsigned long m_fetched = 0; // SQLULEN
    std::size_t m_blockSize = 0;
    std::vector<unsigned short> m_rowStatus; // SQLUSMALLINT
    std::unique_ptr<char[]> m_block;         // every column's arrays
    std::size_t m_blockBytes = 0;
    std::size_t m_rowInBlock = 0;
    std::size_t m_rowsBefore = 0;
    bool m_positioned = false; // SQLSetPos is on the current row
    bool m_refetched = false;  // a row was fetched again on its own
    QSqlQuery m_query;
    void* m_stmt = nullptr;
    bool m_atEnd = false;
    bool m_empty = false;
};

} // namespace cv::db
