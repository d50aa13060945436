/*
 * Runs T-SQL procedure calls on SQLite. An EXEC text is parsed into a procedure name and argument
 * expressions, and the procedure's parameter list and body are read from the cv_procedures table.
 * The arguments are evaluated in one SELECT, and the body's statements then run in order with
 * their named parameters bound to those values. A call runs in a transaction of its own, or under
 * a savepoint inside the caller's transaction, and is undone when the body throws. A body
 * statement whose only column is cv_return ends the call at its first row.
 */
#include "SqliteProcedures.h"

#include "DbError.h"
#include "SqlText.h"
#include "SqliteStatement.h"
#include "Transaction.h"
#include "platform/abi/Exception.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace cv::db {

namespace {

// Owns a value copied by sqlite3_value_dup, so the value outlives the argument SELECT it came
// from.
struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using ValueHandle = std::unique_ptr<sqlite3_value, ValueFree>;

// A null value means no argument was given. bindDeclared then leaves the slot unbound, which
// SQLite reads as NULL.
struct DeclaredParameter {
    QString name; // without '@' or ':'
    ValueHandle value;
};

QString withoutComments(const QString& text)
{
    QString out;
    for (const SqlSegment& s : splitSql(text))
        out += s.kind == SqlSegment::Kind::Comment ? QStringLiteral(" ")
                                                   : text.mid(s.position, s.length);
    return out;
}

// Trims the name, then drops one leading '@' or ':', so " @Id " becomes Id.
QString bareName(QString name)
{
    name = name.trimmed();
    if (name.startsWith(u'@') || name.startsWith(u':'))
        name.remove(0, 1);
    return name;
}

// Splits at commas outside literals and parentheses.
QStringList splitArguments(const QString& text)
{
    QStringList args;
    QString current;
    int depth = 0;
    for (const SqlSegment& s : splitSql(text)) {
        const QString part = text.mid(s.position, s.length);
        if (s.kind != SqlSegment::Kind::Code) {
            current += part;
            continue;
        }
        for (const QChar c : part) {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            if (c == u',' && depth == 0) {
                args.append(current.trimmed());
                current.clear();
            } else {
                current += c;
            }
        }
    }
    if (!current.trimmed().isEmpty() || !args.isEmpty())
        args.append(current.trimmed());
    return args;
}

// The lookup ignores case through the NOCASE key. params is a comma list such as "@a, :b". Blank
// entries are skipped, and each remaining name is stored bare with no value. A NULL params or body
// column reads as empty text.
std::vector<DeclaredParameter> lookUpProcedure(sqlite3* db, const QString& name, QString& body)
{
    std::string_view sql = "SELECT params, body FROM cv_procedures WHERE name = ?";
    StatementHandle stmt = prepareNext(db, sql);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (!stepRow(db, stmt.get()))
        throw Exception(QStringLiteral("Could not find stored procedure '%1'.").arg(name),
                        kStatementError);
    const auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column)));
    };
    body = text(1);
    std::vector<DeclaredParameter> declared;
    for (const QString& p : text(0).split(u',', Qt::SkipEmptyParts))
        if (!bareName(p).isEmpty())
            declared.push_back({bareName(p), nullptr});
    return declared;
}

// Matches names case-insensitively. An unknown name fails the call before any statement runs.
DeclaredParameter& declaredByName(std::vector<DeclaredParameter>& declared, const QString& name,
                                  const QString& procedure)
{
    for (DeclaredParameter& d : declared)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    throw Exception(QStringLiteral("@%1 is not a parameter for procedure %2.").arg(name, procedure),
                    kStatementError);
}

// Evaluates the argument expressions in one SELECT with the caller's
// parameters bound, and hands each value to its declared parameter.
void assignArguments(sqlite3* db, const ProcedureCall& call, const Parameters* callerParameters,
                     std::vector<DeclaredParameter>& declared)
{
    // With no arguments, every parameter stays without a value.
    if (call.arguments.isEmpty())
        return;
    // The named form "@qty = @x + 1" gives the parameter in group 1 and the expression in group 2.
    // Any other argument is positional.
    static const QRegularExpression named(QStringLiteral(R"(^@(\w+)\s*=\s*(.+)$)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    std::vector<DeclaredParameter*> targets;
    QStringList expressions;
    for (qsizetype i = 0; i < call.arguments.size(); ++i) {
        const QRegularExpressionMatch m = named.match(call.arguments[i]);
        if (m.hasMatch()) {
            targets.push_back(&declaredByName(declared, m.captured(1), call.name));
            expressions.append(m.captured(2));
            continue;
        }
        // A positional argument at index i fills declared[i], and named arguments before it count
        // towards i. So "@b = 1, 2" gives 2 to the second declared parameter.
        if (std::size_t(i) >= declared.size())
            throw Exception(
                QStringLiteral("Procedure or function %1 has too many arguments specified.")
                    .arg(call.name),
                kStatementError);
        targets.push_back(&declared[std::size_t(i)]);
        expressions.append(call.arguments[i]);
    }
    // All expressions run as one SELECT, so they can use the caller's bound parameters. Text left
    // after the first statement means an argument held more than an expression, and the call is
    // refused.
    const QByteArray select = ("SELECT " + expressions.join(QStringLiteral(", "))).toUtf8();
    std::string_view sql(select.constData(), std::size_t(select.size()));
    StatementHandle stmt = prepareNext(db, sql);
    if (!stmt || !isBlankSql(sql))
        throw Exception(QStringLiteral("Invalid procedure arguments."), kStatementError);
    if (callerParameters)
        bindParameters(stmt.get(), *callerParameters);
    stepRow(db, stmt.get());
    // Each column value is copied so it survives when stmt is finalised. If two arguments name the
    // same parameter, the later one wins.
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i]->value.reset(sqlite3_value_dup(sqlite3_column_value(stmt.get(), int(i))));
}

const DeclaredParameter* findDeclared(const std::vector<DeclaredParameter>& declared,
                                      const QString& name)
{
    for (const DeclaredParameter& d : declared)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// A name the procedure does not declare is an error, as in T-SQL; a declared
// parameter without argument is NULL.
void bindDeclared(sqlite3_stmt* stmt, const std::vector<DeclaredParameter>& declared,
                  const QString& procedure)
{
    // Parameter names keep their prefix ('@', ':' or '$'), which name + 1 drops. A nameless '?'
    // slot gives an empty name, which matches no declared parameter and is refused.
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        const QString bare = name ? QString::fromUtf8(name + 1) : QString();
        const DeclaredParameter* d = findDeclared(declared, bare);
        if (!d)
            throw Exception(
                QStringLiteral("Must declare the scalar variable \"@%1\" (procedure %2).")
                    .arg(bare, procedure),
                kStatementError);
        if (d->value)
            sqlite3_bind_value(stmt, i, d->value.get());
    }
}

// A body statement such as SELECT 1 AS cv_return WHERE ... marks an early return.
bool isReturn(sqlite3_stmt* stmt)
{
    return sqlite3_column_count(stmt) == 1 &&
           sqlite3_stricmp(sqlite3_column_name(stmt, 0), "cv_return") == 0;
}

// A cv_return statement that yields a row ends the body at once. One that yields no row falls
// through to stepToEnd and the next statement.
void runBody(sqlite3* db, const QString& body, std::vector<DeclaredParameter>& declared,
             const QString& procedure)
{
    const QByteArray utf8 = body.toUtf8();
    std::string_view sql(utf8.constData(), std::size_t(utf8.size()));
    while (StatementHandle stmt = prepareNext(db, sql)) {
        bindDeclared(stmt.get(), declared, procedure);
        if (isReturn(stmt.get()) && stepRow(db, stmt.get()))
            return;
        stepToEnd(db, stmt.get());
    }
}

// Undoes the procedure's work after a failure. A trigger's RAISE(ROLLBACK)
// may already have ended the whole transaction, savepoint included.
// A call outside a transaction runs in one of its own that holds the write
// lock from the start: a deferred one would read first and, when another
// connection writes meanwhile, fail at once with "database is locked" at
// the upgrade instead of waiting on the busy time-out. Inside a caller's
// transaction the call is a savepoint of it.
void beginCall(sqlite3* db, bool ownTransaction)
{
    execFixed(db, ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT cv_procedure");
}

void commitCall(sqlite3* db, bool ownTransaction)
{
    execFixed(db, ownTransaction ? "COMMIT" : "RELEASE cv_procedure");
}

void rollBackCall(sqlite3* db, bool ownTransaction)
{
    // Autocommit being on means the transaction is already gone, for instance after
    // RAISE(ROLLBACK), so there is nothing left to undo.
    if (sqlite3_get_autocommit(db))
        return;
    if (ownTransaction) {
        execFixed(db, "ROLLBACK");
        return;
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to remove
    // it.
    execFixed(db, "ROLLBACK TO cv_procedure");
    execFixed(db, "RELEASE cv_procedure");
}

} // namespace

// Comments are removed first so that they can neither hide EXEC nor split the name. Only the last
// dotted part is kept, so EXEC [dbo].[Save Item] @a = 1 calls Save Item. Trailing spaces and
// semicolons are dropped before the arguments are split.
std::optional<ProcedureCall> parseProcedureCall(const QString& text)
{
    static const QRegularExpression call(
        QStringLiteral(
            R"(^\s*EXEC(?:UTE)?\s+((?:\[[^\]]+\]|[\w#$]+)(?:\.(?:\[[^\]]+\]|[\w#$]+))*)(.*?)[\s;]*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = call.match(withoutComments(text));
    if (!m.hasMatch())
        return std::nullopt;
    QString name = m.captured(1).split(u'.').last();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    return ProcedureCall{name, splitArguments(m.captured(2))};
}

bool isRollbackIfInTransaction(const QString& text)
{
    // Matches only IF @@TRANCOUNT > 0 ROLLBACK TRAN, with an optional semicolon and in any case.
    // Other text, including ROLLBACK TRANSACTION, takes the ordinary path.
    static const QRegularExpression rollback(
        QStringLiteral(R"(^\s*IF\s+@@TRANCOUNT\s*>\s*0\s+ROLLBACK\s+TRAN\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return rollback.match(text).hasMatch();
}

void rollbackIfInTransaction(sqlite3* db)
{
    if (!sqlite3_get_autocommit(db))
        execFixed(db, "ROLLBACK");
}

// Creating the table on demand lets a database without procedures answer a call with "could not
// find" rather than a missing-table error. The NOCASE key gives T-SQL's case-insensitive names.
void ensureProcedureTable(sqlite3* db)
{
    execFixed(db, "CREATE TABLE IF NOT EXISTS cv_procedures("
                  "name TEXT PRIMARY KEY COLLATE NOCASE, params TEXT, body TEXT)");
}

void runProcedure(sqlite3* db, const ProcedureCall& call, const Parameters* callerParameters)
{
    ensureProcedureTable(db);
    QString body;
    std::vector<DeclaredParameter> declared = lookUpProcedure(db, call.name, body);
    assignArguments(db, call, callerParameters, declared);
    // Autocommit on means no caller transaction is open, so the call takes its own.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    Transaction transaction({[&] { beginCall(db, ownTransaction); },
                             [&] { commitCall(db, ownTransaction); },
                             [&] { rollBackCall(db, ownTransaction); }});
    try {
        runBody(db, body, declared, call.name);
        transaction.commit();
    } catch (const Exception& e) {
        const QString rollbackError = transaction.rollBack();
        if (!rollbackError.isEmpty())
            throw Exception(e.message() + QStringLiteral("\n") + rollbackError, kConnectionError);
        throw;
    }
}

} // namespace cv::db
