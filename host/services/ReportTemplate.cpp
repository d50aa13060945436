/*
 * Parses report templates into a tree of nodes and renders the tree into HTML. Parser walks the
 * text once, turning plain text, value tags and sections into Nodes, and recurses for each section
 * body until its closing tag. Renderer walks the tree with a chain of Scopes, one per list line or
 * query row. It looks names up through them and then through the report variables, and runs query
 * sections through the SqlRunner. Copies of a parsed template share one tree, and each render()
 * uses a fresh Renderer, so the step and query limits count per render.
 */
#include "ReportTemplate.h"

#include "platform/abi/Exception.h"
#include "platform/db/SqlText.h"

#include <QDateTime>

#include <optional>

namespace cv::host {

struct ReportTemplate::Node {
    enum class Kind { Text, Value, List, Sql, SqlEmpty };
    Kind kind = Kind::Text;
    // The text, the value's name, the list index or the statement.
    QString argument;
    std::vector<Node> children;
};

namespace {

using Node = ReportTemplate::Node;
using Kind = Node::Kind;

[[noreturn]] void fail(const QString& what, qsizetype at)
{
    // The offset is shown counting from 1, so a fault at the first character reads as 1.
    throw Exception(QStringLiteral("报表模板错误（第%1个字符）：%2").arg(at + 1).arg(what));
}

struct Tag {
    QString text;
    qsizetype start = 0;
};

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    // Nodes up to the closing tag of `section` ("list", "sql"; empty for the
    // whole template).
    std::vector<Node> parseUntil(const QString& section, qsizetype openedAt)
    {
        std::vector<Node> nodes;
        while (true) {
            // Example: "a{{X}}b" gives a Text node "a" and a Value node X, then a Text node "b" on
            // the next turn.
            const qsizetype open = m_text.indexOf(QLatin1String("{{"), m_pos);
            const qsizetype textEnd = open < 0 ? m_text.size() : open;
            if (textEnd > m_pos)
                nodes.push_back({Kind::Text, m_text.mid(m_pos, textEnd - m_pos), {}});
            if (open < 0) {
                m_pos = m_text.size();
                if (!section.isEmpty())
                    fail(QStringLiteral("{{#%1}} 没有对应的 {{/%1}}").arg(section), openedAt);
                return nodes;
            }
            const Tag tag = readTag(open);
            // A closing tag ends only the section being parsed; one with another name, or one at
            // top level, is a stray tag.
            if (tag.text.startsWith(u'/')) {
                if (section.isEmpty() || tag.text.mid(1).trimmed() != section)
                    fail(QStringLiteral("多余的 {{%1}}").arg(tag.text), tag.start);
                return nodes;
            }
            // Comment tags are read and dropped; a comment ends at its first closing braces.
            if (!tag.text.startsWith(u'!'))
                nodes.push_back(nodeOf(tag));
        }
    }

private:
    Tag readTag(qsizetype open)
    {
        const qsizetype close = m_text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            fail(QStringLiteral("标记缺少结尾的 }}"), open);
        m_pos = close + 2;
        // The tag's inside is trimmed, so "{{ NAME }}" reads as NAME; m_pos moves past the closing
        // braces.
        return {m_text.mid(open + 2, close - open - 2).trimmed(), open};
    }

    Node nodeOf(const Tag& tag)
    {
        if (tag.text.startsWith(u'#') || tag.text.startsWith(u'^'))
            return sectionOf(tag);
        // A value name cannot hold a space, so "{{list 1}}" without its # is an error rather than
        // a value.
        if (tag.text.isEmpty() || tag.text.contains(u' '))
            fail(QStringLiteral("无法识别的标记 {{%1}}").arg(tag.text), tag.start);
        return {Kind::Value, tag.text, {}};
    }

    Node sectionOf(const Tag& tag)
    {
        const QString body = tag.text.mid(1);
        // Name and argument split at the first space: "#list 2" gives list and 2, and "^sql SELECT
        // 1" gives sql and the statement.
        const qsizetype space = body.indexOf(u' ');
        const QString name = space < 0 ? body : body.left(space);
        Node node;
        node.argument = space < 0 ? QString() : body.mid(space + 1).trimmed();
        const bool inverted = tag.text.startsWith(u'^');
        // Inverted lists are refused; only sql may be inverted.
        if (name == QLatin1String("list") && !inverted) {
            bool ok = false;
            node.argument.toInt(&ok);
            if (!ok)
                fail(QStringLiteral("{{#list}} 需要数据列表的序号"), tag.start);
            node.kind = Kind::List;
        } else if (name == QLatin1String("sql") && !node.argument.isEmpty()) {
            if (!db::isReadOnlyQuery(node.argument))
                fail(QStringLiteral("查询段只能是一条只读的 SELECT 或 WITH 语句"), tag.start);
            node.kind = inverted ? Kind::SqlEmpty : Kind::Sql;
        } else {
            fail(QStringLiteral("无法识别的段落 {{%1}}").arg(tag.text), tag.start);
        }
        // This check comes after the kind check and allows 32 open sections; the 33rd finds
        // m_depth already at 32.
        if (m_depth == kMaxNesting)
            fail(QStringLiteral("段落嵌套超过 %1 层").arg(kMaxNesting), tag.start);
        ++m_depth;
        // The closing tag must name the section, so an inverted sql section also closes with
        // {{/sql}}.
        node.children = parseUntil(name, tag.start);
        --m_depth;
        return node;
    }

    // Sections nest by recursion, in parsing and rendering alike.
    static constexpr int kMaxNesting = 32;

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// Names in scope at one place of the template, innermost first.
struct Scope {
    const Scope* outer = nullptr;
    QStringList names;
    std::vector<QVariant> values;

    std::optional<QVariant> find(const QString& name) const
    {
        // Inner scopes come first. Within one scope the first matching name wins, so a query
        // column named RowNo hides the added row number.
        for (const Scope* s = this; s; s = s->outer)
            for (qsizetype i = 0; i < s->names.size(); ++i)
                if (s->names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                    return s->values[std::size_t(i)];
        return std::nullopt;
    }
};

class Renderer {
public:
    Renderer(const ReportTemplate::Input& input, const ReportTemplate::SqlRunner& runner)
        : m_input(input), m_runner(runner)
    {
    }

    void render(const std::vector<Node>& nodes, const Scope& scope, QString& out) const
    {
        step(out); // an empty section body repeated still counts
        for (const Node& node : nodes)
            renderNode(node, scope, out);
    }

private:
    // Nested sections multiply: a few lists of a thousand lines inside each other would
    // render for ever. A report is refused beyond a bounded amount of work and text.
    static constexpr std::int64_t kMaxSteps = 2'000'000;
    // 1 << 24 is 16,777,216 characters. The length is checked before each node is added.
    static constexpr qsizetype kMaxLength = 1 << 24;
    // A section inside a section runs its statement once per row of the outer one.
    static constexpr int kMaxQueries = 10'000;

    void step(const QString& out) const
    {
        if (++m_steps > kMaxSteps || out.size() > kMaxLength)
            throw Exception(QStringLiteral("报表内容过多,超出了报表模板能生成的上限."));
    }

    void renderNode(const Node& node, const Scope& scope, QString& out) const
    {
        step(out);
        switch (node.kind) {
        case Kind::Text:
            out += node.argument;
            break;
        case Kind::Value:
            out += ReportTemplate::valueText(lookup(node.argument, scope)).toHtmlEscaped();
            break;
        case Kind::List:
            renderList(node, scope, out);
            break;
        case Kind::Sql:
        case Kind::SqlEmpty:
            renderSql(node, scope, out);
            break;
        }
    }

    QVariant lookup(const QString& name, const Scope& scope) const
    {
        if (const std::optional<QVariant> v = scope.find(name))
            return *v;
        // Variables are searched in the map's key order, so of two names that differ only in case,
        // the one sorting first wins. An unknown name gives a null value, which shows as empty.
        for (auto it = m_input.variables.begin(); it != m_input.variables.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return {};
    }

    void renderList(const Node& node, const Scope& scope, QString& out) const
    {
        // The index was checked when parsing. A list the module never set gives no lines, so the
        // body is not rendered.
        const QStringList lines = m_input.dataLists.value(node.argument.toInt());
        const QStringList names{QStringLiteral("Item"), QStringLiteral("ItemNo")};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Scope inner{&scope, names, {lines.at(i), int(i + 1)}};
            render(node.children, inner, out);
        }
    }

    void renderSql(const Node& node, const Scope& scope, QString& out) const
    {
        if (!m_runner)
            throw Exception(QStringLiteral("报表模板的查询段没有数据库可用."));
        // The statement is counted before it runs, including ones that fail or return no row.
        if (++m_queries > kMaxQueries)
            throw Exception(
                QStringLiteral("报表模板的查询次数超过 %1 次,超出了报表模板能运行的上限.")
                    .arg(kMaxQueries));
        const QueryResult rows =
            m_runner(node.argument, [&](const QString& name) { return lookup(name, scope); });
        if (node.kind == Kind::SqlEmpty) {
            // An empty-result section renders its body in the outer scope, with no row columns.
            if (rows.rows.empty())
                render(node.children, scope, out);
            return;
        }
        int number = 0;
        for (const auto& row : rows.rows) {
            Scope inner{&scope, rows.columns, row};
            inner.names.append(QStringLiteral("RowNo"));
            inner.values.push_back(++number);
            render(node.children, inner, out);
        }
    }

    const ReportTemplate::Input& m_input;
    const ReportTemplate::SqlRunner& m_runner;
    mutable std::int64_t m_steps = 0;
    mutable int m_queries = 0;
};

QString numberText(double value)
{
    // The value is rounded to four decimals, then trailing zeros and a bare point are cut. So 2.5
    // gives "2.5", 3.0 gives "3", and -0.00001 gives "-0.0000", then "-0", shown as "0".
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

ReportTemplate ReportTemplate::parse(const QString& text)
{
    Parser parser(text);
    ReportTemplate result;
    result.m_nodes = std::make_shared<const std::vector<Node>>(parser.parseUntil(QString(), 0));
    return result;
}

QString ReportTemplate::render(const Input& input, const SqlRunner& runner) const
{
    QString out;
    // A default-constructed template has no tree and renders as empty text.
    if (m_nodes)
        Renderer(input, runner).render(*m_nodes, Scope{}, out);
    return out;
}

QString ReportTemplate::valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight shows as a date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    default:
        return value.toString();
    }
}

} // namespace cv::host
