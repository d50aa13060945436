/*
 * Cuts statement text into tokens: quoted literals and identifiers, comments, runs of colons, and
 * `:name` references. splitSql merges neighbouring one-character code tokens into a single
 * segment, and the segments cover the text in order without gaps. parameterNames,
 * toPositionalMarkers and isReadOnlyQuery all work from those segments, so a colon or keyword
 * inside quotes or comments is never taken for a parameter or a writing word.
 */
#include "SqlText.h"

#include "DbError.h"
#include "platform/abi/Exception.h"

namespace cv::db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

qsizetype endOfQuoted(QStringView sql, qsizetype start, QChar close)
{
    // Scanning starts after the opening character, and a doubled closing character counts as an
    // escape: for "'a''b' x" the literal ends at 6. An unclosed literal runs to the end of the
    // text.
    qsizetype i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2; // doubled quote stays inside
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

qsizetype endOfLineComment(QStringView sql, qsizetype start)
{
    // The newline itself is left out of the comment, so it becomes the next code token.
    const qsizetype nl = sql.indexOf(u'\n', start);
    return nl < 0 ? sql.size() : nl;
}

qsizetype endOfBlockComment(QStringView sql, qsizetype start)
{
    const qsizetype close = sql.indexOf(u"*/", start + 2);
    return close < 0 ? sql.size() : close + 2;
}

// End of the token that starts at `i`, and its kind.
std::pair<qsizetype, SqlSegment::Kind> nextToken(QStringView sql, qsizetype i)
{
    using K = SqlSegment::Kind;
    const QChar c = sql[i];
    // At the end of the text `next` is a null QChar, which isNameChar rejects, so a trailing ':'
    // is plain code.
    const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
    if (c == u'\'' || c == u'"')
        return {endOfQuoted(sql, i, c), K::Literal};
    if (c == u'[')
        return {endOfQuoted(sql, i, u']'), K::Literal};
    if (c == u'-' && next == u'-')
        return {endOfLineComment(sql, i), K::Comment};
    if (c == u'/' && next == u'*')
        return {endOfBlockComment(sql, i), K::Comment};
    // A whole run of colons is consumed as code, so in "x::int" or ":::a" no parameter starts
    // inside the run.
    if (c == u':' && next == u':') {
        qsizetype end = i;
        while (end < sql.size() && sql[end] == u':')
            ++end;
        return {end, K::Code};
    }
    // Digits count as name characters, so ":1" and ":a1_b" are both references; the colon stays in
    // the token.
    if (c == u':' && isNameChar(next)) {
        qsizetype end = i + 1;
        while (end < sql.size() && isNameChar(sql[end]))
            ++end;
        return {end, K::Parameter};
    }
    return {i + 1, K::Code};
}

// The words of a code segment with what follows each (for "replace(").
struct Word {
    QString text;
    QChar next;
};

// Each word is upper-cased and paired with the first non-space character after it (null at the
// end): "replace (x" gives {"REPLACE", '('}.
std::vector<Word> wordsOf(QStringView code)
{
    std::vector<Word> words;
    qsizetype i = 0;
    while (i < code.size()) {
        if (!isNameChar(code[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < code.size() && isNameChar(code[i]))
            ++i;
        qsizetype after = i;
        while (after < code.size() && code[after].isSpace())
            ++after;
        words.push_back({code.mid(start, i - start).toString().toUpper(),
                         after < code.size() ? code[after] : QChar()});
    }
    return words;
}

bool writes(const Word& word)
{
    static const QStringList kWriting = {
        QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),   QStringLiteral("INTO"),     QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"), QStringLiteral("CREATE"),   QStringLiteral("DROP"),
        QStringLiteral("ALTER"),   QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),  QStringLiteral("ATTACH"),   QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"),  QStringLiteral("VACUUM"),   QStringLiteral("REINDEX")};
    // REPLACE followed by '(' is the string function; any other use counts as writing.
    if (word.text == QLatin1String("REPLACE"))
        return word.next != u'('; // REPLACE INTO, not the function replace()
    return kWriting.contains(word.text);
}

} // namespace

bool isReadOnlyQuery(QStringView sql)
{
    std::vector<Word> words;
    bool ended = false; // a ';' closed the statement
    // Words are gathered from every code segment, so a writing word anywhere outside literals and
    // comments, even in a subquery, rejects the text.
    for (const SqlSegment& s : splitSql(sql)) {
        if (s.kind == SqlSegment::Kind::Comment)
            continue;
        const QStringView text = sql.mid(s.position, s.length);
        // A literal or parameter after a ';' is content of a second statement.
        if (s.kind != SqlSegment::Kind::Code) {
            if (ended)
                return false;
            continue;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            // After a ';' only spaces, further ';' and comments may follow: "SELECT 1;;  " passes,
            // but "SELECT 1; SELECT 2" fails at the second 'S'.
            if (ended && !text[i].isSpace() && text[i] != u';')
                return false;
            if (text[i] == u';')
                ended = true;
        }
        for (Word& w : wordsOf(text))
            words.push_back(std::move(w));
    }
    // Text that is empty or holds only comments has no first word and is refused.
    if (words.empty() || (words.front().text != QLatin1String("SELECT") &&
                          words.front().text != QLatin1String("WITH")))
        return false;
    for (const Word& w : words)
        if (writes(w))
            return false;
    return true;
}

void requireReadOnlyQuery(QStringView sql)
{
    if (!isReadOnlyQuery(sql))
        refuseWritingStatement();
}

void refuseWritingStatement()
{
    throw Exception(QStringLiteral("Only one statement that reads (SELECT or WITH) may run here."),
                    kStatementError);
}

std::vector<SqlSegment> splitSql(QStringView sql)
{
    std::vector<SqlSegment> segments;
    qsizetype i = 0;
    while (i < sql.size()) {
        const auto [end, kind] = nextToken(sql, i);
        // Only code tokens are merged. Every literal, comment and parameter keeps a segment of its
        // own, even when it sits next to another of the same kind.
        if (kind == SqlSegment::Kind::Code && !segments.empty() &&
            segments.back().kind == SqlSegment::Kind::Code)
            segments.back().length += end - i;
        else
            segments.push_back({kind, i, end - i});
        i = end;
    }
    return segments;
}

QStringList parameterNames(QStringView sql)
{
    QStringList names;
    for (const SqlSegment& s : splitSql(sql)) {
        if (s.kind != SqlSegment::Kind::Parameter)
            continue;
        // The name drops the leading colon. The first spelling wins, so ":Id … :ID" yields ["Id"].
        const QString name = sql.mid(s.position + 1, s.length - 1).toString();
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QString toPositionalMarkers(QStringView sql, QStringList& order)
{
    QString out;
    out.reserve(sql.size());
    order.clear();
    for (const SqlSegment& s : splitSql(sql)) {
        const QStringView text = sql.mid(s.position, s.length);
        switch (s.kind) {
        case SqlSegment::Kind::Parameter:
            // Repeats are kept: ":a, :a" becomes "?, ?" with order ["a","a"], one entry per
            // marker.
            order.append(text.mid(1).toString());
            out += u'?';
            break;
        case SqlSegment::Kind::Comment:
            // Literals and code pass through unchanged in the default branch; only comments have
            // their colons doubled.
            out += text.toString().replace(u':', QStringLiteral("::"));
            break;
        default:
            out += text;
        }
    }
    return out;
}

} // namespace cv::db
