// The work behind the perioperative approval windows, without a window:
// date literals, scripts per mode, the numbering of assistants, the category
// rule, new-row defaults, search values and the approval document.
#include "ApprovalFixture.h"

#include "operation_approval/ApprovalPrinting.h"
#include "operation_approval/ApprovalRules.h"
#include "operation_approval/ApprovalStore.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"

namespace cv::test {
namespace {

using namespace modules::approval;

// Returns the XML of the document's root element as a QString. When the document has no root,
// GetXML is never called and the untouched WideString is converted. Each host call goes through
// checkHost together with the object it was made on.
QString rootText(corvelian::ICVXMLDocument& document)
{
    ComPtr<corvelian::TCVXMLNode> root;
    checkHost(document.GetRootElement(root.put()), &document);
    WideString xml;
    if (root)
        checkHost(root->GetXML(xml.put()), root.get());
    return xml.toQString();
}

// Adds each name as a 60-character string field, opens the table, then appends and posts one
// record per row. Values are set by position, so a row's i-th entry lands in the i-th field, and a
// row shorter than the field list leaves its remaining fields unset.
void fill(MemTable& table, const QStringList& fields, const std::vector<QStringList>& rows)
{
    for (const QString& f : fields)
        table.addField(FieldDef{f, FieldType::String, 60});
    // Every field is added before open is called, and records are only appended after it.
    table.open();
    for (const QStringList& row : rows) {
        table.append();
        for (int i = 0; i < row.size(); ++i)
            table.setValue(i, row[i]);
        // Each record is posted before the next append, so the table is back in browse state when
        // fill returns.
        table.post();
    }
}

// DateLiteral wraps the date as yyyy-MM-dd in single quotes. ToDateLiteral gives the day after the
// given end date, so a range ends on the next day, as the expected literals show.
TEST(ApprovalDates, AreQuotedAndTheRangeEndsTheDayAfter)
{
    struct Case {
        QDate from, to;
        const char* fromLiteral;
        const char* toLiteral;
    };
    // The cases are a plain month, a leap February whose 29th rolls into March, and a December
    // 31st that rolls into January of the next year.
    const Case cases[] = {
        {{2024, 5, 1}, {2024, 5, 3}, "'2024-05-01'", "'2024-05-04'"},
        {{2024, 2, 1}, {2024, 2, 29}, "'2024-02-01'", "'2024-03-01'"},
        {{2023, 12, 1}, {2023, 12, 31}, "'2023-12-01'", "'2024-01-01'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateLiteral(c.from), QString::fromLatin1(c.fromLiteral));
        EXPECT_EQ(ToDateLiteral(c.to), QString::fromLatin1(c.toLiteral));
    }
}

// ScriptOf picks a script number from a script table by mode. Modes outside the pending and
// approved ones, negative included, give 0 for the items table.
TEST(ApprovalScripts, FollowTheModeAndAnyOtherModeHasNone)
{
    EXPECT_EQ(ScriptOf(ApplicationsScripts, ModePending), 16937);
    EXPECT_EQ(ScriptOf(ApplicationsScripts, ModeApproved), 16941);
    EXPECT_EQ(ScriptOf(HeaderScripts, ModeApproved), 16944);
    for (int mode : {0, 3, -1})
        EXPECT_EQ(ScriptOf(ItemsScripts, mode), 0);
}

// Codes here are "02" (7 rows, cursor on the last). The highest numbered assistant present is
// "021", so the bare "02" rows become "022", "023" and "024" in row order. "01", "021", "A2" and
// "02 " (trailing space) are not bare "02" and keep their values.
TEST(ApprovalItems, AssistantsAreNumberedInTurnAfterTheHighestPresentAndOthersStay)
{
    MemTable items;
    fill(items, {QStringLiteral("ACE01")},
         {{QStringLiteral("02")},
          {QStringLiteral("01")},
          {QStringLiteral("02")},
          {QStringLiteral("021")},
          {QStringLiteral("A2")},
          {QStringLiteral("02 ")},
          {QStringLiteral("02")}});
    // The cursor is moved to the end first, so the recNo check shows that RenumberAssistants
    // leaves it on record 1 rather than where it was.
    items.last();
    RenumberAssistants(items);
    EXPECT_EQ(ApprovalFixture::values(items, QStringLiteral("ACE01")),
              (QStringList{"022", "01", "023", "021", "A2", "02 ", "024"}));
    EXPECT_EQ(items.recNo(), 1);

    MemTable plain; // nothing numbered yet: from 1
    fill(plain, {QStringLiteral("ACE01")}, {{QStringLiteral("02")}, {QStringLiteral("02")}});
    // With no numbered assistant present, the two bare "02" rows get "021" and "022".
    RenumberAssistants(plain);
    EXPECT_EQ(ApprovalFixture::values(plain, QStringLiteral("ACE01")), (QStringList{"021", "022"}));
}

// The category table maps ACE01 codes to names in ACE02. Codes "03" and "022" copy their name into
// BCE02. "01" and "B2" are in the table but still leave the item empty, and so do "A2", "C2" and
// "99", which are not in it.
TEST(ApprovalItems, ACategoryGivesItsNameUnlessItNamesStaff)
{
    MemTable categories;
    fill(categories, {QStringLiteral("ACE01"), QStringLiteral("ACE02")},
         {{QStringLiteral("01"), QStringLiteral("主刀医师")},
          {QStringLiteral("03"), QStringLiteral("手术等级")},
          {QStringLiteral("B2"), QStringLiteral("器械护士")},
          {QStringLiteral("022"), QStringLiteral("第二助手")}});
    struct Case {
        const char* code;
        const char* item;
    };
    const Case cases[] = {{"01", ""},         {"A2", ""},          {"B2", ""}, {"C2", ""},
                          {"03", "手术等级"}, {"022", "第二助手"}, {"99", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MemTable items;
        // BCE02 starts as "1002", so an empty expectation shows the item is cleared, not merely
        // left unset.
        fill(items, {QStringLiteral("ACE01"), QStringLiteral("BCE02")},
             {{QString::fromLatin1(c.code), QStringLiteral("1002")}});
        ApplyCategory(items, categories, QString::fromLatin1(c.code));
        EXPECT_EQ(items.asString(QStringLiteral("BCE02")), QString::fromUtf8(c.item));
        // ApplyCategory edits the row but does not post it.
        EXPECT_EQ(items.state(), MemTable::State::Edit);
    }
}

TEST(ApprovalSearches, CommittedValuesOpenTheirSearch)
{
    struct Case {
        QVariant value;
        bool staffOrDepartment;
        bool operation;
    };
    // A null variant and an empty string differ only for the operation search. A single space
    // counts as a value for both searches.
    const Case cases[] = {
        {QVariant(), false, true},
        {QString(), false, false},
        {QStringLiteral(" "), true, true},
        {QStringLiteral("阑尾"), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpensSearch(c.value), c.staffOrDepartment) << c.value.toString().toStdString();
        EXPECT_EQ(OpensOperationSearch(c.value), c.operation) << c.value.toString().toStdString();
    }
    // The typed text becomes a quoted SQL string with each single quote doubled and % appended:
    // 阑'尾 becomes '阑''尾%'. The second value is the character 'S'.
    const services::TCVDataPicker::Values values = OperationSearchValues(QStringLiteral("阑'尾"));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].text(), QStringLiteral("'阑''尾%'"));
    EXPECT_EQ(values[1].kind(), text::FormatArg::Kind::Char);
    EXPECT_EQ(values[1].intValue(), 'S');
}

TEST(ApprovalPrint, AFormatMustBeChosenAndKnown)
{
    struct Case {
        QVariant value;
        const char* error;
    };
    const Case cases[] = {
        {QVariant(), "选择报表格式."},
        {0, "读取报表格式失败."},
        {QStringLiteral("x"), "读取报表格式失败."},
        {2, nullptr},
    };
    for (const Case& c : cases) {
        // A case without an error must return c.value.toInt(), 2 for the value 2, and must not
        // throw. On a throw, the message is compared with the expected one. An unexpected throw
        // compares against "", so it fails.
        try {
            EXPECT_EQ(ChosenFormat(c.value), c.value.toInt());
            EXPECT_EQ(c.error, nullptr);
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error ? c.error : ""));
        }
    }
}

using ApprovalWorkTest = ApprovalFixture;

// One table is reloaded three times. The approved mode keeps the stored "02" codes, and the
// pending mode renumbers them from "021". Mode 0 leaves the table closed even though it was loaded
// before.
TEST_F(ApprovalWorkTest, ApprovedItemsKeepTheirStoredCodes)
{
    MemTable items;
    LoadApplicationItems(items, ModeApproved, pendingApplication());
    EXPECT_EQ(values(items, QStringLiteral("ACE01")).mid(0, 4),
              (QStringList{"01", "02", "02", "02"}));
    LoadApplicationItems(items, ModePending, pendingApplication());
    EXPECT_EQ(values(items, QStringLiteral("ACE01")).mid(0, 4),
              (QStringList{"01", "021", "022", "023"}));
    LoadApplicationItems(items, 0, pendingApplication());
    EXPECT_FALSE(items.active());
}

// The header, items and operations of the pending application are all loaded first. The header's
// current record supplies three of the new operation's values.
TEST_F(ApprovalWorkTest, NewRowsTakeTheApplicationAndTheHeader)
{
    const int application = pendingApplication();
    MemTable header, items, operations;
    LoadHeader(header, ModePending, application);
    LoadApplicationItems(items, ModePending, application);
    LoadOperations(operations, ModePending, application);

    // The defaults are written into the record that append opened. A new item gets the application
    // key, BCE01 0 and the category "--".
    items.append();
    SetNewItemDefaults(items, application);
    EXPECT_EQ(items.asInteger(QStringLiteral("VAF01")), application);
    EXPECT_EQ(items.asInteger(QStringLiteral("BCE01")), 0);
    EXPECT_EQ(items.asString(QStringLiteral("ACE01")), QStringLiteral("--"));

    // A new operation gets VAF01 0 and the application in VAF01A. VAA01, VAF06 and VAF04 are
    // copied from the header.
    operations.append();
    SetNewOperationDefaults(operations, header, application);
    EXPECT_EQ(operations.asInteger(QStringLiteral("VAF01")), 0);
    EXPECT_EQ(operations.asInteger(QStringLiteral("VAF01A")), application);
    for (const char* f : {"VAA01", "VAF06", "VAF04"})
        EXPECT_EQ(operations.asInteger(QString::fromLatin1(f)),
                  header.asInteger(QString::fromLatin1(f)))
            << f;
}

// With every item deleted, the items table is written as an empty VEJ1 element. Header and
// operation records are numbered by RecordID from 1 in each table. The user id and name go into
// Param first.
TEST_F(ApprovalWorkTest, TheDocumentHoldsApproverAndEveryTableAlsoWhenEmpty)
{
    const int application = pendingApplication();
    MemTable header, items, operations;
    LoadHeader(header, ModePending, application);
    LoadApplicationItems(items, ModePending, application);
    LoadOperations(operations, ModePending, application);
    // first() runs once, then deleteRecord repeats until the table is empty.
    for (items.first(); !items.isEmpty();)
        items.deleteRecord();
    // The last operation is left in edit state with an unposted value containing '<'. The document
    // must therefore carry the pending edit, posting it on the way, and escape '<' as &lt;.
    operations.last();
    operations.edit();
    operations.setValue(QStringLiteral("VAF22"), QStringLiteral("肠粘连松解术 <再次>"));

    ComPtr<corvelian::ICVXMLDocument> document = app().CreateXMLDocument();
    WriteApprovalDocument(*document, {1001, QStringLiteral("张伟")}, {header, items, operations});
    const QString xml = rootText(*document);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<Root><Param><Ie UserID=\"1001\" "
                                              "UserName=\"张伟\"/></Param><VEI1><Ie RecordID=\"1\" "
                                              "VAF01=\"%1\"")
                                   .arg(application)))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("</VEI1><VEJ1/><VEK1><Ie RecordID=\"1\"")))
        << xml.toStdString();
    // A RecordID of 2 shows that at least one table was written with two or more records.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Ie RecordID=\"2\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("VAF22=\"肠粘连松解术 &lt;再次"))) << xml.toStdString();
    EXPECT_EQ(operations.state(), MemTable::State::Browse); // posted on the way
}

} // namespace
} // namespace cv::test
