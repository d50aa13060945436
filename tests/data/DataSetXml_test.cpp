// The save-document writer against the host's own XML document, obtained
// through the facade as the forms obtain it.
#include "common/ShellFixture.h"

#include "data/DataSetXml.h"

#include "host/xml/XmlDocument.h"
#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <ctime>

using namespace cv;
using namespace cv::data;

namespace {

using Row = std::vector<QVariant>;

// Defines and opens the table, then appends and posts one record per row, setting values by field
// position. A row shorter than the fields leaves the rest unset. The cursor ends on the first
// record.
void fill(MemTable& table, const std::vector<FieldDef>& fields, const std::vector<Row>& rows)
{
    table.defineFields(fields);
    table.open();
    for (const Row& row : rows) {
        table.append();
        for (std::size_t i = 0; i < row.size(); ++i)
            table.setValue(int(i), row[i]);
        table.post();
    }
    table.first();
}

// A default QVariant, which the table stores as a null field value.
const QVariant kNull;
// Every written document starts with this prolog.
const QString kProlog = QStringLiteral("<?xml version=\"1.0\"?>");

class DataSetXmlTest : public cv::test::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set before startHost so that the documents the facade creates come from the host's XML
        // implementation.
        host.state().xmlDocumentFactory = [] {
            return ComPtr<corvelian::ICVXMLDocument>::adopt(host::createXmlDocument());
        };
        startHost();
        document = app().CreateXMLDocument();
    }

    QString xml() const
    {
        WideString text;
        checkHost(document->GetXML(text.put()), document.get());
        return text.toQString();
    }

    // The attribute text of one attribute of the first row element.
    QString firstRowAttribute(const QString& path, const QString& name) const
    {
        ComPtr<corvelian::TCVXMLNode> row;
        checkHost(document->GetNodeByPath(wideArg(path), row.put()), document.get());
        WideString value;
        checkHost(row->GetAttribute(wideArg(name), value.put()), row.get());
        return value.toQString();
    }

    ComPtr<corvelian::ICVXMLDocument> document;
};

// An integer and a 20-character string field, the record shape most cases write.
const std::vector<FieldDef> kApplication = {{QStringLiteral("VAA07"), FieldType::Integer},
                                            {QStringLiteral("BBY01"), FieldType::String, 20}};

TEST_F(DataSetXmlTest, WritesOneRowElementPerRecordAndLeavesNullsOut)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* body;
    };
    // Each record becomes an Ie element with RecordID counted from 1 and its fields as attributes
    // in table order. A null field gets no attribute. An empty table still leaves the target
    // element, written self-closed.
    const Case cases[] = {
        {"null field left out",
         {{1, QStringLiteral("阿司匹林")}, {2, kNull}},
         R"(<Root><VDZ1><Ie RecordID="1" VAA07="1" BBY01="阿司匹林"/>)"
         R"(<Ie RecordID="2" VAA07="2"/></VDZ1></Root>)"},
        {"empty table", {}, "<Root><VDZ1/></Root>"},
        {"every field null", {{kNull, kNull}}, R"(<Root><VDZ1><Ie RecordID="1"/></VDZ1></Root>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, so earlier cases do not stay under /Root.
        document = app().CreateXMLDocument();
        MemTable table;
        fill(table, kApplication, c.rows);
        DataSetToXML(table, document.get(), QStringLiteral("/Root/VDZ1"));
        EXPECT_EQ(xml(), kProlog + QString::fromUtf8(c.body));
    }
}

TEST_F(DataSetXmlTest, WritesEachFieldTypeInItsOwnForm)
{
    struct Case {
        const char* name;
        FieldType type;
        QVariant value;
        const char* text;
    };
    // Dates are written as year-month-day hours:minutes:seconds:milliseconds. A date alone gets
    // midnight, and a time alone gets the date 1899-12-30. Bytes become upper-case hex, so
    // 0x0A,0xFF gives "0AFF". True gives "1", and numbers take their shortest form.
    const Case cases[] = {
        {"date-time with milliseconds", FieldType::DateTime,
         QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)), "2024-03-05 14:07:09:123"},
        {"date", FieldType::Date, QDate(2024, 3, 5), "2024-03-05 00:00:00:000"},
        {"time", FieldType::Time, QTime(8, 30), "1899-12-30 08:30:00:000"},
        {"year of five digits", FieldType::DateTime,
         QDateTime(QDate(12345, 2, 28), QTime(1, 2, 3, 4)), "12345-02-28 01:02:03:004"},
        {"text", FieldType::WideString, QStringLiteral("阿莫西林 <&>\""), "阿莫西林 <&>\""},
        {"blob", FieldType::Blob, QByteArray("\x0A\xFF", 2), "0AFF"},
        {"bytes", FieldType::VarBytes, QByteArray("\x00\x7F", 2), "007F"},
        {"currency as a plain number", FieldType::Currency, 12.5, "12.5"},
        {"float", FieldType::Float, 0.1, "0.1"},
        {"boolean", FieldType::Boolean, true, "1"},
        {"large integer", FieldType::LargeInt, qlonglong(1) << 40, "1099511627776"},
        {"unsigned integer past the signed range", FieldType::LongWord, 4000000000u, "4000000000"},
        {"negative small integer", FieldType::SmallInt, -5, "-5"},
        {"single", FieldType::Single, 0.5, "0.5"},
        {"BCD as a plain number", FieldType::BCD, 3.25, "3.25"},
        {"identifier as text", FieldType::Guid, QStringLiteral("{0A1B}"), "{0A1B}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document = app().CreateXMLDocument();
        MemTable table;
        // Every case adds a null second record; its element must carry only RecordID="2", which
        // the endsWith check sees.
        fill(table, {{QStringLiteral("V"), c.type, 10}}, {{c.value}, {kNull}});
        DataSetToXML(table, document.get(), QStringLiteral("/Root/T"));
        EXPECT_EQ(firstRowAttribute(QStringLiteral("/Root/T/Ie"), QStringLiteral("V")),
                  QString::fromUtf8(c.text));
        EXPECT_TRUE(xml().endsWith(QStringLiteral(R"(<Ie RecordID="2"/></T></Root>)")))
            << "a null value is left out";
    }
}

// The document carries the clock time the table holds; a local time zone
// must not move it (02:30 does not exist on that day in New York).
TEST_F(DataSetXmlTest, WritesTheStoredClockTimeAlsoInADaylightSavingGap)
{
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray zone = qgetenv("TZ");
    // tzset makes the C library apply the new TZ now. The guard puts the old value back, or
    // removes TZ, and calls tzset again.
    qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
    tzset();
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    MemTable table;
    fill(table, {{QStringLiteral("V"), FieldType::DateTime}},
         {{QStringLiteral("2024-03-10 02:30:00")}});
    DataSetToXML(table, document.get(), QStringLiteral("/Root/T"));
    EXPECT_EQ(firstRowAttribute(QStringLiteral("/Root/T/Ie"), QStringLiteral("V")),
              QStringLiteral("2024-03-10 02:30:00:000"));
}

TEST_F(DataSetXmlTest, ElementFormWritesTextsInTheProcessFormats)
{
    MemTable table;
    fill(table,
         {{QStringLiteral("A"), FieldType::Float},
          {QStringLiteral("B"), FieldType::Boolean},
          {QStringLiteral("C"), FieldType::DateTime},
          {QStringLiteral("D"), FieldType::String, 10}},
         {{2.5, true, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)), kNull}});
    // With attributes off, each record becomes a Row element with RecordID and one child per
    // field. The Boolean reads True here instead of 1, and the null D gets no element.
    DataSetToXML(table, document.get(), QStringLiteral("/Root/T"),
                 {.rowName = QStringLiteral("Row"), .asAttributes = false});
    EXPECT_EQ(xml(), kProlog + QStringLiteral("<Root><T><Row><RecordID>1</RecordID><A>2.5</A>"
                                              "<B>True</B><C>2024-03-05 14:07:09:123</C>"
                                              "</Row></T></Root>"));
}

TEST_F(DataSetXmlTest, RecordIdCountsTheWrittenRecordsOfEachTable)
{
    MemTable first;
    MemTable second;
    fill(first, kApplication, {{1, kNull}, {2, kNull}, {3, kNull}});
    fill(second, kApplication, {{7, kNull}, {8, kNull}, {9, kNull}});
    // Only the second table is filtered, so its 8 and 9 become RecordID 1 and 2, while the first
    // table's count still reaches 3.
    second.setFilter(QStringLiteral("VAA07 > 7"));
    second.setFiltered(true);
    DataSetToXML(first, document.get(), QStringLiteral("/Root/VEI1"));
    DataSetToXML(second, document.get(), QStringLiteral("/Root/VEJ1"));
    EXPECT_TRUE(xml().endsWith(QStringLiteral(
        R"(<VEJ1><Ie RecordID="1" VAA07="8"/><Ie RecordID="2" VAA07="9"/></VEJ1></Root>)")))
        << xml().toStdString();
    EXPECT_TRUE(xml().contains(QStringLiteral(R"(<Ie RecordID="3" VAA07="3"/></VEI1>)")));
}

TEST_F(DataSetXmlTest, LimitWritesFromTheCurrentRecordAndPlacesTheCursor)
{
    struct Case {
        const char* name;
        int limit;
        bool advance;
        const char* rows;
        int recNoAfter;
    };
    // The cursor starts on record 2. A limit of 2 writes records 2 and 3; with advance the cursor
    // ends on 4, the next unwritten one, and without it on 3. No limit writes all five from the
    // first record and returns the cursor to 2.
    const Case cases[] = {
        {"limit 2, advance", 2, true, R"(<Ie RecordID="1" VAA07="2"/><Ie RecordID="2" VAA07="3"/>)",
         4},
        {"limit 2, no advance", 2, false,
         R"(<Ie RecordID="1" VAA07="2"/><Ie RecordID="2" VAA07="3"/>)", 3},
        {"no limit: all, cursor kept", 0, true,
         R"(<Ie RecordID="1" VAA07="1"/><Ie RecordID="2" VAA07="2"/>)"
         R"(<Ie RecordID="3" VAA07="3"/><Ie RecordID="4" VAA07="4"/><Ie RecordID="5" VAA07="5"/>)",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document = app().CreateXMLDocument();
        MemTable table;
        fill(table, kApplication, {{1, kNull}, {2, kNull}, {3, kNull}, {4, kNull}, {5, kNull}});
        table.moveTo(2);
        DataSetToXML(table, document.get(), QStringLiteral("/Root/T"),
                     {.limit = c.limit, .advance = c.advance});
        EXPECT_EQ(xml(), kProlog + QStringLiteral("<Root><T>") + QString::fromUtf8(c.rows) +
                             QStringLiteral("</T></Root>"));
        EXPECT_EQ(table.recNo(), c.recNoAfter);
    }
}

TEST_F(DataSetXmlTest, FieldListChoosesAndOrdersFieldsAndSkipsUnknownAndHiddenOnes)
{
    MemTable table;
    // Names are written in list order. The unknown "Nope" is skipped, and the hidden B is written
    // unless visibleOnly is set.
    FieldDef hidden{QStringLiteral("B"), FieldType::Integer};
    hidden.visible = false;
    fill(table,
         {{QStringLiteral("A"), FieldType::Integer},
          hidden,
          {QStringLiteral("C"), FieldType::Integer}},
         {{1, 2, 3}});
    const QStringList names{QStringLiteral("C"), QStringLiteral("Nope"), QStringLiteral("B"),
                            QStringLiteral("A")};
    DataSetFieldsToXML(table, document.get(), QStringLiteral("/Root/All"), names);
    DataSetFieldsToXML(table, document.get(), QStringLiteral("/Root/Visible"), names,
                       {.visibleOnly = true});
    EXPECT_EQ(xml(), kProlog + QStringLiteral(R"(<Root><All><Ie RecordID="1" C="3" B="2" A="1"/>)"
                                              R"(</All><Visible><Ie RecordID="1" C="3" A="1"/>)"
                                              R"(</Visible></Root>)"));
}

TEST_F(DataSetXmlTest, MarkupAndChineseTextStayWellFormed)
{
    // Quotes, angle brackets, an ampersand and "]]>" must all be escaped in both the attribute and
    // the element form.
    const QString tricky = QStringLiteral(R"(a&b <c> "d" 'e' 用药申请]]>)");
    MemTable table;
    fill(table, kApplication, {{1, tricky}});
    DataSetToXML(table, document.get(), QStringLiteral("/Root/VDZ1"));
    DataSetToXML(table, document.get(), QStringLiteral("/Root/Elements"), {.asAttributes = false});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("save.xml"));
    checkHost(document->SaveToFile(wideArg(file)), document.get());
    // xmllint --noout exits with 0 only for a well-formed file, and the test needs xmllint to be
    // on the PATH.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // The text reads back to the very value.
    ComPtr<corvelian::ICVXMLDocument> reread = app().CreateXMLDocument();
    checkHost(reread->LoadXML(wideArg(xml())), reread.get());
    // The document is swapped for the reread one so that firstRowAttribute reads from it.
    document = reread;
    EXPECT_EQ(firstRowAttribute(QStringLiteral("/Root/VDZ1/Ie"), QStringLiteral("BBY01")), tricky);
}

TEST_F(DataSetXmlTest, RefusesWithTheWritersMessages)
{
    // Fields are defined but the table is never opened.
    MemTable closed;
    closed.defineFields(kApplication);
    EXPECT_THROW(
        {
            try {
                DataSetToXML(closed, document.get(), QStringLiteral("/Root/VDZ1"));
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("源数据集未打开."));
                throw;
            }
        },
        Exception);

    // A text with NUL would end at the NUL in the host's document.
    MemTable withNul;
    // The error names the field, BBY01, whose text holds the NUL.
    fill(withNul, kApplication,
         {{1, QStringLiteral("前") + QChar(u'\0') + QStringLiteral("后面的字")}});
    EXPECT_THROW(
        {
            try {
                DataSetToXML(withNul, document.get(), QStringLiteral("/Root/VDZ1"));
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("XML节点赋值失败.字段BBY01的文本含有NUL字符，不能保存."));
                throw;
            }
        },
        Exception);

    MemTable table;
    fill(table, kApplication, {{1, kNull}});
    EXPECT_THROW(
        {
            try {
                // A null target node is refused with the node-creation message.
                WriteRecordNodes(table, document.get(), nullptr);
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("创建XML数据集节点失败."));
                throw;
            }
        },
        Exception);
}

TEST_F(DataSetXmlTest, AValueTheDocumentRefusesReportsItsReasonAndRestoresTheCursor)
{
    // "1X" is no XML name: the document refuses the attribute or element.
    for (const bool asAttributes : {true, false}) {
        SCOPED_TRACE(asAttributes ? "attributes" : "elements");
        document = app().CreateXMLDocument();
        MemTable table;
        fill(
            table,
            {{QStringLiteral("A"), FieldType::Integer}, {QStringLiteral("1X"), FieldType::Integer}},
            {{1, 1}, {2, 2}});
        // The cursor starts on record 2 and must be back there after the refusal.
        table.moveTo(2);
        try {
            DataSetToXML(table, document.get(), QStringLiteral("/Root/T"),
                         {.asAttributes = asAttributes});
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            const QString prefix = QStringLiteral("XML节点赋值失败.");
            EXPECT_TRUE(e.message().startsWith(prefix)) << e.what();
            // A message longer than the prefix means the document's own reason was appended.
            EXPECT_GT(e.message().size(), prefix.size()) << "no reason from the document";
        }
        EXPECT_EQ(table.recNo(), 2);
    }
}

} // namespace
