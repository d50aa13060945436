// The demo database's save procedures on long documents, on an in-memory copy
// of a demo database grown to 20,000 rows of each kind:
//   BM_RefusedMedication/20000   20,000 applications, the last one a duplicate
//   BM_RefusedApproval/20000     20,000 additional operations, the last a duplicate
//   BM_RefusedAudit/20000        20,000 audit records, the last a duplicate
//   BM_MedicationApproval/10000  an approver approves 10,000 applications
// Every row of a refused document is checked before the refusal, so these
// show that the checks grow linearly with the rows (target: under 1 s each).
// The document is the text the module sends; writing it from the form's
// table is BM_DataSetToXML's figure.
#include "host/demo/DemoDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/db/SqliteProcedures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

// Rows that grow adds to each of the three tables, and the item count each refused benchmark
// reports per iteration.
constexpr int kRows = 20000;

// Runs one or more statements with no row callback; on failure it takes SQLite's message, or "?"
// when none was given, frees it and throws it as a cv::Exception.
void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw cv::Exception(QString::fromStdString(message));
    }
}

// Concatenates column 0 of every result row into one string. NULL values are skipped, so a single
// NULL row, such as group_concat over no rows, gives an empty string.
std::string text(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    std::string out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const auto* value = sqlite3_column_text(stmt, 0))
            out += reinterpret_cast<const char*>(value);
    sqlite3_finalize(stmt);
    return out;
}

// Copies the whole main database of from over that of to in one backup step, since -1 asks for all
// remaining pages.
void copy(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
}

// The demo database with kRows more pending applications of 王强, additional
// operations of application 1 and pending audit records, and the documents
// that name them as the forms loaded them.
class Grown {
public:
    // Builds the demo database in a temporary file, copies it into the in-memory pristine
    // connection and grows it there; the file goes with the temporary directory when the
    // constructor returns. SQL functions are registered on each connection, because they belong to
    // the connection and are not in the copied pages.
    Grown()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("demo.db"));
        cv::host::buildDemoDatabase(file);
        sqlite3* source = nullptr;
        sqlite3_open(file.toUtf8().constData(), &source);
        sqlite3_open(":memory:", &m_pristine);
        copy(source, m_pristine);
        sqlite3_close(source);
        cv::db::registerSqliteFunctions(m_pristine);
        grow();
        sqlite3_open(":memory:", &m_work);
        cv::db::registerSqliteFunctions(m_work);
        restore();
    }

    sqlite3* work() const { return m_work; }
    // Resets the work database to the grown state, overwriting whatever the last procedure call
    // wrote.
    void restore() const { copy(m_pristine, m_work); }

    // Builds a VDZ1 document of the first rows bench applications by VDZ01, each with its
    // RowVersion. approve sets VDZ17 to 1 and adds the approver and dates; otherwise VDZ17 is 0.
    std::string applications(int rows, bool approve) const
    {
        return text(
            m_pristine,
            "SELECT '<Root><VDZ1>' || group_concat(row, '') || '</VDZ1></Root>' FROM ("
            "SELECT '<Ie VDZ01=\"' || VDZ01 || '\" RowVersion=\"' || RowVersion || '\" "
            "VDZ17=\"" +
                std::string(approve ? "1" : "0") +
                "\" ACF01=\"' || ACF01 || "
                "'\" VAA01=\"' || VAA01 || '\" VAA07=\"' || VAA07 || '\" BBY01=\"' || BBY01 || "
                "'\" VDZ09=\"' || VDZ09 || '\" VDZ18=\"' || VDZ18 || '\" VDZ19=\"' || VDZ19 || "
                "'\" VDZ20=\"' || VDZ18 || '\" BCE01=\"' || BCE01 || '\" VDZ16=\"' || VDZ16 || "
                "'\"" +
                std::string(approve ? " BCE01A=\"1001\" VDZ12=\"2024-03-06 08:00:00:000\" "
                                      "VDZ13=\"2024-03-13 08:00:00:000\" VDZ14=\"7\""
                                    : "") +
                "/>' AS row FROM (SELECT * FROM VDZ1 WHERE VDZ16 = 'bench' ORDER BY VDZ01 "
                "LIMIT " +
                std::to_string(rows) + ") UNION ALL SELECT '' WHERE 0)");
    }

    // Copies the first <Ie element, through its closing />, in front of the last occurrence of
    // close, so the final row repeats an earlier one: <Root><X><Ie A/><Ie B/></X></Root> with
    // close </X> becomes ...<Ie B/><Ie A/></X></Root>.
    std::string withDuplicate(std::string document, const std::string& close) const
    {
        const std::size_t first = document.find("<Ie ");
        const std::size_t end = document.find("/>", first) + 2;
        document.insert(document.rfind(close), document.substr(first, end - first));
        return document;
    }

    // One document: a Param row with UserID 1001, a VEI1 row for VAF1 row 1 with its current
    // RowVersion, and a VEK1 row for each VAF1 row whose VAF01A is 1.
    std::string operations() const
    {
        return text(m_pristine,
                    "SELECT '<Root><Param><Ie UserID=\"1001\"/></Param><VEI1><Ie VAF01=\"1\" "
                    "RowVersion=\"' || (SELECT RowVersion FROM VAF1 WHERE VAF01 = 1) || '\" "
                    "VAF14=\"2024-05-02 10:00:00:000\" VAF22=\"手术\"/></VEI1><VEK1>' || "
                    "group_concat('<Ie VAF01=\"' || VAF01 || '\" RowVersion=\"' || RowVersion || "
                    "'\" VAF01A=\"1\" BBX01=\"' || BBX01 || '\"/>', '') || '</VEK1></Root>' "
                    "FROM VAF1 WHERE VAF01A = 1");
    }

    // One VFK1 row with FCheck 1 for each audit record whose VFK12 is 0, with its RowVersion and
    // CBM01.
    std::string audits() const
    {
        return text(m_pristine,
                    "SELECT '<Root><VFK1>' || group_concat('<Ie FCheck=\"1\" VFK01=\"' || VFK01 || "
                    "'\" RowVersion=\"' || RowVersion || '\" CBM01=\"' || CBM01 || '\"/>', '') || "
                    "'</VFK1></Root>' FROM VFK1 WHERE VFK12 = 0");
    }

private:
    // Adds kRows rows to each of three tables in one transaction, counting with a recursive series
    // 1..kRows: bench applications, copies of VAF1 row 1 that name it in VAF01A, and copies of the
    // lowest-numbered pending VFK1 record. If VAF1 has no row 1, or no VFK1 record is pending, the
    // join yields nothing and that table is not grown.
    void grow()
    {
        const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < " +
                                   std::to_string(kRows) + ") ";
        exec(m_pristine, "BEGIN");
        exec(m_pristine, series +
                             "INSERT INTO VDZ1 (ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ16, "
                             "VDZ17, VDZ18, VDZ19, VDZ20, BCE01, BCE03) SELECT 2, 3, 3, 4, "
                             "datetime('now'), 5, 'bench', 0, 2.5, 'g', 2.5, 1003, '王强' FROM n");
        exec(m_pristine, series +
                             "INSERT INTO VAF1 (VAF01A, VAA01, VAF04, VAF06, BDA01, BBX01, VAF14, "
                             "VAF22) SELECT 1, a.VAA01, a.VAF04, a.VAF06, 'S', 30, a.VAF14, 'x' "
                             "FROM n, VAF1 a WHERE a.VAF01 = 1");
        exec(m_pristine, series + "INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, BCE01A) "
                                  "SELECT f.CBM01, f.VAA01, f.VAA07, f.ACF01, f.VFK08, f.BCE01A "
                                  "FROM n, VFK1 f WHERE f.VFK01 = (SELECT min(VFK01) FROM VFK1 "
                                  "WHERE VFK12 = 0)");
        exec(m_pristine, "COMMIT");
    }

    sqlite3* m_pristine = nullptr;
    sqlite3* m_work = nullptr;
};

// Built once on first use and shared by every benchmark; it is never deleted, so its connections
// stay open until the process ends.
const Grown& grown()
{
    static const Grown* db = new Grown;
    return *db;
}

cv::db::Parameter parameter(const char* name, const QVariant& value)
{
    cv::db::Parameter p;
    p.name = QString::fromLatin1(name);
    p.setValue(value);
    return p;
}

// Runs the call as `login`; whether it was refused.
bool run(const Grown& db, const QString& login, const QString& statement,
         const cv::db::Parameters& params)
{
    // The login is registered on the work connection before each call, so every call runs as the
    // login given here.
    cv::db::registerLoginFunction(db.work(), login);
    try {
        cv::db::runProcedure(db.work(), *cv::db::parseProcedureCall(statement), &params);
    } catch (const cv::Exception&) {
        // Only a cv::Exception counts as a refusal; any other exception propagates out of the
        // benchmark.
        return true;
    }
    return false;
}

// Repeats the same call on the work database without restoring it between iterations, and reports
// kRows items for each iteration.
void refused(benchmark::State& state, const QString& login, const QString& statement,
             const cv::db::Parameters& params)
{
    const Grown& db = grown();
    for (auto _ : state)
        if (!run(db, login, statement, params))
            state.SkipWithError("the document was not refused");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RefusedMedication(benchmark::State& state)
{
    const Grown& db = grown();
    // Up to kRows approvals followed by a copy of the first one, so the document ends with a
    // duplicate.
    const std::string document = db.withDuplicate(db.applications(kRows, true), "</VDZ1>");
    refused(state, QStringLiteral("1001"), QStringLiteral("Exec CVDoctorMedicationApply :XML"),
            {parameter("XML", QString::fromStdString(document))});
}
BENCHMARK(BM_RefusedMedication)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_RefusedApproval(benchmark::State& state)
{
    const Grown& db = grown();
    const std::string document = db.withDuplicate(db.operations(), "</VEK1>");
    refused(state, QStringLiteral("1001"), QStringLiteral("Exec CVOperationApproval :XML"),
            {parameter("XML", QString::fromStdString(document))});
}
BENCHMARK(BM_RefusedApproval)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_RefusedAudit(benchmark::State& state)
{
    const Grown& db = grown();
    const std::string document = db.withDuplicate(db.audits(), "</VFK1>");
    refused(state, QStringLiteral("1011"),
            QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03"),
            {parameter("lxml", QString::fromStdString(document)), parameter("operate", 1),
             parameter("lbce01", 1011), parameter("lbce03", QStringLiteral("郑丽"))});
}
BENCHMARK(BM_RefusedAudit)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_MedicationApproval(benchmark::State& state)
{
    const Grown& db = grown();
    const cv::db::Parameters params = {
        parameter("XML", QString::fromStdString(db.applications(int(state.range(0)), true)))};
    for (auto _ : state) {
        if (run(db, QStringLiteral("1001"), QStringLiteral("Exec CVDoctorMedicationApply :XML"),
                params))
            state.SkipWithError("the approval was refused");
        // Restoring copies the whole database, so it stays untimed. It returns the database to its
        // grown state, so every iteration approves the same pending applications.
        state.PauseTiming();
        db.restore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MedicationApproval)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
