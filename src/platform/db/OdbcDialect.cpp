/*
 * Rewrites the module's T-SQL for ODBC data sources other than SQL Server and recovers how a
 * statement spelled its names. portableStatement turns rollback guards and procedure calls into
 * ODBC forms, and serverMessage strips the driver's wording from error text. spelledAsInStatement
 * searches only the code segments from splitSql for whole-word matches, preferring one that
 * follows AS.
 */
#include "OdbcDialect.h"

#include "SqlText.h"
#include "SqliteProcedures.h"

#include <QRegularExpression>

#include <optional>

namespace cv::db {

namespace {

bool isNamedArgument(const QString& argument)
{
    const QString a = argument.trimmed();
    if (!a.startsWith(u'@'))
        return false;
    const qsizetype equals = a.indexOf(u'=');
    // "@p = 1" is named: there is an '=' and no inner space between '@' and it. A bare "@p" has no
    // '=' and stays positional.
    return equals > 0 && !a.sliced(1, equals - 1).trimmed().contains(u' ');
}

bool isWordChar(QChar c)
{
    // '$' and '#' count as word characters, so "#tmp" matches only as a whole word.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Whether the word at `at` is an alias: "AS" stands before it.
bool followsAs(QStringView code, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && code[i - 1].isSpace())
        --i;
    // i == at rejects "ASName", which has no space before the word; the check on code[i - 3]
    // rejects "HAS Name".
    if (i == at || i < 2 || !code.sliced(i - 2, 2).startsWith(u"AS", Qt::CaseInsensitive))
        return false;
    return i == 2 || !isWordChar(code[i - 3]);
}

} // namespace

QString portableStatement(const QString& text, const OdbcDialect& dialect)
{
    if (dialect.sqlServer)
        return text;
    if (isRollbackIfInTransaction(text))
        return QStringLiteral("ROLLBACK");
    const std::optional<ProcedureCall> call = parseProcedureCall(text);
    if (!call)
        return text;
    // A single named argument keeps the whole text unchanged.
    for (const QString& argument : call->arguments)
        if (isNamedArgument(argument))
            return text;
    QStringList arguments;
    for (const QString& argument : call->arguments)
        arguments.append(argument.trimmed());
    return QStringLiteral("{call %1(%2)}").arg(call->name, arguments.join(QStringLiteral(", ")));
}

QString serverMessage(const QString& text, const OdbcDialect& dialect)
{
    if (dialect.sqlServer)
        return text;
    // Captures the text after "ERROR:" without any ';' before the added sentence; text that does
    // not match is returned as it is.
    static const QRegularExpression decorated(
        QStringLiteral(R"(^\s*ERROR:\s*(.*?);?\s*Error while executing the query\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = decorated.match(text);
    return m.hasMatch() ? m.captured(1) : text;
}

QString spelledAsInStatement(const QString& name, QStringView statement)
{
    if (name.isEmpty())
        return name;
    std::optional<QString> first;
    for (const SqlSegment& s : splitSql(statement)) {
        if (s.kind != SqlSegment::Kind::Code)
            continue;
        const QStringView code = statement.sliced(s.position, s.length);
        // The search steps one character past each hit, and hits inside a longer word are skipped.
        for (qsizetype at = 0; (at = code.indexOf(name, at, Qt::CaseInsensitive)) >= 0; ++at) {
            const qsizetype end = at + name.size();
            if ((at > 0 && isWordChar(code[at - 1])) ||
                (end < code.size() && isWordChar(code[end])))
                continue;
            if (followsAs(code, at))
                return code.sliced(at, name.size()).toString();
            if (!first)
                first = code.sliced(at, name.size()).toString();
        }
    }
    return first.value_or(name);
}

} // namespace cv::db
