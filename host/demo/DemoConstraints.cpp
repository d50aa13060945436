/*
 * Builds SQLite check triggers for the demo hospital database from its own schema: every table
 * except the sqlite_ and demo_ ones is read with its columns, types, primary key and foreign keys.
 * For each table, the column checks (sized text length, control characters, INT range, MONEY and
 * DECIMAL range and precision) and the reference checks become WHEN branches of one CASE. An AFTER
 * INSERT and an AFTER UPDATE trigger then pass its first non-null message to cv_raise. The
 * statements are only returned, not run, and they call cv_raise, cv_char_length and
 * cv_nchar_length, which the connection must provide once they fire.
 */
#include "DemoConstraints.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RecordSet.h"

#include <QRegularExpression>

#include <map>
#include <vector>

namespace cv::host {

namespace {

// type holds the declared type upper-cased; key is true only for the column whose pk position is
// 1.
struct Column {
    QString name;
    QString type;
    bool key = false;
};

struct Reference {
    QString column;
    QString table;
    QString key;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Reference> references;
};

// What the referenced tables hold, for the messages.
QString referencedThing(const QString& table)
{
    static const std::map<QString, QString> things = {
        {QStringLiteral("VAA1"), QStringLiteral("患者")},
        {QStringLiteral("VAC1"), QStringLiteral("就诊")},
        {QStringLiteral("BBY1"), QStringLiteral("药品")},
        {QStringLiteral("BCE1"), QStringLiteral("职工")}};
    const auto it = things.find(table);
    return it == things.end() ? QStringLiteral("记录") : it->second;
}

QString quoted(const QString& text)
{
    // Makes an SQL string literal, doubling quotes inside: O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

std::vector<std::vector<QString>> rowsOf(db::Connection& connection, const QString& sql)
{
    db::Query query(&connection, false);
    query.setSql(sql);
    query.open();
    std::vector<std::vector<QString>> rows;
    // Every value is read back as text, so callers compare pk flags and names as strings.
    for (db::RecordSet& records = query.records(); !records.atEnd(); records.next()) {
        std::vector<QString> row;
        for (int i = 0; i < records.columnCount(); ++i)
            row.push_back(records.value(i).toString());
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Table> hospitalTables(db::Connection& connection)
{
    const QString hospital = QStringLiteral(
        "FROM sqlite_master m, %1 "
        "WHERE m.type = 'table' "
        "AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name NOT LIKE 'demo\\_%' ESCAPE '\\' ");
    // Keyed by name, so the column pass and the foreign-key pass merge into one Table each, and
    // the result comes out in name order.
    std::map<QString, Table> tables;
    for (const auto& row :
         rowsOf(connection, QStringLiteral("SELECT m.name, c.name, c.type, c.pk ") +
                                hospital.arg(QStringLiteral("pragma_table_info(m.name) c")) +
                                QStringLiteral("ORDER BY m.name, c.cid"))) {
        Table& table = tables[row[0]];
        table.name = row[0];
        table.columns.push_back({row[1], row[2].toUpper(), row[3] == QLatin1String("1")});
    }
    for (const auto& row :
         rowsOf(connection, QStringLiteral("SELECT m.name, f.\"from\", f.\"table\", "
                                           "f.\"to\" ") +
                                hospital.arg(QStringLiteral("pragma_foreign_key_list(m.name) f")) +
                                QStringLiteral("ORDER BY m.name, f.id")))
        tables[row[0]].references.push_back({row[1], row[2], row[3]});
    std::vector<Table> result;
    for (auto& [name, table] : tables)
        result.push_back(std::move(table));
    return result;
}

// The row as the messages name it: '表VDZ1（VDZ01=' || NEW."VDZ01" || '）的列'.
QString rowName(const Table& table)
{
    // Falls back to rowid when no column is the first primary key column.
    QString key = QStringLiteral("rowid");
    for (const Column& c : table.columns)
        if (c.key)
            key = c.name;
    // coalesce keeps a NULL key from turning the whole message NULL; a NULL problem is filtered
    // out by the trigger's WHERE, so the check would pass silently.
    return quoted(QStringLiteral("表%1（%2=").arg(table.name, key)) +
           QStringLiteral(" || coalesce(NEW.\"%1\", '') || ").arg(key) +
           quoted(QStringLiteral("）的列"));
}

// Characters the server's XML parser or its text checks refuse, as a GLOB
// class: C0 controls but tab, line feed and carriage return (U+0001–U+0008,
// U+000B, U+000C, U+000E–U+001F), DEL and the C1 controls (U+007F–U+009F),
// and the bidirectional overrides and isolates (U+202A–U+202E, U+2066–U+2069).
const QString kControlCharacters =
    QStringLiteral("'*[' || char(1) || '-' || char(8) || char(11) || char(12) || char(14) || '-' "
                   "|| char(31) || char(127) || '-' || char(159) || char(8234) || '-' || "
                   "char(8238) || char(8294) || '-' || char(8297) || ']*'");

void addTextChecks(const Table& table, const Column& column, QStringList& whens)
{
    const QString value = QStringLiteral("NEW.\"%1\"").arg(column.name);
    const QString row = rowName(table);
    static const QRegularExpression sized(
        QStringLiteral("^(N?)(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)$"));
    // Matches CHAR, VARCHAR, NCHAR and NVARCHAR with a size, relying on the type being
    // upper-cased. VARCHAR(20) yields "WHEN cv_char_length(NEW."X") > 20 THEN …", with the message
    // stating the byte limit.
    if (const QRegularExpressionMatch m = sized.match(column.type); m.hasMatch()) {
        const bool characters = !m.captured(1).isEmpty();
        // NVARCHAR counts UTF-16 units, VARCHAR bytes of the hospital's code
        // page (a character beyond ASCII takes two).
        const QString size = characters ? QStringLiteral("cv_nchar_length(%1)").arg(value)
                                        : QStringLiteral("cv_char_length(%1)").arg(value);
        whens << QStringLiteral("WHEN %1 > %2 THEN %3 || %4")
                     .arg(
                         size, m.captured(2), row,
                         quoted(QStringLiteral("%1超出长度（最多%2%3）")
                                    .arg(column.name, m.captured(2),
                                         characters ? QStringLiteral("个字符")
                                                    : QStringLiteral("字节，一个汉字占两个字节"))));
    }
    // Unsized text types still get the control-character check; any value containing one of the
    // class's characters matches the *[…]* pattern.
    if (column.type.contains(QLatin1String("CHAR")) || column.type.contains(QLatin1String("TEXT")))
        whens << QStringLiteral("WHEN %1 GLOB %2 THEN %3 || %4")
                     .arg(value, kControlCharacters, row,
                          quoted(QStringLiteral("%1含有控制字符").arg(column.name)));
}

// INT holds 32 bits; MONEY and DECIMAL(p, s) their digits and decimals.
void addNumberChecks(const Table& table, const Column& column, QStringList& whens)
{
    const QString value = QStringLiteral("NEW.\"%1\"").arg(column.name);
    const QString problem =
        rowName(table) + QStringLiteral(" || ") +
        quoted(QStringLiteral("%1超出范围或精度（%2）").arg(column.name, column.type));
    static const QRegularExpression decimal(
        QStringLiteral("^DECIMAL\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
    // An INT value stored as text or real fails typeof even if it is in range. NULL always passes.
    if (column.type == QLatin1String("INT")) {
        whens << QStringLiteral(
                     "WHEN %1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT BETWEEN "
                     "-2147483648 AND 2147483647) THEN %2")
                     .arg(value, problem);
        return;
    }
    // MONEY takes 19 digits with 4 decimals, so any value of 1e15 or more fails, as does one with
    // a fifth decimal.
    int digits = 19;
    int scale = 4;
    // DECIMAL(10,2) allows absolute values below 1e8 with at most two decimals; 12.345 differs
    // from its two-decimal rounding by about 0.005, far above the 1e-9 tolerance, and is refused.
    // Any other type gets no number check.
    if (const QRegularExpressionMatch m = decimal.match(column.type); m.hasMatch()) {
        digits = m.captured(1).toInt();
        scale = m.captured(2).toInt();
    } else if (column.type != QLatin1String("MONEY")) {
        return;
    }
    // arg replaces every occurrence of the lowest marker, so all three uses of %1 take the value.
    whens << QStringLiteral("WHEN %1 IS NOT NULL AND (typeof(%1) NOT IN ('integer', 'real') OR "
                            "abs(%1) >= 1e%2 OR abs(%1 - round(%1, %3)) > 1e-9) THEN %4")
                 .arg(value)
                 .arg(digits - scale)
                 .arg(scale)
                 .arg(problem);
}

void addReferenceCheck(const Table& table, const Reference& reference, QStringList& whens)
{
    const QString value = QStringLiteral("NEW.\"%1\"").arg(reference.column);
    // NULL references pass. A missing one ends the message with the offending value, for example
    // "VAA01引用的患者不存在（VAA1.VAA01=99）".
    whens << QStringLiteral(
                 "WHEN %1 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"%2\" r WHERE r.\"%3\" "
                 "= %1) THEN %4 || %5 || %1 || %6")
                 .arg(value, reference.table, reference.key, rowName(table),
                      quoted(QStringLiteral("%1引用的%2不存在（%3.%4=")
                                 .arg(reference.column, referencedThing(reference.table),
                                      reference.table, reference.key)),
                      quoted(QStringLiteral("）")));
}

QStringList triggersOf(const Table& table)
{
    // Checks are appended in column order, text before number for each column, with references
    // last; the CASE reports only the first one that fails.
    QStringList whens;
    for (const Column& column : table.columns) {
        addTextChecks(table, column, whens);
        addNumberChecks(table, column, whens);
    }
    for (const Reference& reference : table.references)
        addReferenceCheck(table, reference, whens);
    // A table with no checks gets no triggers at all.
    if (whens.isEmpty())
        return {};
    const QString check =
        QStringLiteral("SELECT cv_raise(problem) FROM (SELECT CASE %1 END AS problem) "
                       "WHERE problem IS NOT NULL;")
            .arg(whens.join(QLatin1Char(' ')));
    QStringList triggers;
    // One trigger per event, named cv_check_<table>_insert and cv_check_<table>_update, both
    // running the same check.
    for (const char* event : {"INSERT", "UPDATE"})
        triggers << QStringLiteral(
                        "CREATE TRIGGER \"cv_check_%1_%2\" AFTER %3 ON \"%1\" BEGIN %4 END")
                        .arg(table.name, QString::fromLatin1(event).toLower(),
                             QString::fromLatin1(event), check);
    return triggers;
}

} // namespace

// Returns the statements in table-name order, two per table that has checks; running them is left
// to the caller.
QStringList demoConstraintTriggers(db::Connection& connection)
{
    QStringList triggers;
    for (const Table& table : hospitalTables(connection))
        triggers << triggersOf(table);
    return triggers;
}

} // namespace cv::host
