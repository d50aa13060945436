// The three save procedures of the demo database, on an in-memory copy of it: any
// document is saved or refused, and a refused document changes no row.
#include "FuzzInput.h"

#include "host/demo/DemoDatabase.h"

#include "platform/abi/Exception.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/db/SqliteProcedures.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>

namespace {

using cv::db::Parameter;
using cv::db::Parameters;

// Every row of every table, as text.
std::string dump(sqlite3* db)
{
    std::string out;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        out += table + '\n';
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                const auto* text = sqlite3_column_text(rows, c);
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    return out;
}

// The demo database, built once into a private folder and copied into memory; the
// working copy is restored from it after every save that went through.
class Databases {
public:
    Databases()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("demo.db"));
        cv::host::buildDemoDatabase(file);
        sqlite3* source = nullptr;
        sqlite3_open(file.toUtf8().constData(), &source);
        m_pristine = copyOf(source);
        sqlite3_close(source);
        m_work = copyOf(m_pristine);
        cv::db::registerSqliteFunctions(m_work);
        m_rows = dump(m_work);
    }

    sqlite3* work() const { return m_work; }
    // Every row of the pristine database: the working copy before each call.
    const std::string& rows() const { return m_rows; }
    void restore() const { copy(m_pristine, m_work); }

private:
    static void copy(sqlite3* from, sqlite3* to)
    {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }

    static sqlite3* copyOf(sqlite3* from)
    {
        sqlite3* to = nullptr;
        sqlite3_open(":memory:", &to);
        copy(from, to);
        return to;
    }

    sqlite3* m_pristine = nullptr;
    sqlite3* m_work = nullptr;
    std::string m_rows;
};

const Databases& databases()
{
    static const Databases* db = new Databases;
    return *db;
}

Parameter parameter(const char* name, const QVariant& value)
{
    Parameter p;
    p.name = QString::fromLatin1(name);
    p.setValue(value);
    return p;
}

} // namespace

// Input: "<1|2|3><document>" NUL operate NUL employee NUL name. 1 saves medication
// applications, 2 approves an operation, 3 saves prescription audits. The employee is
// also the connection's login, so that a document gets past the login's checks to the
// rules of its rows (versions, grants, numbers, keys).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 4);
    const QString which = parts[0].left(1);
    const QString document = parts[0].mid(1);
    QString statement;
    Parameters params;
    if (which == u"1") {
        statement = QStringLiteral("Exec CVDoctorMedicationApply :XML");
        params.push_back(parameter("XML", document));
    } else if (which == u"2") {
        statement = QStringLiteral("Exec CVOperationApproval :XML");
        params.push_back(parameter("XML", document));
    } else {
        statement = QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03");
        params.push_back(parameter("lxml", document));
        params.push_back(parameter("operate", parts[1].toInt()));
        params.push_back(parameter("lbce01", parts[2].toInt()));
        params.push_back(parameter("lbce03", parts[3]));
    }
    const Databases& db = databases();
    cv::db::registerLoginFunction(db.work(), parts[2]);
    const auto call = cv::db::parseProcedureCall(statement);
    const int changesBefore = sqlite3_total_changes(db.work());
    try {
        cv::db::runProcedure(db.work(), *call, &params);
    } catch (const cv::Exception&) {
        if (sqlite3_total_changes(db.work()) != changesBefore)
            cv::fuzz::require(dump(db.work()) == db.rows(), "a refused document changes no row");
        return 0;
    }
    db.restore();
    return 0;
}
