/*
 * Turns a filter text such as "Qty > 5 AND NOT (Name = 'Sm*')" into a flat vector of nodes that
 * refer to each other by index, with m_root as the top node. A nested recursive-descent Parser
 * reads one token ahead and appends nodes as it goes. bind() must run before matching: it resolves
 * field names to positions and converts each literal to the field's stored form. matches() then
 * walks the nodes for each row, reading cells through a CellReader, and a negative root accepts
 * every row.
 */
#include "FilterExpression.h"

#include "platform/abi/Exception.h"

#include <algorithm>

namespace cv {
namespace {

// Cmp covers every comparison operator; the operator itself stays in the token text.
enum class Tok { End, Ident, Number, Text, Cmp, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    QString text;
    // Offset of the token's first character; fail() reports it counting from 1.
    qsizetype pos = 0;
};

// Case is ignored, so "or", "Or" and "OR" all match.
bool isKeyword(const Token& t, const char* word)
{
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Booleans count as numbers, so they compare through their int64 slot like integers.
bool isNumericClass(ValueClass c)
{
    return c == ValueClass::Integer || c == ValueClass::Boolean || c == ValueClass::Real ||
           c == ValueClass::Money;
}

// The slot is bit-cast for Real, while Money is scaled down: a stored 125000 gives 12.5.
double numericValue(ValueClass c, const CellView& cell)
{
    switch (c) {
    case ValueClass::Real:
        return slotToDouble(cell.fixed);
    case ValueClass::Money:
        return double(cell.fixed) / 10000.0;
    default:
        return double(cell.fixed);
    }
}

} // namespace

// Precedence from loosest to tightest is OR, AND, NOT or parentheses, then one comparison. The
// constructor reads the first token, so m_tok is always the current lookahead.
class FilterExpression::Parser {
public:
    Parser(const QString& text, FilterExpression& out) : m_text(text), m_out(out) { advance(); }

    void parseAll()
    {
        // A blank text creates no nodes and leaves the root unset.
        if (m_tok.kind == Tok::End)
            return;
        m_out.m_root = parseOr();
        // Leftover input is an error: in "a = 1 b" it fails at 'b'.
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw Exception(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3")
                            .arg(m_text, what)
                            .arg(m_tok.pos + 1));
    }

    int add(Node n)
    {
        m_out.m_nodes.push_back(std::move(n));
        // Operands are always added before the node that uses them, so a child's index is lower
        // than its parent's.
        return int(m_out.m_nodes.size()) - 1;
    }

    // A chain "a OR b OR c" is one node with three operands, so that a long chain
    // evaluates without recursing once per operand.
    int parseOr()
    {
        std::vector<int> operands{parseAnd()};
        while (isKeyword(m_tok, "OR")) {
            advance();
            operands.push_back(parseAnd());
        }
        return chain(Op::Or, std::move(operands));
    }

    int parseAnd()
    {
        std::vector<int> operands{parseNot()};
        while (isKeyword(m_tok, "AND")) {
            advance();
            operands.push_back(parseNot());
        }
        return chain(Op::And, std::move(operands));
    }

    int chain(Op op, std::vector<int> operands)
    {
        // A single operand is returned as it is, with no wrapper node.
        if (operands.size() == 1)
            return operands.front();
        Node n;
        n.op = op;
        n.operands = std::move(operands);
        return add(std::move(n));
    }

    // NOT and parentheses nest by recursion, in the parser and in evaluation alike.
    int parseNot()
    {
        if (isKeyword(m_tok, "NOT") || m_tok.kind == Tok::LParen) {
            // NOT and '(' share one depth counter, so the 101st nested level fails.
            if (m_depth == kMaxNesting)
                fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting));
            ++m_depth;
            const int node = parseNested();
            --m_depth;
            return node;
        }
        return parseComparison();
    }

    int parseNested()
    {
        if (isKeyword(m_tok, "NOT")) {
            advance();
            Node n;
            n.op = Op::Not;
            n.operands = {parseNot()};
            return add(std::move(n));
        }
        // Consumes the '(' that routed control here.
        advance();
        const int inner = parseOr();
        if (m_tok.kind != Tok::RParen)
            fail(QStringLiteral("')' expected"));
        advance();
        return inner;
    }

    struct Operand {
        bool isField = false;
        QString field;
        QVariant literal; // invalid QVariant = NULL
    };

    Operand parseOperand()
    {
        Operand o;
        switch (m_tok.kind) {
        case Tok::Number: {
            bool ok = false;
            // The literal is an integer when the text fits in qlonglong, otherwise a double: "1.5"
            // gives 1.5, and a 20-digit integer becomes a double.
            const qlonglong i = m_tok.text.toLongLong(&ok);
            o.literal = ok ? QVariant(i) : QVariant(m_tok.text.toDouble());
            break;
        }
        case Tok::Text:
            o.literal = m_tok.text;
            break;
        case Tok::Ident:
            // TRUE and FALSE become bool literals and NULL leaves the literal invalid. Any other
            // identifier is taken as a field name.
            if (isKeyword(m_tok, "TRUE") || isKeyword(m_tok, "FALSE"))
                o.literal = isKeyword(m_tok, "TRUE");
            else if (!isKeyword(m_tok, "NULL"))
                o = Operand{true, m_tok.text, {}};
            break;
        default:
            fail(m_tok.kind == Tok::End ? QStringLiteral("field or value expected")
                                        : QStringLiteral("unexpected '%1'").arg(m_tok.text));
        }
        advance();
        return o;
    }

    // readOperator lets only =, <, >, <=, >=, <> and != through, so the final fallback can only be
    // ">=".
    static Cmp comparison(const QString& op)
    {
        if (op == QLatin1String("="))
            return Cmp::Eq;
        if (op == QLatin1String("<>") || op == QLatin1String("!="))
            return Cmp::Ne;
        if (op == QLatin1String("<"))
            return Cmp::Lt;
        if (op == QLatin1String(">"))
            return Cmp::Gt;
        if (op == QLatin1String("<="))
            return Cmp::Le;
        return Cmp::Ge;
    }

    // Used when the value is written first: "5 < Qty" becomes "Qty > 5". = and <> are unchanged.
    static Cmp mirrored(Cmp c)
    {
        switch (c) {
        case Cmp::Lt:
            return Cmp::Gt;
        case Cmp::Gt:
            return Cmp::Lt;
        case Cmp::Le:
            return Cmp::Ge;
        case Cmp::Ge:
            return Cmp::Le;
        default:
            return c;
        }
    }

    // Entered with IS as the current token, and accepts IS NULL or IS NOT NULL.
    int parseIsNull(const Operand& left)
    {
        advance();
        const bool negated = isKeyword(m_tok, "NOT");
        if (negated)
            advance();
        if (!isKeyword(m_tok, "NULL"))
            fail(QStringLiteral("NULL expected"));
        advance();
        Node n;
        n.op = negated ? Op::NotNull : Op::IsNull;
        n.fieldName = left.field;
        return add(std::move(n));
    }

    int parseComparison()
    {
        Operand left = parseOperand();
        // IS is recognised only after a field, so "1 IS NULL" fails with "comparison operator
        // expected".
        if (left.isField && isKeyword(m_tok, "IS"))
            return parseIsNull(left);
        if (m_tok.kind != Tok::Cmp)
            fail(QStringLiteral("comparison operator expected"));
        Cmp cmp = comparison(m_tok.text);
        advance();
        Operand right = parseOperand();
        // Two fields, or two values, are rejected; a NULL literal counts as a value.
        if (left.isField == right.isField)
            fail(QStringLiteral("a comparison needs one field and one value"));
        // Swaps the operands so the field is always on the left and the node needs only one form.
        if (!left.isField) {
            std::swap(left, right);
            cmp = mirrored(cmp);
        }
        Node n;
        n.fieldName = left.field;
        // "Field = NULL" becomes the same node as "Field IS NULL", and <> becomes IS NOT NULL.
        if (!right.literal.isValid()) {
            if (cmp != Cmp::Eq && cmp != Cmp::Ne)
                fail(QStringLiteral("NULL can only be compared with = or <>"));
            n.op = cmp == Cmp::Eq ? Op::IsNull : Op::NotNull;
        } else {
            n.op = Op::Compare;
            n.cmp = cmp;
            n.literal = right.literal;
        }
        return add(std::move(n));
    }

    // Skips white space and records the token's start before reading it. A '-' starts a number
    // only when a digit or '.' follows, as in "-5" or "-.5".
    void advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token{Tok::End, {}, m_pos};
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('('))
            single(Tok::LParen);
        else if (c == QLatin1Char(')'))
            single(Tok::RParen);
        else if (c == QLatin1Char('\''))
            readText();
        else if (c == QLatin1Char('['))
            readBracketed();
        else if (c.isDigit() || c == QLatin1Char('.') ||
                 (c == QLatin1Char('-') && m_pos + 1 < m_text.size() &&
                  (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == QLatin1Char('.'))))
            readNumber();
        else if (QStringLiteral("=<>!").contains(c))
            readOperator();
        else if (c.isLetter() || c == QLatin1Char('_'))
            readIdent();
        else
            fail(QStringLiteral("unexpected character '%1'").arg(c));
    }

    void single(Tok kind)
    {
        m_tok.kind = kind;
        m_tok.text = m_text[m_pos++];
    }

    // Inside quotes a doubled quote stands for one quote: 'O''Brien' gives O'Brien.
    void readText()
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("unterminated string"));
            const QChar c = m_text[m_pos++];
            if (c != QLatin1Char('\'')) {
                value += c;
            } else if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                value += c;
                ++m_pos;
            } else {
                break;
            }
        }
        m_tok.kind = Tok::Text;
        m_tok.text = value;
    }

    void readBracketed()
    {
        // The name runs to the first ']', so it may hold spaces but never a ']'.
        const qsizetype close = m_text.indexOf(QLatin1Char(']'), m_pos);
        if (close < 0)
            fail(QStringLiteral("']' expected"));
        m_tok.kind = Tok::Ident;
        m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
    }

    void readNumber()
    {
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        m_tok.kind = Tok::Number;
        m_tok.text = m_text.mid(start, m_pos - start);
        bool ok = false;
        m_tok.text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("invalid number '%1'").arg(m_tok.text));
    }

    // The second character is taken only for "x=" or "<>"; "<<" therefore gives two "<" tokens.
    void readOperator()
    {
        const qsizetype start = m_pos++;
        if (m_pos < m_text.size() &&
            (m_text[m_pos] == QLatin1Char('=') ||
             (m_text[start] == QLatin1Char('<') && m_text[m_pos] == QLatin1Char('>'))))
            ++m_pos;
        m_tok.kind = Tok::Cmp;
        m_tok.text = m_text.mid(start, m_pos - start);
        // "!" alone and "==" are read as tokens but are not operators.
        if (m_tok.text == QLatin1String("!") || m_tok.text == QLatin1String("=="))
            fail(QStringLiteral("unknown operator '%1'").arg(m_tok.text));
    }

    void readIdent()
    {
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        m_tok.kind = Tok::Ident;
        m_tok.text = m_text.mid(start, m_pos - start);
    }

    static constexpr int kMaxNesting = 100;

    const QString& m_text;
    FilterExpression& m_out;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

FilterExpression FilterExpression::parse(const QString& text)
{
    FilterExpression expr;
    Parser(text, expr).parseAll();
    return expr;
}

void FilterExpression::bind(const std::vector<FieldDef>& fields)
{
    // Only leaf nodes name a field; And, Or and Not nodes are skipped.
    for (Node& n : m_nodes) {
        if (n.op != Op::Compare && n.op != Op::IsNull && n.op != Op::NotNull)
            continue;
        n.field = -1;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The loop does not stop at the first match, so among names equal apart from case the
            // last one wins.
            if (fields[i].name.compare(n.fieldName, Qt::CaseInsensitive) == 0)
                n.field = int(i);
        }
        if (n.field < 0)
            throw Exception(QStringLiteral("找不到字段“%1”").arg(n.fieldName));
        const FieldDef& def = fields[std::size_t(n.field)];
        n.cls = valueClass(def.type);
        if (n.op != Op::Compare)
            continue;
        // Every numeric literal becomes a double through encodeValue as if the field were Float,
        // so text such as '12' is parsed here. A value that does not fit makes encodeValue throw.
        if (isNumericClass(n.cls)) {
            FieldDef asReal = def;
            asReal.type = FieldType::Float;
            n.number = slotToDouble(encodeValue(asReal, n.literal).fixed);
            continue;
        }
        QVariant literal = n.literal;
        const bool text = literal.typeId() == QMetaType::QString;
        // A trailing '*' on a text literal compared with = or <> means "starts with": Name = 'Sm*'
        // matches "Smith", and the '*' is removed.
        n.prefix = text && n.cls == ValueClass::Text && (n.cmp == Cmp::Eq || n.cmp == Cmp::Ne) &&
                   literal.toString().endsWith(QLatin1Char('*'));
        if (n.prefix)
            literal = literal.toString().chopped(1);
        // The literal is kept in the field's own storage form so it can go straight to
        // compareCells.
        n.value = encodeValue(def, literal); // '' for a date field gives null
    }
}

bool FilterExpression::matches(const CellReader& cell) const
{
    return m_root < 0 || evaluate(m_root, cell);
}

bool FilterExpression::evaluate(int index, const CellReader& cell) const
{
    const Node& n = m_nodes[std::size_t(index)];
    switch (n.op) {
    case Op::And:
        // all_of and any_of stop at the first operand that decides the result.
        return std::all_of(n.operands.begin(), n.operands.end(),
                           [&](int operand) { return evaluate(operand, cell); });
    case Op::Or:
        return std::any_of(n.operands.begin(), n.operands.end(),
                           [&](int operand) { return evaluate(operand, cell); });
    case Op::Not:
        return !evaluate(n.operands.front(), cell);
    case Op::IsNull:
        return cell(n.field).null;
    case Op::NotNull:
        return !cell(n.field).null;
    case Op::Compare:
        // A non-numeric literal that encoded to null, such as '' for a date, tests for null: <>
        // means not null, and every other operator means is null.
        if (!isNumericClass(n.cls) && n.value.null)
            return n.cmp == Cmp::Ne ? !cell(n.field).null : cell(n.field).null;
        return compare(n, cell(n.field));
    }
    return false;
}

bool FilterExpression::compare(const Node& n, const CellView& cell) const
{
    // A null cell fails every comparison, <> included.
    if (cell.null)
        return false;
    int order = 0;
    if (isNumericClass(n.cls)) {
        const double v = numericValue(n.cls, cell);
        // Compared as doubles: a Money cell of 12.5 against the literal 12 gives 1, so ">" holds.
        order = v < n.number ? -1 : (v > n.number ? 1 : 0);
    } else if (n.prefix) {
        // Order is 0 for a byte-wise, case-sensitive prefix match and 1 otherwise, so = tests the
        // prefix and <> its absence.
        order = cell.bytes.starts_with(n.value.view().bytes) ? 0 : 1;
    } else {
        // compareCells is left at its default, so text compares case-sensitively by code point.
        order = compareCells(n.cls, cell, n.value.view());
    }
    switch (n.cmp) {
    case Cmp::Eq:
        return order == 0;
    case Cmp::Ne:
        return order != 0;
    case Cmp::Lt:
        return order < 0;
    case Cmp::Gt:
        return order > 0;
    case Cmp::Le:
        return order <= 0;
    case Cmp::Ge:
        return order >= 0;
    }
    return false;
}

} // namespace cv
