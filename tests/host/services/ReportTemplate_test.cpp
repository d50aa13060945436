// The report template language and the decoding of what the module sends.
#include "host/services/ReportInput.h"
#include "host/services/ReportTemplate.h"

#include "platform/abi/Exception.h"
#include "platform/text/Hex.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::host;

namespace {

// VAF01 and ReportVar.0 are both 7. Note holds markup to check escaping, and list 0 holds two
// items.
ReportTemplate::Input sampleInput()
{
    ReportTemplate::Input input;
    input.variables.insert(QStringLiteral("VAF01"), QStringLiteral("7"));
    input.variables.insert(QStringLiteral("ReportVar.0"), QStringLiteral("7"));
    input.variables.insert(QStringLiteral("Note"), QStringLiteral("<b>急</b>"));
    input.dataLists.insert(0, {QStringLiteral("甲"), QStringLiteral("乙")});
    return input;
}

// Answers a statement with :Key by one row per character of the bound value
// (none when it is empty), each in the column Key.
QueryResult echoRows(const QString& sql, const std::function<QVariant(const QString&)>& value)
{
    // The columns are declared even when no row follows, so a section can still name Key and
    // Amount.
    QueryResult result;
    result.columns = {QStringLiteral("Key"), QStringLiteral("Amount")};
    if (!sql.contains(QLatin1String(":Key")))
        return result;
    const QString key = value(QStringLiteral("Key")).toString();
    for (const QChar c : key)
        result.rows.push_back({QString(c), 2.5});
    return result;
}

TEST(ReportTemplateTest, FillsValuesListsAndQuerySections)
{
    struct Case {
        const char* templateText;
        const char* expected;
    };
    // Names are looked up without regard to case, and an unknown name renders empty. Values are
    // HTML-escaped, and remarks are dropped. ItemNo counts from 1, and a missing list renders
    // nothing. With no Key bound, echoRows gets a null value, so #sql renders nothing and ^sql
    // renders its body.
    const Case cases[] = {
        {"单号{{vaf01}}/{{ReportVar.0}}/{{Unknown}}", "单号7/7/"},
        {"{{Note}}", "&lt;b&gt;急&lt;/b&gt;"},
        {"{{! a remark }}x", "x"},
        {"{{#list 0}}{{ItemNo}}.{{Item}};{{/list}}", "1.甲;2.乙;"},
        {"{{#list 3}}never{{/list}}empty", "empty"},
        {"{{#sql SELECT :Key}}{{Key}}{{/sql}}", ""},
        {"{{^sql SELECT :Key}}无{{/sql}}", "无"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText);
        EXPECT_EQ(ReportTemplate::parse(QString::fromUtf8(c.templateText))
                      .render(sampleInput(), echoRows),
                  QString::fromUtf8(c.expected));
    }

    ReportTemplate::Input input = sampleInput();
    input.variables.insert(QStringLiteral("Key"), QStringLiteral("ab"));
    // Key "ab" gives two rows, 'a' and 'b', each with 2.5. RowNo counts from 1, giving "1a2.5
    // 2b2.5 ".
    EXPECT_EQ(ReportTemplate::parse(QStringLiteral("{{#sql SELECT :Key}}{{RowNo}}{{Key}}{{Amount}} "
                                                   "{{/sql}}"))
                  .render(input, echoRows),
              QStringLiteral("1a2.5 2b2.5 "));
    // An outer row's column shadows the variable of the same name.
    EXPECT_EQ(
        ReportTemplate::parse(QStringLiteral("{{#sql SELECT :Key}}{{#sql WITH t AS (SELECT :Key) "
                                             "SELECT * FROM t}}{{Key}}.{{/sql}}|{{/sql}}"))
            .render(input, echoRows),
        QStringLiteral("a.|b.|"));
    // List 1 holds "xy". With the Key variable removed, :Key must come through as null inside the
    // list, while :Item binds to the current item. The lambda returns an empty result, so both
    // sections render nothing.
    input.dataLists.insert(1, {QStringLiteral("xy")});
    // A list item is in scope for the statements inside it.
    input.variables.remove(QStringLiteral("Key"));
    EXPECT_EQ(
        ReportTemplate::parse(
            QStringLiteral(
                "{{#list 1}}{{#sql SELECT :Key}}{{/sql}}{{#sql SELECT :Item}}{{/sql}}{{/list}}"))
            .render(input,
                    [](const QString&, const auto& value) {
                        QueryResult r;
                        EXPECT_EQ(value(QStringLiteral("Item")).toString(), QStringLiteral("xy"));
                        EXPECT_TRUE(value(QStringLiteral("Key")).isNull());
                        return r;
                    }),
        QString());
}

TEST(ReportTemplateTest, RejectsMalformedTemplatesWithThePlace)
{
    // Each entry is either malformed, unknown, unclosed or mismatched, or else a statement that is
    // not a single reading one. All must be refused at parse time, with a message that begins with
    // the prefix giving the position.
    const char* broken[] = {
        "a{{#list 0}}x",
        "{{/sql}}",
        "{{#foo}}{{/foo}}",
        "{{#list a}}{{/list}}",
        "{{#sql}}{{/sql}}",
        "{{a b}}",
        "{{x",
        "{{#list 0}}{{/sql}}",
        "{{^list 0}}{{/list}}",
        // A preview must not write: one statement that reads, nothing else.
        "{{#sql DELETE FROM VDZ1}}{{/sql}}",
        "{{#sql SELECT 1; DELETE FROM VDZ1}}{{/sql}}",
        "{{^sql WITH x AS (SELECT 1) UPDATE VDZ1 SET VDZ17 = 1}}{{/sql}}",
        "{{#sql EXEC CVDoctorMedicationApply :XML}}{{/sql}}",
    };
    for (const char* t : broken) {
        SCOPED_TRACE(t);
        try {
            ReportTemplate::parse(QString::fromUtf8(t));
            ADD_FAILURE() << "parsed";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("报表模板错误（第")));
        }
    }
    // The template parses, but rendering a #sql section with no query function throws.
    EXPECT_THROW(ReportTemplate::parse(QStringLiteral("{{#sql SELECT 1}}x{{/sql}}")).render({}),
                 Exception);
}

// Templates are edited by people: a deep or multiplying one is refused, not run until
// the stack or the memory gives out.
TEST(ReportTemplateTest, RefusesTemplatesNestedTooDeepOrRenderingWithoutEnd)
{
    const auto nested = [](int depth, const QString& body) {
        return QStringLiteral("{{#list 0}}").repeated(depth) + body +
               QStringLiteral("{{/list}}").repeated(depth);
    };
    // The innermost list renders "甲乙", and each of the two outer levels repeats that twice, so the
    // result is 2 × 2 = 4 copies.
    EXPECT_EQ(ReportTemplate::parse(nested(3, QStringLiteral("{{Item}}"))).render(sampleInput()),
              QStringLiteral("甲乙").repeated(4));
    try {
        // A nesting of 100000 is refused while parsing, with the 32-level limit named in the
        // message.
        ReportTemplate::parse(nested(100000, {}));
        ADD_FAILURE() << "parsed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("段落嵌套超过 32 层")));
    }
    ReportTemplate::Input wide = sampleInput();
    wide.dataLists[0] = QStringList(1000, QStringLiteral("x"));
    // At 32 levels with 1000 items each, the output would be 1000^32 copies, so rendering is
    // refused. The empty-body case is refused as well, though it writes nothing, so the bound is
    // not on output length alone.
    EXPECT_THROW(ReportTemplate::parse(nested(32, QStringLiteral("x"))).render(wide), Exception);
    EXPECT_THROW(ReportTemplate::parse(nested(32, {})).render(wide), Exception);

    // Each row of an outer statement runs the inner one again: ten rows, four deep.
    const auto tenRows = [](const QString&, const std::function<QVariant(const QString&)>&) {
        QueryResult result;
        result.columns = {QStringLiteral("Key")};
        result.rows.assign(10, {QStringLiteral("k")});
        return result;
    };
    // Four levels of ten rows run the statements 1 + 10 + 100 + 1000 = 1111 times and write "k"
    // 10^4 = 10000 times. A fifth level would need 1 + 10 + 100 + 1000 + 10000 = 11111 queries,
    // which is over the 10000 limit.
    const QString sql = QStringLiteral("{{#sql SELECT 1}}").repeated(4) +
                        QStringLiteral("{{Key}}") + QStringLiteral("{{/sql}}").repeated(4);
    EXPECT_EQ(ReportTemplate::parse(sql).render({}, tenRows).size(), 10000);
    try {
        ReportTemplate::parse(QStringLiteral("{{#sql SELECT 1}}") + sql +
                              QStringLiteral("{{/sql}}"))
            .render({}, tenRows);
        ADD_FAILURE() << "rendered";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("查询次数超过 10000 次"))) << e.what();
    }
}

TEST(ReportTemplateTest, ShowsValuesAsAClinicalFormReadsThem)
{
    // Trailing zeros are dropped, and a whole number shows no decimals. A time of midnight shows
    // the date only, and any other time is shown to the minute, dropping the seconds. A null value
    // gives an empty string.
    EXPECT_EQ(ReportTemplate::valueText(2.5000), QStringLiteral("2.5"));
    EXPECT_EQ(ReportTemplate::valueText(3.0), QStringLiteral("3"));
    EXPECT_EQ(ReportTemplate::valueText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))),
              QStringLiteral("2024-03-05"));
    EXPECT_EQ(ReportTemplate::valueText(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 12))),
              QStringLiteral("2024-03-05 09:30"));
    EXPECT_EQ(ReportTemplate::valueText(QVariant()), QString());
}

// What the module's SetDataList produces: each value's code page 936 bytes
// as hex, one per line, and the whole text as hex again.
QString moduleDataList(int index, const QStringList& values)
{
    // Unlike dataList in the print test, no CRLF ends the result. Callers add it between lists.
    QString lines;
    for (const QString& v : values)
        lines += text::textToHex(v) + QStringLiteral("\r\n");
    return QString::number(index) + QLatin1Char('=') + text::textToHex(lines);
}

TEST(ReportInputTest, DecodesDataListsAndVariablesAsTheModuleSendsThem)
{
    // Trace: "abc" becomes hex "616263" plus CRLF, and hex of that text is "3631363236330D0A",
    // which decodes back to one item, "abc".
    EXPECT_EQ(decodeDataLists(QStringLiteral("0=3631363236330D0A")).value(0),
              QStringList{QStringLiteral("abc")});

    // Lists 0 and 2 are sent, and the empty second value of list 2 must survive as an empty
    // string. Index 1 is never sent, so it stays absent.
    const QString sent = moduleDataList(0, {QStringLiteral("11,12,15")}) + QStringLiteral("\r\n") +
                         moduleDataList(2, {QStringLiteral("阿莫西林胶囊"), QString()}) +
                         QStringLiteral("\r\n");
    const QMap<int, QStringList> lists = decodeDataLists(sent);
    EXPECT_EQ(lists.value(0), QStringList{QStringLiteral("11,12,15")});
    EXPECT_EQ(lists.value(2), (QStringList{QStringLiteral("阿莫西林胶囊"), QString()}));
    EXPECT_FALSE(lists.contains(1));

    // Names match without regard to case, so vaf01=13 replaces VAF01=12 and keeps the later
    // spelling. A value is split at the first "=" only, so note keeps "a=b".
    const QMap<QString, QString> vars = parseReportVariables(
        QStringLiteral("ReportVar.0=12\r\nVAF01=12\r\nnote=a=b\r\nvaf01=13\r\n"));
    EXPECT_EQ(vars.value(QStringLiteral("ReportVar.0")), QStringLiteral("12"));
    EXPECT_EQ(vars.value(QStringLiteral("vaf01")), QStringLiteral("13"));
    EXPECT_FALSE(vars.contains(QStringLiteral("VAF01")));
    EXPECT_EQ(vars.value(QStringLiteral("note")), QStringLiteral("a=b"));
}

} // namespace
