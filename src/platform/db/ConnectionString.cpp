/*
 * Parses ADO-style "key=value;" strings into an ordered list of pairs and turns them into a driver
 * target. parsePairs separates keys from values, and readValue handles quoted values. valueOf
 * looks up a key without regard to case. resolveConnectionString chooses SQLite, a SQL Server
 * mapping built by sqlServerOdbcString, or an ODBC string passed through.
 * withConnectionStringValue rebuilds a string with one key set and quotes each value again in the
 * ADO style.
 */
#include "ConnectionString.h"

#include "DbError.h"
#include "platform/abi/Exception.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace cv::db {

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Any character other than the three openers gives a null QChar, which readValue takes to mean an
// unquoted value.
QChar closingQuote(QChar open)
{
    if (open == u'"' || open == u'\'')
        return open;
    if (open == u'{')
        return u'}';
    return QChar();
}

// Reads one value starting at `i`; quoted values may hold ';' and a doubled
// closing quote.
QString readValue(const QString& text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    const QChar close = i < text.size() ? closingQuote(text[i]) : QChar();
    QString value;
    if (close.isNull()) {
        // An unquoted value runs to the next ';' and is trimmed; i is left on that ';' so that the
        // caller's ++i steps past it.
        const qsizetype end = text.indexOf(u';', i);
        value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
        i = end < 0 ? text.size() : end;
        return value;
    }
    // Past the opening quote. For the value "a""b", the doubled closing quote adds one quote and
    // the loop goes on, giving a"b; a single closing quote ends the value.
    ++i;
    while (i < text.size()) {
        if (text[i] == close) {
            if (i + 1 < text.size() && text[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += text[i++];
    }
    // Text after the closing quote up to the next ';' is dropped, so 'x' junk; yields x.
    while (i < text.size() && text[i] != u';')
        ++i;
    return value;
}

Pairs parsePairs(const QString& text)
{
    Pairs pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        // A segment with no '=' before its ';' is skipped whole: "junk;a=1" yields only the pair
        // a=1.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi < 0 ? text.size() : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value = readValue(text, i);
        // An empty key, as in "=x", is dropped, but its value is still read so that parsing goes
        // on after it; duplicate keys are kept in order.
        if (!key.isEmpty())
            pairs.emplace_back(key, std::move(value));
        ++i; // past ';'
    }
    return pairs;
}

// With duplicate keys the earliest value wins; an absent key and an empty value both give an empty
// string.
QString valueOf(const Pairs& pairs, const QString& key)
{
    for (const auto& [k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// ODBC attribute value, braced when it holds a separator or begins with a quote (which
// a reader of the string would take for the start of a quoted value).
QString odbcValue(const QString& v)
{
    const bool startsQuoted = v.startsWith(u'"') || v.startsWith(u'\'');
    if (!v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && v.trimmed() == v &&
        !startsQuoted)
        return v;
    // "a;b" becomes {a;b} and x}y becomes {x}}y}; leading or trailing spaces are braced too, so
    // that trimming does not lose them.
    return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
}

// ADO attribute value, quoted when it holds a separator or a quote.
QString adoValue(const QString& v)
{
    if (!v.contains(u';') && !v.contains(u'"') && !v.contains(u'\'') && v.trimmed() == v)
        return v;
    // A value holding a single or double quote is wrapped in double quotes, with inner double
    // quotes doubled.
    return u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool startsWithKey(const QString& text, const char* key)
{
    return text.trimmed().startsWith(QLatin1StringView(key), Qt::CaseInsensitive);
}

bool isSqlServerProvider(const QString& provider)
{
    // Matched as prefixes, so a versioned name such as "SQLOLEDB.1" counts.
    static constexpr const char* kProviders[] = {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"};
    for (const char* p : kProviders)
        if (provider.startsWith(QLatin1StringView(p), Qt::CaseInsensitive))
            return true;
    return false;
}

QString sqlServerOdbcString(const Pairs& pairs, const QString& driver)
{
    QString server = valueOf(pairs, QStringLiteral("Data Source"));
    QString port;
    // "host,1433" gives SERVER=host and PORT=1433; without a comma no PORT is written.
    if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    QString out = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(driver, odbcValue(server));
    if (!port.isEmpty())
        out += QStringLiteral("PORT=%1;").arg(port);
    // Only these three keys are carried into the ODBC string; any other pair is dropped, and so is
    // an empty value.
    const std::pair<const char*, const char*> mapped[] = {
        {"Initial Catalog", "DATABASE"}, {"User ID", "UID"}, {"Password", "PWD"}};
    for (const auto& [ado, odbc] : mapped) {
        const QString v = valueOf(pairs, QLatin1StringView(ado));
        if (!v.isEmpty())
            out += QStringLiteral("%1=%2;").arg(QLatin1StringView(odbc), odbcValue(v));
    }
    // FreeTDS speaks an old protocol and a single-byte charset unless told
    // otherwise; Chinese text needs both.
    if (driver.compare(QStringLiteral("FreeTDS"), Qt::CaseInsensitive) == 0)
        out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return out;
}

QString withoutProvider(const Pairs& pairs)
{
    // A non-empty Extended Properties replaces everything else; otherwise each pair except
    // Provider is written out again in ODBC form, each followed by ';'.
    QString extended = valueOf(pairs, QStringLiteral("Extended Properties"));
    if (!extended.isEmpty())
        return extended;
    QString out;
    for (const auto& [k, v] : pairs)
        if (k.compare(QStringLiteral("Provider"), Qt::CaseInsensitive) != 0)
            out += k + u'=' + odbcValue(v) + u';';
    return out;
}

} // namespace

QString connectionStringValue(const QString& text, const QString& key)
{
    return valueOf(parsePairs(text), key);
}

QString withConnectionStringValue(const QString& text, const QString& key, const QString& value)
{
    Pairs pairs = parsePairs(text);
    bool replaced = false;
    // Every pair whose key matches takes the new value, so duplicates all change; the key is
    // appended at the end only when none matched.
    for (auto& [k, v] : pairs) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            replaced = true;
        }
    }
    if (!replaced)
        pairs.emplace_back(key, value);
    QStringList parts;
    for (const auto& [k, v] : pairs)
        parts << k + u'=' + adoValue(v);
    // Pairs are joined without a trailing ';', and values are quoted again in the ADO style, so
    // {a;b} comes back as "a;b".
    return parts.join(u';');
}

ConnectionTarget resolveConnectionString(const QString& text, const QString& sqlServerDriver)
{
    using Kind = ConnectionTarget::Kind;
    // These strings go to ODBC untouched, without being parsed.
    if (startsWithKey(text, "DRIVER=") || startsWithKey(text, "DSN="))
        return {.kind = Kind::Odbc, .target = text};
    const Pairs pairs = parsePairs(text);
    const QString provider = valueOf(pairs, QStringLiteral("Provider"));
    // The provider must equal SQLite exactly, apart from case; "SQLite.1" falls through to the
    // final throw.
    if (provider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0) {
        const QString path = valueOf(pairs, QStringLiteral("Data Source"));
        if (path.isEmpty())
            throw Exception(QStringLiteral("The connection string names no database file."),
                            kConnectionError);
        const QString mode = valueOf(pairs, QStringLiteral("Mode"));
        // readOnly holds only when Mode is exactly "Read"; "ReadWrite" leaves it false.
        return {.kind = Kind::Sqlite,
                .target = path,
                .login = valueOf(pairs, QStringLiteral("User ID")),
                .readOnly = mode.compare(QStringLiteral("Read"), Qt::CaseInsensitive) == 0};
    }
    if (isSqlServerProvider(provider))
        return {.kind = Kind::Odbc, .target = sqlServerOdbcString(pairs, sqlServerDriver)};
    // No provider, or one beginning with MSDASQL, leads to ODBC with the Provider pair removed.
    if (provider.isEmpty() || provider.startsWith(QStringLiteral("MSDASQL"), Qt::CaseInsensitive))
        return {.kind = Kind::Odbc, .target = withoutProvider(pairs)};
    throw Exception(QStringLiteral("Provider cannot be found: %1").arg(provider), kConnectionError);
}

} // namespace cv::db
